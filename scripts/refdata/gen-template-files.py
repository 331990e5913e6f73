#!/usr/bin/env python3
"""Writes the own template files data/templates/<id>.rmf from a few base layouts.

Every own template of data/report.tsv gets one: thermal waybills (group 热敏, zjid 0, no "cn"
in the id), plain multi-part forms (group 多打) and delivery notes (group 发货单); A4b.rmf is
the stock-up list. Lengths are tenths of a millimetre; the format is described in
src/platform/printengine/Template.h.
"""
import csv
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "data")
OUT = os.path.join(DATA, "templates")


def text(x, y, w, h, value, size=9, **more):
    return dict(type="text", x=x, y=y, w=w, h=h, text=value, font="SimSun", size=size, **more)


def field(x, y, w, h, name, size=9, **more):
    return dict(type="field", x=x, y=y, w=w, h=h, field=name, font="SimSun", size=size, **more)


def line(x, y, w, h):
    return dict(type="line", x=x, y=y, w=w, h=h, pen=3)


def box(x, y, w, h):
    return dict(type="box", x=x, y=y, w=w, h=h, pen=4)


def barcode(x, y, w, h, name):
    return dict(type="barcode", x=x, y=y, w=w, h=h, field=name)


def template(width, height, bands, orientation="portrait", flow_top=0, flow_bottom=0):
    page = dict(width=width, height=height, orientation=orientation)
    if flow_top:
        page["flowTop"] = flow_top
    if flow_bottom:
        page["flowBottom"] = flow_bottom
    return {"format": "quillark-template", "version": 1, "page": page, "bands": bands}


def thermal_waybill(courier):
    """100 x 180 mm thermal e-waybill."""
    items = [
        box(20, 20, 960, 1760),
        text(40, 40, 500, 90, courier, 16, bold=True),
        field(560, 40, 400, 90, "printtime", 8, align="right"),
        field(40, 140, 920, 130, "shou.目的地", 22, bold=True, align="center"),
        line(20, 280, 960, 0),
        barcode(100, 300, 800, 160, "shou.快递单号"),
        field(100, 465, 800, 60, "shou.快递单号", 11, align="center"),
        line(20, 540, 960, 0),
        field(40, 550, 920, 70, "shou.集包地", 12, bold=True),
        line(20, 630, 960, 0),
        # A landline beside a mobile: the recipient's take a line each, the sender's one line.
        text(40, 650, 60, 60, "收", 14, bold=True),
        field(120, 650, 300, 70, "shou.姓名", 12, bold=True),
        field(440, 650, 520, 120, "shou.电话", 12, bold=True, wrap=True),
        field(120, 775, 840, 140, "shou.地址", 10, wrap=True),
        line(20, 920, 960, 0),
        text(40, 935, 60, 60, "寄", 12, bold=True),
        field(120, 935, 300, 60, "tuser.姓名", 9),
        field(440, 935, 520, 60, "tuser.电话", 9),
        field(120, 1000, 840, 75, "tuser.地址", 8, wrap=True),
        line(20, 1080, 960, 0),
        text(40, 1095, 200, 60, "内件信息：", 9),
        field(40, 1160, 920, 300, "shou.内件信息", 9, wrap=True),
        line(20, 1470, 960, 0),
        text(40, 1485, 200, 60, "买家留言：", 8),
        field(240, 1485, 720, 60, "shou.买家留言", 8),
        text(40, 1550, 200, 60, "卖家备注：", 8),
        field(240, 1550, 720, 60, "shou.卖家备注", 8),
        text(40, 1640, 200, 60, "打印序号：", 9),
        field(240, 1630, 300, 80, "serial", 14, bold=True),
        field(560, 1640, 400, 60, "shou.订单号", 8, align="right"),
    ]
    return template(1000, 1800, [dict(kind="page", height=1800, items=items)])


def multipart_form(courier):
    """230 x 127 mm pre-printed multi-part form: only the values, placed into its boxes."""
    # A landline beside a mobile takes a line each.
    items = [
        field(200, 180, 500, 70, "tuser.姓名", 11),
        field(720, 180, 500, 150, "tuser.电话", 11, wrap=True),
        field(200, 260, 500, 70, "tuser.单位名称", 10),
        field(200, 340, 900, 140, "tuser.地址", 10, wrap=True),
        field(1250, 180, 500, 70, "shou.姓名", 12, bold=True),
        field(1770, 180, 460, 150, "shou.电话", 11, wrap=True),
        field(1250, 340, 980, 150, "shou.地址", 11, wrap=True),
        field(200, 560, 900, 200, "shou.内件信息", 9, wrap=True),
        field(1250, 560, 500, 70, "shou.代收金额", 11),
        field(1770, 900, 460, 70, "printtime", 9),
        text(200, 900, 900, 70, courier, 9),
        field(1250, 900, 500, 70, "serial", 11, bold=True),
    ]
    return template(1270, 2300, [dict(kind="page", height=1270, items=items)], orientation="landscape")


def delivery_note(width, height, scale, title="发货单"):
    """A note: the order above, one row per goods line, the sums below."""
    s = lambda v: int(round(v * scale))
    margin = s(100)
    inner = width - 2 * margin
    size = 9 if scale >= 0.9 else 8
    columns = [("品名", "shou.品名", 0.42), ("规格", "shou.规格", 0.22), ("商家编码", "shou.商家编码", 0.16),
               ("数量", "shou.数量", 0.08), ("单价", "shou.单价", 0.12)]
    header_items = [
        text(margin, s(40), inner, s(110), title, 16 if scale >= 0.9 else 12, bold=True, align="center"),
        text(margin, s(170), s(180), s(60), "订单号：", size),
        field(margin + s(180), s(170), s(700), s(60), "shou.订单号", size),
        text(margin + s(900), s(170), s(180), s(60), "买家：", size),
        field(margin + s(1080), s(170), inner - s(1080), s(60), "shou.昵称", size),
        text(margin, s(240), s(180), s(60), "收件人：", size),
        field(margin + s(180), s(240), s(700), s(60), "shou.姓名", size),
        text(margin + s(900), s(240), s(180), s(60), "电话：", size),
        field(margin + s(1080), s(240), inner - s(1080), s(60), "shou.电话", size),
        text(margin, s(310), s(180), s(60), "地址：", size),
        field(margin + s(180), s(310), inner - s(180), s(60), "shou.地址", size),
        line(margin, s(390), inner, 0),
    ]
    detail_items = []
    x = margin
    for caption, name, share in columns:
        w = int(inner * share)
        header_items.append(text(x, s(400), w, s(60), caption, size, bold=True))
        detail_items.append(field(x, 0, w - s(10), s(60), name, size, align="right" if caption in ("数量", "单价") else "left"))
        x += w
    header_items.append(line(margin, s(470), inner, 0))
    quantity_x = margin + int(inner * 0.80)
    footer_items = [
        line(margin, s(5), inner, 0),
        text(quantity_x - s(300), s(20), s(280), s(60), "数量合计：", size),
        field(quantity_x, s(20), int(inner * 0.08) - s(10), s(60), "sum.数量", size, align="right"),
        text(margin, s(90), s(200), s(60), "买家留言：", size),
        field(margin + s(200), s(90), inner - s(200), s(60), "shou.买家留言", size),
        text(margin, s(160), s(200), s(60), "卖家备注：", size),
        field(margin + s(200), s(160), inner - s(200), s(60), "shou.卖家备注", size),
        text(margin, s(230), s(200), s(60), "发货人：", size),
        field(margin + s(200), s(230), s(600), s(60), "tuser.姓名", size),
        field(margin + s(900), s(230), inner - s(900), s(60), "printtime", size, align="right"),
    ]
    return template(width, height, [dict(kind="header", height=s(480), items=header_items),
                                    dict(kind="detail", height=s(65), items=detail_items),
                                    dict(kind="footer", height=s(300), items=footer_items)],
                    flow_top=s(60), flow_bottom=s(60))


def stock_list():
    """A4 stock-up list: goods, code, specification and the summed quantity of the listed orders."""
    columns = [("品名", "shou.品名", 900), ("商家编码", "shou.商家编码", 300), ("规格", "shou.规格", 500),
               ("数量", "shou.数量", 200)]
    header = [text(100, 40, 1900, 110, "备货单", 16, bold=True, align="center"),
              field(1400, 160, 600, 60, "printtime", 9, align="right")]
    detail = []
    x = 100
    for caption, name, w in columns:
        header.append(text(x, 240, w, 60, caption, 10, bold=True))
        detail.append(field(x, 0, w - 10, 60, name, 10, align="right" if caption == "数量" else "left", wrap=False))
        x += w
    header.append(line(100, 310, 1900, 0))
    footer = [line(100, 5, 1900, 0), text(1500, 20, 280, 60, "合计：", 10, bold=True),
              field(1800, 20, 190, 60, "sum.数量", 10, bold=True, align="right")]
    page = [field(900, 2870, 150, 50, "page", 8, align="right"), text(1050, 2870, 40, 50, "/", 8, align="center"),
            field(1090, 2870, 150, 50, "pages", 8)]
    return template(2100, 2970, [dict(kind="page", height=2970, items=page),
                                 dict(kind="header", height=330, items=header),
                                 dict(kind="detail", height=70, items=detail),
                                 dict(kind="footer", height=100, items=footer)],
                    flow_top=60, flow_bottom=150)


NOTES = {
    "fhd1": lambda: delivery_note(2100, 2970, 1.0),
    "fhd2": lambda: delivery_note(2100, 1485, 1.0),
    "fhd3": lambda: delivery_note(2100, 990, 0.8),
    "fhd4": lambda: delivery_note(760, 1300, 0.45),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    made = {}
    with open(os.path.join(DATA, "report.tsv"), encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            rid, group, zjid = row["id"], row["group"], row["zjid"]
            if group == "发货单":
                if rid not in NOTES:
                    sys.exit("no base layout for delivery note " + rid)
                made[rid] = NOTES[rid]()
            elif zjid == "0" and "cn" not in rid:
                made[rid] = multipart_form(row["gname"]) if group == "多打" else thermal_waybill(row["gname"])
    made["A4b"] = stock_list()
    for name in os.listdir(OUT):
        if name.endswith(".rmf") and name[:-4] not in made:
            os.remove(os.path.join(OUT, name))
    for rid, layout in sorted(made.items()):
        with open(os.path.join(OUT, rid + ".rmf"), "w", encoding="utf-8", newline="\n") as f:
            json.dump(layout, f, ensure_ascii=False, indent=1)
            f.write("\n")
    print("wrote %d template files" % len(made))


if __name__ == "__main__":
    main()
