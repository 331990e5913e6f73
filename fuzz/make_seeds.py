#!/usr/bin/env python3
"""Writes the harnesses' seeds into fuzz/seeds/<harness>/: small files of the shapes the tests use.
Run again after changing it; the seeds are kept in the repository."""
import base64
import hashlib
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "seeds")


def put(harness, name, data):
    folder = os.path.join(root, harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def gbk(text):
    return text.encode("gbk")


MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def xlsx(sheet_rows, shared=(), cell_formats='<xf numFmtId="0"/>', number_formats="", relationships=False,
         workbook_extensions="", merges=()):
    parts = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types '
        'xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        "xl/workbook.xml": f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{MAIN}" xmlns:r="{REL}">'
        '<bookViews><workbookView activeTab="0"/></bookViews><sheets>'
        f'<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>{workbook_extensions}</workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships '
        'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
        f'Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{MAIN}">'
        f"<sheetData>{sheet_rows}</sheetData>"
        + (f'<mergeCells count="{len(merges)}">' + "".join(f'<mergeCell ref="{m}"/>' for m in merges) + "</mergeCells>"
           if merges else "") + "</worksheet>",
        "xl/sharedStrings.xml": f'<?xml version="1.0" encoding="UTF-8"?><sst xmlns="{MAIN}">'
        + "".join(f"<si>{s}</si>" for s in shared) + "</sst>",
        "xl/styles.xml": f'<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="{MAIN}"><numFmts>'
        f"{number_formats}</numFmts><cellXfs>{cell_formats}</cellXfs></styleSheet>",
    }
    if relationships:
        # The package's own relationships, which name the workbook, and the workbook's, which
        # name its shared strings and styles.
        parts["_rels/.rels"] = ('<?xml version="1.0" encoding="UTF-8"?><Relationships '
                                'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship '
                                f'Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(
            "</Relationships>", f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
            f'<Relationship Id="rId3" Type="{REL}/styles" Target="/xl/styles.xml"/></Relationships>')
    buffer = io.BytesIO()
    # Stored, not deflated: the fuzzer's changes reach the XML itself.
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as book:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            book.writestr(info, text.encode("utf-8"))
    return buffer.getvalue()


shutil.rmtree(root, ignore_errors=True)

put("xlsx", "orders.xlsx", xlsx(
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
    '<c r="D1" t="inlineStr"><is><t>地址</t></is></c></row>'
    '<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>123456789012345</v></c>'
    '<c r="C2"><f>B2*2</f><v>246913578024690</v></c><c r="D2" t="str"><f>A1</f><v>公式</v></c>'
    '<c r="E2" s="1"><v>45296</v></c><c r="F2" s="2"><v>45296.5</v></c>'
    '<c r="G2" t="b"><v>1</v></c><c r="H2" s="3"><v>0.1</v></c><c r="I2"><v>1E+20</v></c></row>',
    shared=["<t>订单号</t>", "<r><t>收</t></r><r><rPr><b/></rPr><t>件人</t></r>", "<t>1234567890123456789</t>"],
    cell_formats='<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="4"/>',
    number_formats='<numFmt numFmtId="164" formatCode="yyyy/m/d\\ h:mm"/>'))
put("xlsx", "values.xlsx", xlsx(
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v/></c><c r="C1" t="d"><v>2024-03-06T14:05:09.25Z</v>'
    '</c><c r="D1" t="d"><v>2024-03-06</v></c><c r="E1" t="str"><v>一_x000D__x000A_二</v></c>'
    '<c r="F1"><v>44333.920000000006</v></c></row>',
    shared=["<t>_x005F_x000D_ _xD83D__xDE00_</t>"], relationships=True))
# Elements of other namespaces in every part, the 1904 system, formulas without their results.
# Two merged ranges that begin at the same cell, and one beside them.
put("xlsx", "merges-at-one-cell.xlsx", xlsx(
    '<row r="1"><c r="A1" t="inlineStr"><is><t>订单号</t></is></c><c r="D1" t="inlineStr"><is><t>收件人</t></is></c></row>'
    '<row r="2"><c r="A2" t="inlineStr"><is><t>A1</t></is></c></row>',
    merges=("A1:C1", "A1:B2", "D1:D2", "A1:A3")))
put("xlsx", "extensions.xlsx", xlsx(
    '<row r="1"><c r="A1" s="1"><v>1</v><x:v xmlns:x="urn:x">2</x:v></c><c r="B1"><f>A1*2</f><v></v></c>'
    '<c r="C1" t="str"><f>A1</f><v></v></c><x:c xmlns:x="urn:x" r="D1"><v>3</v></x:c></row>'
    '<x:ext xmlns:x="urn:x" xmlns:y="urn:y" y:a="1"><row r="2"><c r="A2"><v>4</v></c></row></x:ext>',
    shared=['<r><t>收</t></r><x:t xmlns:x="urn:x">x</x:t><r><t>件人</t></r>'],
    cell_formats='<xf numFmtId="0"/><x:xf xmlns:x="urn:x" numFmtId="0"/><xf numFmtId="14"/>',
    workbook_extensions='<workbookPr date1904="1"/><extLst><ext uri="{140A7A9E-0C8A-441B-9CEE-5AD4D6E9D2BA}" '
    'xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main"><x15:workbookPr '
    'chartTrackingRefBase="1"/></ext></extLst>'))
put("xlsx", "nested.xlsx", xlsx('<row r="1"><c r="A1" t="inlineStr"><is><r><t>' + "<x>" * 8 + "深" + "</x>" * 8 +
                                "</t></r></is></c></row>"))

html = ("<html><head><meta http-equiv='Content-Type' content='text/html; charset=gbk'><title>订单</title></head>"
        "<body><p>导出时间：今天</p><table border=1><tr><th>订单号</th><th colspan=\"2\">收件人 &amp; 电话</th></tr>"
        "<tr><td>1001</td><td>张三</td><td>13800000001</td></tr><tr><td rowspan=2>1002</td><td>李四</td>"
        "<td>0571-8888</td></tr></table></body></html>")
put("html_table", "page.xls", gbk(html))
put("html_table", "utf8.xls", html.replace("charset=gbk", "charset=utf-8"))
# Instructions, comments and sections as the HTML parser ends them.
put("html_table", "sections.xls", "<table><tr><?x><td a=1 b>1</td><!-- x --!><td>2</td><![CDATA[ y ]><td>3</td></tr>"
    "<script>var s='<td>';</script></table>")

# One cell's text in runs across tags, and comments the parser lets go of.
put("html_table", "runs.xls", "<table><tr><td>一<span>二</span><b>三<br>四</b></td><!-- 注 --><td>五</td></tr></table>")
# Cells merged down and across, to a row group's end, a table inside a cell, empty cells written
# <br>, and a page opening with the mark a browser saves it with.
put("html_table", "merged.xls", "<!-- saved from url=(0014)about:internet -->\n<title>订单</title><table><thead><tr>"
    "<td colspan=3>订单</td></thead><tbody><tr><td rowspan=2>1001<td rowspan=0 colspan=2>张三<td><br>"
    "<tr><td>雨伞<table><tr><td>2<td>把</table></td></tbody><tbody><tr><td>1002<td><font><br></font></tbody></table>")

fixtures = os.path.join(here, "..", "tests", "platform", "sheet", "fixtures")
# XML spreadsheets by LibreOffice and as web systems write them, and one of each rule of the form:
# places by index, merges, spans, the active worksheet, every type of value, other namespaces.
for name in ["values-2003.xls", "web-export-2003.xls"]:
    with open(os.path.join(fixtures, name), "rb") as book:
        put("xml_spreadsheet", name, book.read())
put("xml_spreadsheet", "rules.xls",
    '<?xml version="1.0" encoding="UTF-8"?><?mso-application progid="Excel.Sheet"?>'
    '<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" '
    'xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet" xmlns:x="urn:schemas-microsoft-com:office:excel" '
    'xmlns:o="urn:example:other"><ExcelWorkbook xmlns="urn:schemas-microsoft-com:office:excel">'
    '<ActiveSheet>1</ActiveSheet></ExcelWorkbook><Worksheet><Table><Row><Cell><Data ss:Type="String">一</Data>'
    '</Cell></Row></Table></Worksheet><Worksheet><Table><Row ss:Index="2" ss:Span="1"/><Row><Cell ss:MergeAcross="1">'
    '<Data ss:Type="Number">1E+020</Data></Cell><Cell ss:Index="4"><Data ss:Type="DateTime">2024-03-06T10:20:30.000'
    '</Data></Cell><Cell><Data ss:Type="Boolean">1</Data><Comment><ss:Data>注</ss:Data></Comment></Cell>'
    '<o:Cell><Data ss:Type="String">不是</Data></o:Cell><Cell><ss:Data xmlns="http://www.w3.org/TR/REC-html40" '
    'ss:Type="String"><B>加</B>粗</ss:Data></Cell></Row></Table></Worksheet></Workbook>')
put("xml_spreadsheet", "gb2312.xls", gbk(
    '<?xml version="1.0" encoding="GB2312"?><ss:Workbook xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">'
    '<ss:Worksheet><ss:Table><ss:Row><ss:Cell><ss:Data ss:Type="String">收货人</ss:Data></ss:Cell></ss:Row>'
    '</ss:Table></ss:Worksheet></ss:Workbook>'))
# The workbooks office programs wrote for the tests: formulas of every result, BIFF5, both date
# systems, the active sheet, a password. The reader in-process takes them all; the harness that
# starts the reader program, at about an input a second, the two of the old seeds.
for name in ["orders.xls", "orders-formulas.xls", "results.xls", "constants.xls", "dates-1904.xls", "biff5.xls",
             "active-second.xls", "encrypted.xls"]:
    with open(os.path.join(fixtures, name), "rb") as workbook:
        put("xls_reader", name, workbook.read())
# Every BIFF5 code page, the built-in formats of each language, and each form of encryption with
# the default password.
for name in sorted(os.listdir(fixtures)):
    if name.startswith(("biff5-", "builtin-", "velvet-")):
        with open(os.path.join(fixtures, name), "rb") as workbook:
            put("xls_reader", name, workbook.read())
# A date under a time format, as LibreOffice writes it.
with open(os.path.join(fixtures, "times-over-dates.xlsx"), "rb") as workbook:
    put("xlsx", "times-over-dates.xlsx", workbook.read())
with open(os.path.join(fixtures, "orders.xls"), "rb") as workbook:
    put("xls", "orders.xls", workbook.read())
for name in ["velvet-rc4.xls", "biff5-1251.xls"]:
    with open(os.path.join(fixtures, name), "rb") as workbook:
        put("xls", name, workbook.read())

# Records no writer here makes, put into a LibreOffice workbook's stream: formula records of the
# older ids, a format code whose count goes one past its record, a sheet without its end record.
sys.path.insert(0, fixtures)
from make_encrypted_workbooks import read_stream, write_compound  # noqa: E402


def rewritten(change):
    name, stream = read_stream(os.path.join(fixtures, "orders-formulas.xls"), {"Workbook"})
    out, at, last_end = bytearray(stream), 0, 0
    while at + 4 <= len(out):
        kind, size = struct.unpack_from("<HH", out, at)
        change(out, at, kind, size)
        if kind == 0x000A:
            last_end = at
        at += 4 + size
    path = os.path.join(root, "xls_reader", "rewritten.xls")
    write_compound(path, name, bytes(out))
    with open(path, "rb") as workbook:
        data = workbook.read()
    os.remove(path)
    return data, last_end, name, bytes(out)


def older_formulas(out, at, kind, size):
    if kind == 0x0006:
        struct.pack_into("<H", out, at, 0x0406)


def format_cut(out, at, kind, size):
    if kind == 0x041E:
        struct.pack_into("<H", out, at + 6, struct.unpack_from("<H", out, at + 6)[0] + 1)


put("xls_reader", "older-formulas.xls", rewritten(older_formulas)[0])
put("xls_reader", "format-cut.xls", rewritten(format_cut)[0])
_, last_end, stream_name, stream = rewritten(lambda *_: None)
write_compound(os.path.join(root, "xls_reader", "no-end.xls"), stream_name, stream[:last_end])
# A workbook this harness found, whose string record sent the old .xls library's text conversion
# before its buffer: kept as it was found.
shutil.copy(os.path.join(here, "findings", "xls-underread.xls"), os.path.join(root, "xls", "underread.xls"))
shutil.copy(os.path.join(here, "findings", "xls-underread.xls"), os.path.join(root, "xls_reader", "underread.xls"))


def channel_cell(kind, row, column, rest=b""):
    return kind + struct.pack("<II", row, column) + rest


def channel_text(text):
    data = text.encode("utf-8")
    return struct.pack("<I", len(data)) + data


# The .xls reader program's output (src/platform/sheet/XlsChannel.h): every kind of record, and a
# refusal after cells.
put("xls_channel", "cells", b"S" + channel_text("订单号") + b"S" + channel_text("张三")
    + channel_cell(b"L", 0, 0, struct.pack("<I", 0)) + channel_cell(b"L", 1, 0, struct.pack("<I", 1))
    + channel_cell(b"T", 1, 1, channel_text("帽子-黑色")) + channel_cell(b"N", 1, 2, struct.pack("<d", 39.8))
    + channel_cell(b"A", 1, 3, struct.pack("<dBB", 45357.5, 0, 0x11))
    + channel_cell(b"A", 1, 4, struct.pack("<dBB", 43895, 1, 0x11))
    + channel_cell(b"A", 1, 7, struct.pack("<dBB", 1.5, 0, 0x13)) + channel_cell(b"A", 1, 8, struct.pack("<dBB", 0.25, 0, 0x02))
    + channel_cell(b"B", 1, 5, b"\1") + channel_cell(b"E", 1, 6, b"\x07") + b"D")
# Notes: a code page not known, a sheet cut short.
put("xls_channel", "notes", b"C" + struct.pack("<H", 10001) + b"S" + channel_text("Èâàí")
    + channel_cell(b"L", 0, 0, struct.pack("<I", 0)) + b"XD")
reason = "the workbook is protected by a password".encode()
put("xls_channel", "refusal", channel_cell(b"N", 0, 0, struct.pack("<d", 1)) + b"R"
    + struct.pack("<BBQI", 3, 0, 0, len(reason)) + reason)

csv = ("收件人,电话,地址,品名,规格,数量,备注\r\n"
       "张三,13800138000,广东省深圳市南山区粤海街道科技园路1号,T恤,白色 XL,2,快发,谢谢\r\n"
       "李四,0755 88886666,北京市朝阳区建国路88号,帽子,黑色,  ,\r\n"
       "\"王五\",\"139,0000\",\"上海市\r\n浦东新区\",\"显示器27\"\"\",1,\"备注\"\r\n")
put("delimited_text", "orders.csv", csv)
put("delimited_text", "orders-gbk.csv", gbk(csv))
put("delimited_text", "tabs.txt", "\t姓名\t电话\n张三\t138\n")
put("delimited_text", "bom.csv", b"\xef\xbb\xbf" + csv.encode("utf-8"))
put("delimited_text", "cells-over-lines.csv", '收件人,地址\n张三,"浙江省杭州市\n西湖区文三路1号,2单元\n302室"\n'
    '李四,"' + "\n".join(str(n) for n in range(1, 12)) + '"\n')
put("delimited_text", "stray-pairs.csv", gbk('单号,备注,品名\r\n1,"急件,书\r\n2,无,显示器27"\r\n'
                                             '订单号,"收件人\r\n3,4",5,6\r\n'))
# Writers that double no quote: every field quoted, a remark ending in a quote; nothing quoted, a
# stray quote closed in the next line's same field.
put("delimited_text", "quoted-all.csv", '"单号","备注"\r\n"1","他说"好""\r\n"2",""\r\n')
put("delimited_text", "stray-same-field.csv", '单号,收件人,备注,品名\n1,张三,"急件,书\n2,李四,送货",笔\n3,王五,无,书\n')
put("csv_import", "orders.csv", gbk("订单编号,收货人,手机,收货地址,商品\r\n1001,张三,13800000001,浙江省杭州市西湖区文三路1号,杯子\r\n"))
put("csv_import", "bom-stray.csv", b"\xef\xbb\xbf" + "订单号,收件人,备注\r\n1,张三,".encode() + b"\xff27\r\n")
put("csv_import", "pdd.csv", "\ufeff商品,订单号,收货人,手机,详细地址\n杯子,231210-1,李四,13800000002,北京市朝阳区建国路88号\n")
put("fixed_format", "orders.csv", gbk(csv))
# A remark opened with a quote, closed by a goods name five orders on.
stray_orders = ["买家%d,13800000000,北京市朝阳区甲路1号,%s,,1,%s\r\n" % (n, '显示器27"' if n == 5 else "书",
                                                                    '"急件' if n == 0 else "") for n in range(8)]
put("fixed_format", "stray.txt", gbk("".join(stray_orders)))
put("fixed_format", "four.txt", gbk("姓名,电话,手机,省,市,区,地址,品名,规格,数量,单价,运费,总价,备注\r\n"
                                      "孙七，025-1234，13900000003，江苏省，南京市，玄武区，中山路1号，茶叶，罐装，1，50，5，55，送礼,要快\r\n"))

put("fixed_format", "alt-enter.csv", gbk("收件人,电话,地址,品名,规格,数量,备注\r\n"
                                         "张三,13800138000,\"浙江省杭州市西湖区\n文三路200号\",杯子,大,1,\r\n"
                                         "李四,13900139000,北京市朝阳区建国路88号,帽子,红,2,加\r急\r\n"))
put("fixed_format", "separators.txt", gbk("收件人,电话,地址,品名\n" + "," * 4000 + "\n，，，\n王五,1,上海市,书\n"))

# The label a text declares is picked by the first byte (fuzz_text_decoder.cpp's list).
text_orders = "订单号,收件人,地址\r\n" + "".join("%d,张三丰,杭州市西湖区文三路%d号\r\n" % (n, n) for n in range(12))
put("text_decoder", "utf8-stray", b"\x00" + text_orders.encode("utf-8") + b"Caf\xe9\r\n\xe4\xb8")
put("text_decoder", "gbk-mark", b"\x00\xef\xbb\xbf" + gbk("谢" + text_orders))
# GBK with UTF-8 words pasted into two lines, one of them a GB18030 character's start before them.
put("text_decoder", "gbk-utf8-words", b"\x00" + gbk(text_orders) + "9,张三丰,文三路9号\r\n".encode("utf-8") +
    gbk("10,") + b"\x81\x30" + "李四,北京".encode("utf-8") + b"\r\n")
put("text_decoder", "big5-page", b"\x03" + "<meta charset=big5><td>啱啱到咗，唔該</td>".encode("big5hkscs") + b"\x81\x40")
put("text_decoder", "shift-jis", b"\x04" + "①㈱テスト".encode("cp932") + b"\x85\x40")
put("text_decoder", "latin1", b"\x06" + "“Café” € – ™".encode("cp1252") + b"\x81")
put("text_decoder", "utf16-unicode", b"\x08" + '<meta charset="unicode"><td>订单</td>'.encode("utf-16-le"))
put("text_decoder", "nul-lines", b"\x00" + b"a\rb\r\nc\n\x00d\xff")
put("text_decoder", "iso-2022-jp", b"\x0b" + "テスト①".encode("iso-2022-jp-2") + b"\x1b$B\x7f")
put("text_decoder", "cp949", b"\x05" + "똠방각하".encode("cp949") + b"\xa2\xe8\xfe\xa2\xa2\xa2\xff\xff" + "똠".encode("cp949"))

put("replies", "number.json", '{"waybill_code":"YT1000001","print_data":"{\\"data\\":{\\"routingInfo\\":'
    '{\\"sortation\\":{\\"name\\":\\"杭州\\"}}}}","object_id":"1"}')
put("replies", "camel.json", '{"success":true,"waybillCode":"YT1000002","printData":"{}"}')
put("replies", "pdd.json", '{"pdd_waybill_get_response":{"modules":[{"waybill_code":"YT3","print_data":"{}"}]}}')
put("replies", "error.json", '{"error_response":{"code":15,"msg":"余额不足","sub_msg":"isv.balance-not-enough"}}')
put("replies", "ship.txt", "T1,T2#ok")
put("replies", "tokens.json", '{"access_token":"a","refresh_token":"r","r2_expires_in":86400}')
put("replies", "goods.json", '{"items":{"item":[{"num_iid":520000000001,"title":"T恤"}]},"total_count":1}')

trade = ('{"tid":"T1","payment":"100.00","post_fee":"8.00","status":"WAIT_SELLER_SEND_GOODS",'
         '"created":"2023-12-10 09:00:00","pay_time":"2023-12-10 09:05:00","type":"fixed","buyer_nick":"买家",'
         '"receiver_name":"张三","receiver_mobile":"13800000001","receiver_state":"浙江省","receiver_city":"杭州市",'
         '"receiver_district":"西湖区","receiver_address":"文三路1号","seller_flag":1,"has_buyer_message":true,'
         '"orders":{"order":[{"title":"T恤","num":1,"num_iid":520000000001,"price":"80.00","total_fee":"80.00",'
         '"refund_status":"NO_REFUND","outer_iid":"TS-1","seller_type":"C","oid":"T1-1"},'
         '{"title":"帽子","num":2,"num_iid":520000000002,"price":"10.00","total_fee":"20.00","oid":"T1-2"}]}}')
put("trades", "taobao.json", '{"trades_sold_get_response":{"has_next":false,"trades":{"trade":[' + trade + "]}}}")
order = ('{"order_sn":"231210-01","confirm_time":"2023-12-10 09:05:00","created_time":"2023-12-10 09:00:00",'
         '"pay_amount":100.0,"postage":6.0,"province":"浙江省","city":"杭州市","town":"西湖区",'
         '"receiver_address":"~A~","receiver_name":"~N~","receiver_phone":"~P~","refund_status":1,'
         '"after_sales_status":0,"item_list":[{"goods_name":"杯子","goods_price":10.0,"goods_count":1,'
         '"goods_id":310000000001,"outer_goods_id":"CUP-1","sku_id":1}]}')
put("trades", "pdd.json", '{"order_list_get_response":{"total_count":1,"order_list":[' + order + "]}}")

detail = ('<html><body><span data-reactid=".0.$1.0.$1.$1">送小礼物</span>'
          '<dl><dt>买家留言：</dt><dd class="msg">快点发</dd></dl>'
          '<dl><dt>昵称：</dt><dd><a class="nick">buyer1</a></dd></dl><dd><em>(快递:8.00</em>)</dd>'
          '<dt>创建时间：</dt><dd>2026-12-01 09:00:00</dd><dt>付款时间：</dt><dd>2026-12-01 09:05:00</dd>'
          '<a title="宝贝详情" data-item_id="61" href="x">儿童杯</a><span data-reactid=".2.$0.$0">未发货</span>'
          '<div class="sku-mod__name"><span class="k">颜色</span><span class="s">：</span><span class="v">红色</span></div>'
          '<a title="宝贝详情" data-item_id="62" href="y">饭碗</a><span data-reactid=".2.$0.$0">退款中</span>'
          "<script>var d='[{\\\"priceInfo\\\":\\\"12.50\\\",\\\"quantity\\\":\\\"2\\\",\\\"x\\\":[],\\\"id\\\":5001,"
          "\\\"pic\\\":\\\"\\/\\/img\\/a.jpg_sum.jpg\\\"},{\\\"priceInfo\\\":\\\"30\\\",\\\"quantity\\\":\\\"1\\\","
          "\\\"x\\\":[],\\\"id\\\":5002,\\\"pic\\\":\\\"//img/b.jpg_sum.jpg\\\"}]';</script>"
          '<dt>实收款</dt><dd><strong class="pay">63.00</strong></dd><dt>收货地址：</dt><dd class="addr">'
          '<span class="a">张三，86-13800000001，0-571-8888，浙江省 杭州市 西湖区 文三路 100号 ，310000</span></dd>'
          '<div id="payInfo"></div></body></html>')
put("seller_pages", "detail.htm", gbk(detail))
listing = gbk("<html><head><title>已卖出的宝贝</title>").ljust(29999, b" ") + gbk(
    '{\\"flag\\":1},\\"id\\":\\"7001\\",\\"sub\\":[{\\"itemInfo\\":{\\"value\\":\\"A-1\\"}},]')
put("seller_pages", "list.htm", listing)

for name, value in [("serial", 45296.5), ("zero", 0.0), ("max", 2958465.0), ("negative", -1.5), ("huge", 1e300),
                    ("nan", float("nan")), ("infinite", float("inf"))]:
    put("cell_values", name, struct.pack("<d", value))

# Two positions, then a text and a pattern apart by a NUL.
put("gbk", "gbk", b"\x03\x09" + gbk("收件人：张三，电话：13812345678") + b"\0" + gbk("电话"))
put("gbk", "utf8", b"\xff\x04" + "中蛆abc 😀".encode("utf-8") + b"\0" + b"\xd0\xc7")
put("gbk", "gb18030", b"\x01\x7f" + b"\x81\x30\x81\x30\x94\x39\xfc\x36\xd6\xd0\xe9\n" + b"\0" + b"\n")
put("gbk", "euro", b"\x02\x02" + "€5".encode("utf-8") + b"\0" + b"\x80")

# The paste format, then the pasted text: the recognition tests' own texts.
with open(os.path.join(here, "..", "tests", "entry", "pasted-texts.tsv"), encoding="utf-8") as table:
    texts = [line.split("\t")[0].replace("\\n", "\n") for line in table if line.strip() and not line.startswith("#")]
for i, text in enumerate(texts[:12]):
    put("paste", f"text{i:02}", bytes([1 + i % 3]) + text.encode("utf-8"))
put("paste", "goods-first", b"\x04" + "T恤 白色 XL\n张三 13812345678 浙江省杭州市西湖区文三路1号".encode("utf-8"))
put("paste", "goods-last", b"\x05" + "李四，13912345678，北京市朝阳区建国路88号，帽子".encode("utf-8"))

# 地址, 省, 城市, 区 and the address of the row before, apart by NULs.
for i, fields in enumerate([("广东省深圳市南山区科技园 8号楼", "", "", "", ""),
                            ("杭州市西湖区文三路1号", "", "", "", ""),
                            ("内蒙古自治区锡林郭勒盟锡林浩特市额尔敦路1号", "", "", "", ""),
                            ("浙江省杭州市西湖区XX镇YY村", "", "", "", ""),
                            ("", "上海市", "上海市", "", "上海市浦东新区世纪大道1号"),
                            ("中山路1号", "江苏省", "南京市", "玄武区", "")]):
    put("addresses", f"row{i}", "\0".join(fields))

put("component_replies", "config", '{"cmd":"getPrinterConfig","printer":{"name":"P","needTopLogo":true,'
    '"needBottomLogo":false,"horizontalOffset":6,"verticalOffset":-2.5},"status":"success"}')
put("component_replies", "config-failed", '{"cmd":"getPrinterConfig","printer":{"needTopLogo":true,'
    '"needBottomLogo":true,"horizontalOffset":6},"status":"failed"}')
put("component_replies", "preview", '{"cmd":"print","requestID":"1","taskID":"9",'
    '"previewImage":["https://img.example/a.image"],"status":"success"}')
put("component_replies", "printed", '{"cmd":"notifyPrintResult","printer":"P","taskID":"T1","taskStatus":"printed"}'
    "\0T1\0YT1001 YT1002 YT1003")
put("component_replies", "rendered", '{"cmd":"notifyPrintResult","printer":"P","printStatus":[{"taskID":"T2",'
    '"status":"success"}],"taskID":"T2","taskStatus":"rendered"}\0T2\0YT2001')

put("component_replies", "two-notices", '{"cmd":"notifyPrintResult","taskID":"T3","taskStatus":"rendered"}\r\n'
    '{"cmd":"notifyPrintResult","taskID":"T3","taskStatus":"printed"}\0T3\0YT3001')

put("maker_replies", "startup", "1702281600123t771,x")
put("maker_replies", "startup-page", "<html><body>t</body></html>\r\nabcd1702281600123t771,x")
put("maker_replies", "reveal", gbk('{"receiver":{"name":"王五","phone":"0755-1234","mobile":"13800000005",'
                                   '"address_detail":"科技园路1号"}}'))
put("maker_replies", "decrypted", '{"decrypted_data":"\\u738b\\u4e94","success":true}')
put("maker_replies", "masked", gbk('{"trades_masked_search_response":{"tids":{"string":["A2","A9"]}}}'))
put("maker_replies", "taobao-seller", '{"user":{"nick":"店主","type":"C","user_id":22},"addr":"文一路1号",'
    '"city":"杭州市","contact_name":"掌柜","mobile_phone":"13800000001","province":"浙江省"}')
put("maker_replies", "pdd-refund", '{"refund_address_list":[{"city_name":"广州市","province_name":"广东省",'
    '"refund_address":"体育西路1号","refund_name":"店主","refund_phone":"13700000000"}],"mall_id":9}')
put("maker_replies", "cainiao", '{"waybillApplySubscriptionCols":[{"cpCode":"YTO","branchAccountCols":[{'
    '"shippAddressCols":[{"city":"杭州市","detail":"文三路1号","district":"西湖区","province":"浙江省",'
    '"town":"西溪街道"}]}]},{"cpCode":"ZTO"}]}')
put("maker_replies", "reach", "1,1,;2,0,;3,1,x;bad;9,1,;")
put("maker_replies", "cancel", '{"cainiao_waybill_ii_cancel_response":{"cancel_result":true}}')

# The manifest, its signature and the package, apart by NULs; signed with the stand-in's key.
signing_key = os.path.join(here, "..", "tools", "devserver", "testdata", "update-signing-key.pem")


def signature(message):
    with tempfile.NamedTemporaryFile() as file:
        file.write(message)
        file.flush()
        signed = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", signing_key, "-rawin", "-in", file.name],
                                capture_output=True, check=True).stdout
    return base64.b64encode(signed)


package = b"PK\x05\x06" + bytes(18)
for name, version in [("newer", "771"), ("older", "769")]:
    manifest = f"version={version}\nsha256={hashlib.sha256(package).hexdigest()}\n".encode()
    put("update", name, manifest + b"\0" + signature(manifest) + b"\n\0" + package)
put("update", "unsigned", b"version=771\nsha256=" + b"0" * 64 + b"\n\0AAAA\0" + package)

listing = ("7-Zip (z) 23.01 (x64)\n\nListing archive: order.de\n\n--\nPath = order.de\nType = 7z\n"
           "Physical Size = 412\n\n----------\nPath = bookmd.det\nSize = 40\nPacked Size = 48\n"
           "Modified = 2026-01-01 00:00:00\nAttributes = A -rw-r--r--\nCRC = 1A2B3C4D\nEncrypted = +\n"
           "Method = 7zAES LZMA2:12\nBlock = 0\n\nPath = folder\nSize = 0\nFolder = +\n"
           "Attributes = D drwxr-xr-x\n\nPath = link\nSize = 4\nAttributes = A lrwxrwxrwx\nSymbolic Link = x\n")
lines = gbk("1001,张三,13800000001,浙江省杭州市西湖区文三路1号,T恤,YTO,YT1001,杭州,A01,华东,310,西湖网点,"
            "店主,13900000000,文一路1号,\r\n1002,李四,138,北京,,,,,,,,,,,\r\n\r\n")
put("exchange_file", "lines", lines + b"\0" + listing.encode())
put("exchange_file", "tar-members", lines + b"\0" + ("----------\nPath = other.det\nSize = 17\nMode = -rw-r--r--\n"
    "Hard Link = \n\nPath = bookmd.det\nSize = 0\nMode = -rw-r--r--\nHard Link = other.det\n\nPath = fifo\n"
    "Size = 0\nMode = prw-r--r--\n\nPath = device\nMode = crw-r--r--\nDevice Major = 1\n").encode())
put("exchange_file", "damaged", b"1,2,3\0ERROR: Data Error in encrypted file. Wrong password? : bookmd.det\n")

# The shop's kind (odd for Taobao), then the pages, apart by NULs.
put("goods_list", "taobao", b"\x01" + gbk('{"items_onsale_get_response":{"items":{"item":['
                                          '{"num_iid":1001,"title":"纯棉短袖T恤"},{"num_iid":2002,"title":"日式碗"}]},'
                                          '"total_results":2}}'))
put("goods_list", "pdd", b"\x00" + '{"goods_list_get_response":{"goods_list":[{"goods_id":1001,"goods_name":"杯子"},'
    '{"goods_id":"1002","goods_name":"碗"}],"total_count":2}}'.encode() + b"\0" +
    b'{"goods_list_get_response":{"goods_list":[],"total_count":2}}')
put("goods_list", "reauthorise", b"\x02" + '{"error_response":{"error_code":10019,"error_msg":"access_token已过期"}}'
    .encode())


def branch(mode, n, town=True):
    camel = mode == 2
    code = ('"branchCode":"C' if camel else '"branch_code":"C') + str(n) + '",'
    name = ('"branchName":"网点' if camel else '"branch_name":"网点') + str(n) + '",'
    quantity = '"quantity":' + ('"0"' if camel else "0") + ","
    cols = ('"shippAddressCols":[{' if camel else '"shipp_address_cols":[{') + \
        f'"city":"城{n}","detail":"路{n}号","district":"区{n}","province":"省{n}"' + \
        (f',"town":"镇{n}"' if town else "") + "}]"
    return "{" + code + name + quantity + cols + "}"


branches = {
    1: '{"cainiao_waybill_ii_search_response":{"waybill_apply_subscription_cols":{"waybill_apply_subscription_info":'
       '[{"cp_code":"YTO","brand_code":"BR","branch_account_cols":{"waybill_branch_account":[%s]}}]}}}',
    2: '{"success":"true","waybillApplySubscriptionCols":[{"cpCode":"YTO","brandCode":"FW","branchAccountCols":[%s]}]}',
    4: '{"pdd_waybill_search_response":{"waybill_apply_subscription_cols":[{"wp_code":"YTO",'
       '"branch_account_cols":[%s]}]}}',
}
for mode, layout in branches.items():
    put("subscription", f"provider{mode}", layout % ",".join(branch(mode, n, n != 2) for n in (1, 2, 3)))
put("subscription", "balance", '{"Success":true,"AvailableNum":120,"EBusinessID":"1"}')

# The district's place, then the reply and the recipient's province, city and district, apart by NULs.
put("routing", "express", b"\x03" + '{"Success":true,"Order":{"LogisticCode":"75000001","MarkDestination":"528-W5-01",'
    '"DestinatioName":"华东","DestinatioCode":"A01","PackageCode":"310","PackageName":"杭州中转"}}'
    .encode() + b"\0" + "浙江省\0杭州市\0西湖区".encode())
put("routing", "print-data", b"\x00" + '{"data":{"routingInfo":{"consolidation":{"name":"杭州","code":"310"},'
    '"sortation":{"name":"A01"},"routeCode":"A01-1"}}}'.encode())
put("routing", "sorting-mark", b"\x01" + '{"status":true,"result":{"mark":"杭州 A01","printMark":"310-A01"}}'.encode())

# Rows at line feeds, cells at tabs.
put("headers", "orders", "订单编号\t收货人\t手机\t收货地址\t商品\t数量\t京东价\n1001\t张三\t138\t浙江省杭州市\t杯子\t1\t9\n")
put("headers", "title-first", "导出时间：今天\n\n收件人\t电话\t省\t市\t区县\t地址\t品名\t规格\t备注\n")
put("headers", "fixed", gbk("收件人,电话,地址,品名\r\n张三,138,浙江省杭州市,杯子\r\n"))
