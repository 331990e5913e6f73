#!/usr/bin/env python3
"""Write data/report.tsv, the template catalogue the installer seeds into table report.

Authored for this program: the courier list is the courier choice of the authorisation
window; each courier's codes are the ones the couriers publish for electronic waybills
(Cainiao cp_code, Pinduoduo wp_code). Template ids, names, standard-template numbers
(did), reachability codes (cid) and sort keys are our own. See data/README.md.

Per courier: a Taobao/Cainiao default template "<stem>0" (own template file, rendered by
the print engine) and its one-part companion "<stem>cn-1" (Cainiao print component); a
Pinduoduo default "pdd<stem>0" and its one-part companion "pdd<stem>-1" (numbo "PD").
Then a few plain multi-part forms ("多打") and the delivery notes ("发货单"), one default.
"""

import os
import sys

# gname, id stem, Cainiao code, Pinduoduo code, reachability code (cid), Pinduoduo
# logistics id (empty where no checked value is at hand), visible in the reachability query.
COURIERS = [
    ("EMS", "ems", "EMS", "EMS", "ems", "118", 1),
    ("邮政", "yz", "5000000007756", "YZXB", "youzheng", "", 1),
    ("邮政包裹", "postb", "POSTB", "YZXB", "youzhengguonei", "132", 1),
    ("顺丰", "sf", "SF", "SF", "shunfeng", "44", 1),
    ("中通", "zto", "ZTO", "ZTO", "zhongtong", "115", 1),
    ("圆通", "yto", "YTO", "YTO", "yuantong", "85", 1),
    ("极兔(百世)", "bsht", "HTKY", "HT", "huitongkuaidi", "3", 1),
    ("极兔", "jt", "JTSD", "JTSD", "jtexpress", "", 1),
    ("韵达", "yd", "YUNDA", "YUNDA", "yunda", "121", 1),
    ("韵达快运", "ydky", "YDKY", "YDKY", "yundakuaiyun", "", 1),
    ("申通", "sto", "STO", "STO", "shentong", "1", 1),
    ("天天", "tt", "TTKDEX", "TT", "tiantian", "", 1),
    ("德邦", "db", "DBKD", "DB", "debangkuaidi", "", 1),
    ("优速", "uc", "UC", "UC", "youshuwuliu", "", 1),
    ("安能", "ane", "ANE", "ANE", "annengwuliu", "", 0),
    ("快捷", "fast", "FAST", "FAST", "kuaijiesudi", "", 0),
    ("宅急送", "zjs", "ZJS", "ZJS", "zhaijisong", "", 1),
    ("壹米滴答", "ymddky", "YMDD", "YMDD", "yimidida", "", 0),
    ("京广速递", "jgsd", "QRT", "QRT", "jingguangsudi", "", 0),
    ("D速物流", "dsu", "DSWL", "DSWL", "dsuwuliu", "", 0),
    ("联邦", "fedex", "FEDEX", "FEDEX", "lianbangkuaidi", "", 0),
    ("跨越", "kye", "KYE", "KYE", "kuayue", "", 0),
    ("顺心捷达", "sxjd", "SXJD", "SXJD", "shunxinjieda", "", 0),
    ("天地华宇", "hoau", "HOAU", "HOAU", "tiandihuayu", "", 0),
    ("速尔", "sure", "SURE", "SURE", "suer", "", 0),
    ("远成", "ycwl", "YCWL", "YCWL", "yuanchengwuliu", "", 0),
    ("九曵", "jiuye", "JIUYE", "JIUYE", "jiuyescm", "", 0),
]

# Further thermal templates some couriers have: (stem, suffix, name suffix, platform).
EXTRA = {
    "sf": [("sffw", "-1", "丰网电子面单一联", "cainiao"), ("sffw", "-2", "丰网电子面单二联", "cainiao")],
    "ydky": [("ydky", "cn-2", "韵达快运电子面单二联", "cainiao"), ("pddydky", "cn-2", "拼多多韵达快运电子面单二联", "pdd")],
}

# Plain multi-part forms printed by the print engine: gname, id.
PLAIN = [("中通", "ztomd"), ("圆通", "ytomd"), ("申通", "stomd"), ("韵达", "ydmd"), ("EMS", "emsmd"), ("顺丰", "sfmd")]

# Delivery notes: name, id, default.
NOTES = [
    ("发货单A4整张", "fhd1", 0),
    ("发货单A4二等分", "fhd2", 1),
    ("发货单A4三等分", "fhd3", 0),
    ("发货单热敏76*130", "fhd4", 0),
]

COLUMNS = ["name", "group", "id", "index", "code", "sort", "gname", "numbo", "logo", "typ",
           "typtext1", "typtext2", "typtext3", "cid", "did", "visible", "cmid", "zjid", "wpid",
           "pturl", "默认"]


def row(**values):
    base = {c: "" for c in COLUMNS}
    base.update({"index": "-1", "visible": "1", "zjid": "0", "默认": "0"})
    base.update({k: str(v) for k, v in values.items()})
    return [base[c] for c in COLUMNS]


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    rows = []
    sort = 0

    def add(**values):
        nonlocal sort
        sort += 10
        rows.append(row(sort=sort, **values))

    # Cainiao standard-template numbers: two per courier, ours.
    for number, (gname, stem, code, _, cid, _, visible) in enumerate(COURIERS):
        did = 1000 + number * 10
        common = dict(group="热敏", gname=gname, code=code, cid=cid, visible=visible, wpid=code)
        add(name=gname + "电子面单", id=stem + "0", did=did, **common)
        add(name=gname + "电子面单一联", id=stem + "cn-1", did=did + 1, zjid=1, **common)
        for extra_stem, suffix, name, platform in EXTRA.get(stem, []):
            if platform == "cainiao":
                add(name=name, id=extra_stem + suffix, did=did + 2, zjid=1, **common)
    for gname, stem, _, pdd_code, cid, wpid, visible in COURIERS:
        common = dict(group="热敏", gname=gname, code=pdd_code, cid=cid, visible=visible, numbo="PD", wpid=wpid,
                      zjid=1)
        base = "https://file-link.pinduoduo.com/" + pdd_code.lower()
        add(name="拼多多" + gname + "电子面单", id="pdd" + stem + "0", pturl=base + "_std", **common)
        add(name="拼多多" + gname + "电子面单一联", id="pdd" + stem + "-1", pturl=base + "_one", **common)
        for extra_stem, suffix, name, platform in EXTRA.get(stem, []):
            if platform == "pdd":
                add(name=name, id=extra_stem + suffix, pturl=base + "_std", **common)
    courier_codes = {c[0]: c[2] for c in COURIERS}
    courier_cids = {c[0]: c[4] for c in COURIERS}
    for gname, template_id in PLAIN:
        add(name=gname + "多打", group="多打", id=template_id, gname=gname, code=courier_codes[gname],
            cid=courier_cids[gname])
    for name, template_id, default in NOTES:
        add(name=name, group="发货单", id=template_id, 默认=default)

    names = [r[0] for r in rows]
    ids = [r[2] for r in rows]
    if len(set(names)) != len(names) or len(set(ids)) != len(ids):
        sys.exit("names and ids must be unique")
    with open(os.path.join(root, "data", "report.tsv"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\t".join(COLUMNS) + "\n")
        for r in rows:
            out.write("\t".join(r) + "\n")
    print(f"data/report.tsv: {len(rows)} templates")


if __name__ == "__main__":
    main()
