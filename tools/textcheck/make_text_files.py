#!/usr/bin/env python3
"""Writes order files as spreadsheet programs and careless hands write them, each with the orders
it holds, for scripts/check-textcases.sh to read down the spreadsheet road:

    tools/textcheck/make_text_files.py FOLDER [FILES] [SEED] [tab]
    QLK_TEXTCASES=FOLDER scripts/check-textcases.sh

With "tab" it writes tab-separated texts instead, read down the road 普通订单 sends them: Excel's
(CR LF records, cells over lines quoted), a program's that quotes nothing (CR LF records, a cell's
line breaks LF as typed) and LibreOffice's (LF records, quoted); bad ones hold a remark typed over
lines unquoted (LF inside CR LF records; a next line naming another buyer and a phone among them),
with the remark column last or in the middle, or a block of lines of the other line end pasted in.

Well-formed exports (Python's csv with QUOTE_MINIMAL and QUOTE_ALL, LibreOffice, gnumeric, Excel's
CR LF with LF inside cells) must be read unasked; a file with quotes typed by hand (a remark opened
by a quote and one closed a few lines later, an inch mark, lines of the other line end pasted in)
must give its orders or be asked, and so must one with a quote typed at a quoted cell's edge.
Phones, order numbers and quantities are now and then written otherwise than most (an extension, 无,
two numbers, full-width digits, a mask, a number typed by hand, a unit after a quantity)."""
import csv
import io
import os
import random
import sys

HEADER = ["订单号", "收件人", "电话", "地址", "商品", "数量", "备注"]
NAMES = ["张三", "李四", "王五", "赵六", "陈七", "刘八", "Tom"]
ADDRESSES = ["浙江省杭州市西湖区文三路{}号", "北京市朝阳区建国路{}号", "上海市浦东新区世纪大道{}号,B座",
             "江苏省南京市鼓楼区中山路{}号"]
GOODS = ["杯子", "雨伞", "T恤", "笔记本", "袜子", "显示器27\"", "\"4K\"显示器"]
REMARKS = ["", "", "", "送货上门", "请尽快发货,谢谢", "周末不收", "他说\"好\""]
MULTILINE = ["周末不收\n放门卫", "请尽快发货\n谢谢,周末不收", "改地址:\n北京市朝阳区建国路1号", "合并发货\n与下一单一起",
             "送货上门\n\n电话联系"]
ODD_PHONES = ["{}转1234", "无", "{}/13912345678", "{} 13912345678", "FULL", "138****{}", "***", "{}-8001"]


def odd_phone(random_, phone):
    shape = random_.choice(ODD_PHONES)
    if shape == "FULL":
        return "".join(chr(0xFF10 + int(d)) for d in phone)
    return shape.format(phone[-4:] if "****" in shape else phone)


def orders(random_, count, odd_rate):
    rows = []
    for n in range(count):
        number = "T2023{:07d}".format(1000000 + n)
        phone = "138{:08d}".format(random_.randrange(10**8))
        quantity = str(1 + random_.randrange(5))
        if random_.random() < odd_rate:
            which = random_.randrange(3)
            if which == 0:
                phone = odd_phone(random_, phone)
            elif which == 1:
                number = random_.choice(["SD2023{:04d}".format(n), "手工单{}".format(n)])
            else:
                quantity += "件"
        remark = random_.choice(REMARKS)
        if random_.random() < 0.08:
            remark = random_.choice(MULTILINE)
        rows.append([number, random_.choice(NAMES), phone, random_.choice(ADDRESSES).format(n),
                     random_.choice(GOODS), quantity, remark])
    # A remark holding a copy of another order's line, as a seller pastes one.
    if count > 4 and random_.random() < 0.2:
        at, other = random_.sample(range(count), 2)
        # Its line as the file shows it: a row with no field a writer quotes.
        rows[other] = [value.replace(",", " ").replace('"', "").replace("\n", " ") for value in rows[other]]
        rows[at][6] = "合并发货\n" + ",".join(rows[other])
    return rows


def write(rows, writer):
    """The file's text as `writer` writes it; the records' line end and the cells' own."""
    if writer in ("python_minimal", "python_all"):
        out = io.StringIO(newline="")
        quoting = csv.QUOTE_ALL if writer == "python_all" else csv.QUOTE_MINIMAL
        csv.writer(out, quoting=quoting, lineterminator="\r\n").writerows(rows)
        return out.getvalue()
    record_end = "\r\n" if writer == "excel" else "\n"
    lines = []
    for row in rows:
        fields = []
        for value in row:
            needs = any(c in value for c in ',"\n') or (writer == "gnumeric" and " " in value)
            fields.append('"' + value.replace('"', '""') + '"' if needs else value)
        lines.append(",".join(fields))
    return record_end.join(lines) + record_end


def plain(row):
    return ",".join(value.replace(",", " ").replace("\n", " ").replace('"', "") for value in row)


def typed(random_, rows, text_rows):
    """A quote typed by hand: a remark opened by one and another closed a few lines later, or an
    inch mark closing it."""
    count = len(rows) - 1
    opened = 1 + random_.randrange(count - 1)
    closed = min(count, opened + 1 + random_.randrange(5))
    first, last = list(rows[opened]), list(rows[closed])
    first[6] = '"' + random_.choice(["急件", "加急", "老客户"])
    if random_.random() < 0.5:
        last[6] = random_.choice(["易碎", "谢谢"]) + '"'
    else:
        last = last[:5]
        last[4] = random_.choice(["显示器27", "雨伞27"]) + '"'
    text_rows[opened] = plain(first[:6]) + "," + first[6]
    text_rows[closed] = plain(last[:-1]) + "," + last[-1]


TAB_HEADERS = [["订单号", "收件人", "电话", "地址", "商品", "数量", "备注"],
               ["订单号", "收件人", "电话", "地址", "备注", "商品", "数量"],
               ["收件人", "电话", "备注", "地址", "商品", "数量"]]
TYPED_OVER_LINES = ["改收件人\n李四,13912345678", "周末不收\n放门卫", "改地址:\n北京市朝阳区建国路1号",
                    "请尽快发货\n谢谢", "备用电话\n13987654321"]


def tab_rows(random_, header, count, odd_rate):
    """Rows in the columns of `header`, from the comma file's orders."""
    columns = ["订单号", "收件人", "电话", "地址", "商品", "数量", "备注"]
    return [[row[columns.index(name)] for name in header] for row in orders(random_, count, odd_rate)]


def tab_text(rows, writer, typed=()):
    """The text as `writer` writes it; the cells at `typed` (row, column) written unquoted as a
    hand or a careless program leaves them."""
    record_end = "\n" if writer == "libreoffice" else "\r\n"
    lines = []
    for r, row in enumerate(rows):
        fields = []
        for c, value in enumerate(row):
            if writer != "none" and (r, c) not in typed and any(ch in value for ch in '\t"\n'):
                value = '"' + value.replace('"', '""') + '"'
            fields.append(value)
        lines.append("\t".join(fields))
    return record_end.join(lines) + record_end


def tab_main(folder, files, random_):
    writers = ["excel", "none", "libreoffice"]
    with open(os.path.join(folder, "cases.tsv"), "w", encoding="utf-8") as cases:
        for index in range(files):
            writer = writers[index % len(writers)]
            header = random_.choice(TAB_HEADERS)
            count = random_.choice([5, 12, 20, 40, 120])
            rows = [header] + tab_rows(random_, header, count, random_.choice([0, 0.04, 0.15]))
            if writer == "none":
                # A program that quotes nothing leaves no quote a reader could take for one.
                rows = [[value.replace('"', "") for value in row] for row in rows]
            kind = random_.choice(["good", "pasted"] if writer == "libreoffice" else ["good", "typed"])
            typed = set()
            if kind == "typed":
                remark = header.index("备注")
                for at in random_.sample(range(1, count + 1), 1 + random_.randrange(min(3, count))):
                    rows[at][remark] = random_.choice(TYPED_OVER_LINES)
                    typed.add((at, remark))
            text = tab_text(rows, writer, typed)
            if kind == "pasted":
                # Lines of CR LF pasted into LibreOffice's LF text, plain as an editor keeps them.
                lines = text.split("\n")
                plain_rows = [i for i in range(1, count + 1) if not any("\n" in v or '"' in v for v in rows[i])]
                for i in random_.sample(plain_rows, min(len(plain_rows), 2 + random_.randrange(5))):
                    lines[i] += "\r"
                text = "\n".join(lines)
            # Well-formed: every cell over lines quoted, one line end throughout.
            unquoted_breaks = kind != "good" or (writer == "none" and any("\n" in v for row in rows for v in row))
            name = "{:04d}_{}_{}.txt".format(index, writer, kind)
            encoding = "gbk" if random_.random() < 0.3 else "utf-8"
            with open(os.path.join(folder, name), "w", encoding=encoding, newline="") as out:
                out.write(text)
            rule = "orders-or-asked" if unquoted_breaks else "orders-unasked"
            cases.write("{}\tnormal\t{}\t{}\n".format(name, count, rule))


def edge(random_, rows, text_rows, shape):
    """A quote typed at a quoted cell's edge: in a remark over lines holding commas, closing it
    before a comma (not doubled) or doubled at its end; at a line's end before a line that opens
    with a phone; or before a quantity, closed at a later order's quantity or remark, the rest of
    that line left out."""
    count = len(rows) - 1
    at = 1 + random_.randrange(count - 1)
    row = rows[at]
    if shape == "quantity":
        text_rows[at] = plain(row[:5]) + ',"2,' + random_.choice(["請開發票", "请开发票"]) + ","
        text_rows[at] += ",".join(value.replace(",", " ") for value in row[7:])
        closed = min(count, at + 1 + random_.randrange(3))
        closing = random_.choice([5, 6])
        text_rows[closed] = plain(rows[closed][:closing]) + "," + random_.choice(["易碎", "谢谢"]) + '"'
        return
    text = {
        "closed": '"老客户",一\n周末不收货,二,三"',
        "doubled": '"到了打电话,一\n加急,二,三""',
        "phone": '"请尽快发货"""\n18452428586,谢谢"',
    }[shape]
    text_rows[at] = ",".join([plain(row[:6]), text] + [value.replace(",", " ") for value in row[7:]])


def main():
    folder = sys.argv[1]
    if len(sys.argv) > 4 and sys.argv[4] == "tab":
        os.makedirs(folder, exist_ok=True)
        tab_main(folder, int(sys.argv[2]), random.Random(int(sys.argv[3])))
        return
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 600
    random_ = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 117)
    os.makedirs(folder, exist_ok=True)
    writers = ["python_minimal", "python_all", "libreoffice", "gnumeric", "excel"]
    with open(os.path.join(folder, "cases.tsv"), "w", encoding="utf-8") as cases:
        for index in range(files):
            writer = writers[index % len(writers)]
            count = random_.choice([12, 20, 40, 120])
            odd_rate = random_.choice([0, 0.04, 0.15])
            rows = [HEADER] + orders(random_, count, odd_rate)
            kind = random_.choice(["good", "good", "typed", "pasted", "pasted_typed", "edge"])
            if kind == "edge":
                shape = random_.choice(["closed", "doubled", "phone", "quantity"])
                kind += "_" + shape
                # Now and then a column after the remark.
                if random_.random() < 0.5:
                    rows = [row + [("单价" if n == 0 else "9.5")] for n, row in enumerate(rows)]
                end = "\r\n" if writer in ("python_minimal", "python_all", "excel") else "\n"
                text_rows = [write([row], writer)[: -len(end)] for row in rows]
                edge(random_, rows, text_rows, shape)
                text = end.join(text_rows) + end
            elif kind == "good":
                text = write(rows, writer)
            else:
                # The writer's lines, then a hand's changes to some of them.
                end = "\r\n" if writer in ("python_minimal", "python_all", "excel") else "\n"
                text_rows = [write([row], writer)[: -len(end)] for row in rows]
                if kind != "pasted":
                    typed(random_, rows, text_rows)
                ends = [end] * len(text_rows)
                if kind != "typed":
                    # Lines of the other line end pasted in, plain as a text editor keeps them.
                    other = "\n" if end == "\r\n" else "\r\n"
                    size = 2 + random_.randrange(6)
                    start = random_.choice([1 + random_.randrange(count - 1), max(1, count + 1 - size)])
                    for at in range(start, min(count + 1, start + size)):
                        if '"' not in text_rows[at]:
                            text_rows[at] = plain(rows[at])
                        ends[at] = other
                    if kind == "pasted_typed":
                        block = range(start, min(count + 1, start + size))
                        opened = random_.choice(list(block))
                        text_rows[opened] = plain(rows[opened][:6]) + ',"急件'
                        closing = min(count, opened + 1 + random_.randrange(3))
                        text_rows[closing] = plain(rows[closing][:6]) + ",易碎\""
                text = "".join(line + e for line, e in zip(text_rows, ends))
            name = "{:04d}_{}_{}.csv".format(index, writer, kind)
            with open(os.path.join(folder, name), "w", encoding="utf-8", newline="") as out:
                out.write(text)
            rule = "orders-unasked" if kind == "good" else "orders-or-asked"
            cases.write("{}\tsheet\t{}\t{}\n".format(name, count, rule))


if __name__ == "__main__":
    main()
