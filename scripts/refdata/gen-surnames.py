#!/usr/bin/env python3
"""Write data/nav.dc, the surname list used by recipient name recognition.

Source: the Hundred Family Surnames (public domain), typed in below, plus a few
common compound surnames it lacks.

Layout (GBK, byte offsets counted from 0):
  0            a blank (the file starts with a separator)
  1..1325      one-character surnames, each followed by one blank
               (at most 442 fit: 1 + 442 * 3 = 1327 bytes)
  1326, 1327   CR LF
  1328..       two-character surnames, blank-separated, lines ended by CR LF;
               every entry ends by byte 4326.

Name recognition reads the list with 1-based positions and searches bytes
1328..4327 (1-based) for compound surnames, i.e. 0-based offsets 1327..4326.
The first compound entry sits at 0-based 1328 with the line feed before it,
so the layout also holds if the window is read as 0-based 1328..4327, and
every compound lies inside both readings.

Only the first occurrence of a character in the file counts, so single
surnames come first and each appears once.
"""

import os
import sys

# Single-character surnames in the order of the classic text (444 of them;
# 仉 督 归 海 商 牟 伯 赏 are counted as singles, as is usual).
HUNDRED_SINGLE = (
    "赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨"
    "朱秦尤许何吕施张孔曹严华金魏陶姜"
    "戚谢邹喻柏水窦章云苏潘葛奚范彭郎"
    "鲁韦昌马苗凤花方俞任袁柳酆鲍史唐"
    "费廉岑薛雷贺倪汤滕殷罗毕郝邬安常"
    "乐于时傅皮卞齐康伍余元卜顾孟平黄"
    "和穆萧尹姚邵湛汪祁毛禹狄米贝明臧"
    "计伏成戴谈宋茅庞熊纪舒屈项祝董梁"
    "杜阮蓝闵席季麻强贾路娄危江童颜郭"
    "梅盛林刁钟徐邱骆高夏蔡田樊胡凌霍"
    "虞万支柯昝管卢莫经房裘缪干解应宗"
    "丁宣贲邓郁单杭洪包诸左石崔吉钮龚"
    "程嵇邢滑裴陆荣翁荀羊於惠甄曲家封"
    "芮羿储靳汲邴糜松井段富巫乌焦巴弓"
    "牧隗山谷车侯宓蓬全郗班仰秋仲伊宫"
    "宁仇栾暴甘钭厉戎祖武符刘景詹束龙"
    "叶幸司韶郜黎蓟薄印宿白怀蒲邰从鄂"
    "索咸籍赖卓蔺屠蒙池乔阴鬱胥能苍双"
    "闻莘党翟谭贡劳逄姬申扶堵冉宰郦雍"
    "卻璩桑桂濮牛寿通边扈燕冀郏浦尚农"
    "温别庄晏柴瞿阎充慕连茹习宦艾鱼容"
    "向古易慎戈廖庾终暨居衡步都耿满弘"
    "匡国文寇广禄阙东欧殳沃利蔚越夔隆"
    "师巩厍聂晁勾敖融冷訾辛阚那简饶空"
    "曾毋沙乜养鞠须丰巢关蒯相查后荆红"
    "游竺权逯盖益桓公"
    "仉督"
    "晋楚闫法汝鄢涂钦归海岳帅缑亢况郈有琴"
    "商牟佘佴伯赏墨哈谯笪年爱阳佟言福"
)

# The 60 compound surnames of the classic text.
HUNDRED_COMPOUND = (
    "万俟 司马 上官 欧阳 夏侯 诸葛 闻人 东方 赫连 皇甫 尉迟 公羊 "
    "澹台 公冶 宗政 濮阳 淳于 单于 太叔 申屠 公孙 仲孙 轩辕 令狐 "
    "钟离 宇文 长孙 慕容 鲜于 闾丘 司徒 司空 亓官 司寇 子车 颛孙 "
    "端木 巫马 公西 漆雕 乐正 壤驷 公良 拓跋 夹谷 宰父 谷梁 段干 "
    "百里 东郭 南宫 南门 呼延 羊舌 微生 梁丘 左丘 东门 西门 第五"
).split()

# Compound surnames still met today that the classic text lacks.
EXTRA_COMPOUND = "独孤 完颜 纳兰 贺兰 哥舒 叔孙 即墨".split()

# Only 442 singles fit before the compound section. The traditional forms
# 鬱, 於 and 卻 make room: simplified text writes 郁 and 于 (both listed) and
# 却 or 郤. The room goes to 肖, one of the most common modern surnames.
DROP_SINGLE = set("鬱於卻")
EXTRA_SINGLE = "肖"

COMPOUND_START = 1328  # 0-based offset of the first compound entry
WINDOW_END = 4326      # last 0-based offset a compound entry may use
PER_LINE = 10


def unique(seq):
    seen = set()
    out = []
    for x in seq:
        if x not in seen:
            seen.add(x)
            out.append(x)
    return out


def build():
    if len(HUNDRED_SINGLE) != 444 or len(set(HUNDRED_SINGLE)) != 444:
        sys.exit("single list: expected 444 distinct characters, got %d" % len(set(HUNDRED_SINGLE)))
    if len(HUNDRED_COMPOUND) != 60:
        sys.exit("compound list: expected 60 entries, got %d" % len(HUNDRED_COMPOUND))
    singles = [c for c in HUNDRED_SINGLE if c not in DROP_SINGLE] + list(EXTRA_SINGLE)
    singles = unique(singles)
    compounds = unique(HUNDRED_COMPOUND + EXTRA_COMPOUND)
    # A compound whose first character is no single surname is found only when
    # that character first occurs at the compound's start: put such compounds
    # ahead of those holding the character second (西门 before 公西).
    seconds = {c[1] for c in compounds}
    lead = [c for c in compounds if c[0] not in singles and c[0] in seconds]
    compounds = lead + [c for c in compounds if c not in lead]

    for s in singles + compounds:
        s.encode("gbk")  # raises on anything GBK cannot hold

    head = b" " + b"".join(s.encode("gbk") + b" " for s in singles)
    # The blank after the last single becomes the CR; pad to put CR LF at 1326.
    if len(head) > COMPOUND_START - 1:
        sys.exit("too many singles: %d bytes before the compound section" % len(head))
    head = head[:-1] + b" " * (COMPOUND_START - 2 - (len(head) - 1)) + b"\r\n"
    assert len(head) == COMPOUND_START

    lines = [compounds[i:i + PER_LINE] for i in range(0, len(compounds), PER_LINE)]
    tail = b"".join(" ".join(line).encode("gbk") + b"\r\n" for line in lines)
    data = head + tail
    # Last compound ends 3 bytes before the end (its CR LF follows).
    if len(data) - 3 > WINDOW_END:
        sys.exit("compound section runs past the search window")
    return data, singles, compounds


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "nav.dc")
    data, singles, compounds = build()
    with open(out, "wb") as f:
        f.write(data)
    print("nav.dc: %d bytes, %d single, %d compound surnames" % (len(data), len(singles), len(compounds)))


if __name__ == "__main__":
    main()
