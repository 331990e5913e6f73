// The sheet writer: HTML tables byte for byte in their three variants with escaped values and
// characters GBK lacks, CSV fields, and workbooks read back by the sheet reader, a target that
// cannot be written leaving the old file whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/text/Gbk.h"
#include "support/FileFaults.h"
#include "support/ProgramFolder.h"

namespace {

using namespace qlk::sheet;

// Each test feeds small literal inputs to the sheet writer's calls and compares what comes back
// with expectations spelled out here. One order table built by Orders goes through the three
// preambles, and the UTF-8 expectation is derived from the GBK one by swapping the parts that
// differ. The CSV and formula tests run lists of input and expected pairs, printing the input that
// fails. The workbook tests write into the fixture's folder, then judge by what is on disk
// afterwards.
const char* const kGbkPreamble =
    "<meta http-equiv='Content-Type' content='text/html; charset=gbk'><style type='text/css'><!--"
    ".STYLE1 {font-size: 16px;}@page{margin:.98in .2in .98in .2in;mso-header-margin:.51in;"
    "mso-footer-margin:.51in;}--></style><body><table width='92%' border='1' align='center'>";

HtmlTable Orders(HtmlPreamble preamble) {
    HtmlTable table(preamble);
    table.AddHeaderRow({{"订单号", 160}, {"收件人", 100}, {"金额", 80}, {"数量", 60}});
    // One cell of each kind, with values that stress it: leading zeros that a number would lose, a
    // character outside GBK, and the markup characters that need escaping.
    table.AddRow(
        {{CellKind::Text, "0012"}, {CellKind::Left, "张三😀"}, {CellKind::Right, "9.5"}, {CellKind::Centre, "<b>&'\""}});
    return table;
}

TEST(HtmlTable, VariantsByteForByte) {
    // The emoji is U+1F600, 128512 in decimal, hence its numeric reference. Only the Text cell
    // carries the number format, and the space after "style=" is part of the expected bytes.
    const std::string row =
        "<tr><td width='160' align='center'>订单号</td><td width='100' align='center'>收件人</td>"
        "<td width='80' align='center'>金额</td><td width='60' align='center'>数量</td></tr>"
        "<tr><td align='left' style= 'vnd.ms-excel.numberformat:@'>0012</td><td align='left'>张三&#128512;</td>"
        "<td align='right'>9.5</td><td align='center'>&lt;b&gt;&amp;&#39;&quot;</td></tr></table></body>";
    EXPECT_EQ(Orders(HtmlPreamble::Gbk).Bytes(), qlk::gbk::FromUtf8(kGbkPreamble + row));

    std::string utf8 = kGbkPreamble + row;
    // The counts are the lengths of the texts replaced: 11 for "charset=gbk" here, 9 for the
    // reference below. Changing either text means changing its count.
    utf8.replace(utf8.find("charset=gbk"), 11, "charset=utf-8");
    utf8.replace(utf8.find("&#128512;"), 9, "😀");
    EXPECT_EQ(Orders(HtmlPreamble::Utf8).Bytes(), utf8);

    const std::string landscape = Orders(HtmlPreamble::Gb2312Landscape).Bytes();
    // The prefix stops before the first Chinese header, so it is pure ASCII and can be compared
    // without converting to the table's encoding.
    EXPECT_TRUE(landscape.starts_with(
        "<head><meta http-equiv='Content-Type' content='text/html; charset=gb2312' /><style type='text/css'>"
        "<!--.STYLE1 {font-size: 11px}.STYLE2 {font-size: 11px}@page{margin:.98in .2in .98in .2in;"
        "mso-header-margin:.51in;mso-footer-margin:.51in;mso-page-orientation:landscape;body,td,th{font-size:11px;}"
        "--></style></head><body><table width='92%' border='1' align='center'><tr><td width='160' align='center' "
        "valign='bottom'>"))
        << landscape;
    EXPECT_NE(landscape.find("<td align='left' valign='bottom' style= 'vnd.ms-excel.numberformat:@'>0012</td>"),
              std::string::npos);
    EXPECT_NE(landscape.find("<td align='center' valign='bottom'>&lt;b&gt;"), std::string::npos);
    // A byte search is enough here, because the second byte of a GBK character is never as low as
    // a newline.
    EXPECT_EQ(landscape.find('\n'), std::string::npos);
}

TEST(HtmlTable, NoRowsKeepsHeaderAndFooter) {
    HtmlTable table(HtmlPreamble::Gbk);
    table.AddHeaderRow({{"order_sn", 160}});
    EXPECT_EQ(table.Bytes(),
              std::string(kGbkPreamble) + "<tr><td width='160' align='center'>order_sn</td></tr></table></body>");
}

TEST(CsvField, QuotedOnlyWhenItMustBe) {
    // A tab forces quotes and also splits the value into pieces that are guarded separately. In
    // "a\t\t =1+1\t-5\t@x\t" the apostrophe goes before " =1+1" and "@x", while "-5" is a number
    // and stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"加急", "加急"},
        {"'123", "'123"},
        {"a,b", "\"a,b\""},
        {"5\"大\"", "\"5\"\"大\"\"\""},
        {"第一行\r\n第二行", "\"第一行\r\n第二行\""},
        {"x\ny", "\"x\ny\""},
        {"a\tb", "\"a\tb\""},
        {"a\t=1+1", "\"a\t'=1+1\""},
        {"a\t\t =1+1\t-5\t@x\t", "\"a\t\t' =1+1\t-5\t'@x\t\""},
        {"\t+1+1\t+1", "\"\t'+1+1\t+1\""},
    };
    for (const auto& [value, field] : cases) EXPECT_EQ(CsvField(value), field) << value;
}

TEST(FormulaSafe, TextsThatWouldRunStayTextNumbersStayNumbers) {
    // Leading spaces and control characters up to 0x1F are looked past to find =, +, - or @, but
    // the apostrophe goes in front of the whole value. 0x7F and the ideographic space are not
    // looked past. After a sign, digits with one point or with spaces stay unchanged; a lone sign,
    // a second point or an inner hyphen brings the apostrophe. The NUL case gives its lengths, 5
    // and 6, because a plain literal would end at the NUL.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+1+1", "'+1+1"},
        {"-1+1", "'-1+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {" =HYPERLINK(\"http://x\",\"y\")", "' =HYPERLINK(\"http://x\",\"y\")"},
        {"\n=1+1", "'\n=1+1"},
        {" \r\n\t @x", "' \r\n\t @x"},
        {"  +1+1", "'  +1+1"},
        {"\v=1+1", "'\v=1+1"},
        {"\f=1+1", "'\f=1+1"},
        {std::string_view("\0=1+1", 5), std::string_view("'\0=1+1", 6)},
        {"\x01\x1f =1+1", "'\x01\x1f =1+1"},
        {"\v-5", "\v-5"},
        {"\x7f=1+1", "\x7f=1+1"},
        {"\u3000=1+1", "\u3000=1+1"},
        {" -5", " -5"},
        {" 张三", " 张三"},
        {"-", "'-"},
        {"+86 138 0000 0000", "+86 138 0000 0000"},
        {"+86 138-0000", "'+86 138-0000"},
        {"+ ", "'+ "},
        {"-5", "-5"},
        {"+3.50", "+3.50"},
        {"-1.2.3", "'-1.2.3"},
        {"05718888", "05718888"},
        {"2024-01-02 10:00:00", "2024-01-02 10:00:00"},
        {"张=三", "张=三"},
        {"", ""},
    };
    for (const auto& [value, safe] : cases) EXPECT_EQ(FormulaSafe(value), safe) << value;

    HtmlTable table(HtmlPreamble::Utf8);
    table.AddRow({{CellKind::Left, "=1+1"}, {CellKind::Right, "-9.5"}, {CellKind::Text, "@x"}});
    // The guard comes before the escaping, so its apostrophe appears as &#39; in the cell.
    EXPECT_NE(table.Bytes().find("<td align='left'>&#39;=1+1</td><td align='right'>-9.5</td>"
                                 "<td align='left' style= 'vnd.ms-excel.numberformat:@'>&#39;@x</td>"),
              std::string::npos)
        << table.Bytes();
}

class Workbook : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture anew for each test, so the tests do not share this object.
    qlktest::ProgramFolder folder_{qlktest::ProgramFolder::Empty{}};
};

TEST_F(Workbook, ReadBackWithHeaderRowsAndTextColumns) {
    WorkbookLayout layout;
    layout.headerRows = {{"订单号", "快递公司", "快递单号"}, {"order_sn", "shipping_name", "shipping_sn"}};
    layout.columnWidths = {22, 14, 22};
    layout.textColumns = {1, 3};
    const std::string path = folder_.File("ship.xlsx").string();
    // The first value has 21 digits, 18 of them significant, more than a double can hold, so it
    // survives only if stored as text. An empty optional means success, and the assertion stops
    // the test before a missing file is opened.
    ASSERT_EQ(WriteWorkbook(path, layout, {{"000123456789012345678", "中通快递", "7300001"}, {"2", "", "0"}}),
              std::nullopt);
    const Sheet sheet = OpenSheet(path);
    // Rows and columns count from 1. The two header rows take rows 1 and 2, so data starts at row
    // 3.
    EXPECT_EQ(sheet.Cell(1, 2), "快递公司");
    EXPECT_EQ(sheet.Cell(2, 3), "shipping_sn");
    EXPECT_EQ(sheet.Cell(3, 1), "000123456789012345678") << "every value a string";
    EXPECT_EQ(sheet.Cell(3, 2), "中通快递");
    EXPECT_EQ(sheet.Cell(4, 2), "");
    EXPECT_EQ(sheet.Cell(4, 3), "0");
    EXPECT_EQ(sheet.RowCount(), 4);
}

TEST_F(Workbook, UnwritableTargetKeepsTheOldFile) {
    const std::filesystem::path folder = folder_.File("locked");
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "book.xlsx").string();
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // folder is locked.
    std::ofstream(path, std::ios::binary) << "old";
    {
        // The block destroys the lock before the file is read back and the folder's entries are
        // counted.
        qlktest::ReadOnlyFolder locked(folder);
        EXPECT_NE(WriteWorkbook(path, {}, {{"1"}}), std::nullopt);
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary left";
}

}  // namespace
