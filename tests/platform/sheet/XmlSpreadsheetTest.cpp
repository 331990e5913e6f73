// Excel's XML spreadsheets under an .xls name, as web systems and office programs write them: the
// active worksheet's cells by the form's rules, elements counted only in the form's namespaces,
// and the files refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sheet/SheetReader.h"
#include "platform/text/Gbk.h"
#include "SheetFiles.h"

namespace {

using qlk::sheet::OpenSheet;
using qlk::sheet::Sheet;
using qlk::sheet::SheetError;
using Kind = SheetError::Kind;
using Limit = SheetError::Limit;
using Grid = std::vector<std::vector<std::string>>;

// Every row of the sheet, each up to its last cell.
Grid GridOf(const Sheet& sheet) {
    Grid grid(static_cast<std::size_t>(sheet.RowCount()));
    for (int row = 1; row <= sheet.RowCount(); ++row)
        for (int column = 1; column <= sheet.ColumnCount(row); ++column)
            grid[row - 1].emplace_back(sheet.Cell(row, column));
    return grid;
}

// A workbook as Excel opens it, around `inside` (its settings and worksheets).
std::string Book(const std::string& inside) {
    return "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
           "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
           "xmlns:o=\"urn:example:other\">" +
           inside + "</Workbook>";
}

std::string Worksheet(const std::string& rows) {
    return "<Worksheet ss:Name=\"订单\"><Table>" + rows + "</Table></Worksheet>";
}

std::string Text(const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>"; }

class XmlSpreadsheet : public qlktest::SheetFiles {};

// Files LibreOffice saved as "MS Excel 2003 XML", and one written as web systems write the form
// (fixtures/make_xml_spreadsheets.py), read as LibreOffice shows them, but in the program's forms
// of numbers, dates and truth values (LibreOffice leaves truth values of this form out).
TEST_F(XmlSpreadsheet, FilesOfRealWritersReadAsLibreOfficeShowsThem) {
    const struct {
        const char* file;
        Grid rows;
    } cases[] = {
        {"orders-formulas-2003.xls",
         {{"订单号", "收货人", "手机", "详细地址", "宝贝标题", "数量", "单价", "实付款"},
          {"1234567890123456789", "张三", "13800000001", "浙江省杭州市西湖区文三路1号", "连衣裙", "2", "19.9", "39.8"},
          {"1234567890123456790", "李四", "13900000002", "北京市朝阳区建国路88号", "帽子-黑色", "3", "12.5", "37.5"},
          {"1234567890123456791", "王五", "13700000003", "上海市浦东新区世纪大道1号", "围巾", "1", "100", "100"}}},
        // Merged across, the next cell comes after the merge; merged down, LibreOffice writes the
        // row below without the cell's place and reads it back at the row's start, as done here.
        {"values-2003.xls",
         {{"订单号", "收货人", "数量", "单价", "付款时间", "发货日期", "已付", "备注", "错误"},
          {"1234567890123456789", "张三", "2", "19.9", "2024-03-06 10:20:30", "2024-03-07", "TRUE", "第一行\n第二行",
           "#DIV/0!"},
          {"合并的标题", "", "", "在合并后", "FALSE", "a&<b>\"c"},
          {},
          {"", "", "", "", "跳过的", "0.3", "100000000000000000000", "-5.5", "123456789012345"},
          {"加粗的备注", "有批注"},
          {"合并向下", "B7"},
          {"B8"},
          {},
          {"第十行", "", "2024-03-06"}}},
        // The second worksheet is the active one; a note's text, and rows and cells of another
        // namespace, are no cells.
        {"web-export-2003.xls",
         {{"店铺订单导出", "", "", "", "导出时间", "2024-03-06 10:20:30"},
          {},
          {"订单号", "收货人", "手机", "详细地址", "宝贝标题", "数量", "实付款", "付款时间", "已付款"},
          {"1234567890123456789", "张三", "13800000001", "浙江省杭州市西湖区文三路1号", "连衣裙", "2", "39.8",
           "2024-03-06 09:05:00", "TRUE"},
          {"1234567890123456790", "李四", "13900000002", "北京市朝阳区建国路88号", "", "3", "37.5", "", "FALSE"},
          {"1234567890123456791", "王五", "13700000003", "上海市浦东新区世纪大道1号", "围巾", "1", "100"}}},
        // Control characters in cells, as references and raw, kept as LibreOffice keeps them
        // (fixtures/make_text_forms.py).
        {"control-characters-2003.xls",
         {{"订单号", "收货人", "详细地址", "备注"},
          {"1234567890123456789", "张\a三", "浙江省杭州市西湖区文三路1号", "第一页\f第二页"},
          {"1234567890123456790", "李四\a", "北京市朝阳区\f建国路88号",
           "a\x1F"
           "b\tc"},
          {"1234567890123456791", "王五", "上海市浦东新区世纪大道1号", "&#7; 是文字"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridOf(OpenSheet((qlktest::kSheetFixtures / c.file).string())), c.rows) << c.file;
}

// Moments of the form read as the other roads give the same cells (fixtures/make_time_forms.py):
// a date before 1899-12-30 as its serial, a time of day, time over a day in a time format with
// its date, as LibreOffice saved one sheet three ways. In a file written as Excel writes the
// form, elapsed time reads as its style shows it, counted as Excel counts it back from the form
// (LibreOffice takes a day more), and a line break Excel 2011 wrote as "&#13;" is a line feed.
TEST_F(XmlSpreadsheet, MomentsAndLineBreaksReadAsOnTheOtherRoads) {
    const Grid early = {
        {"出生日期", "建档时间", "时刻", "超过一天", "一百天", "付款日期"},
        {"-1", "-18258.5833333333", "08:30:00", "1899-12-31 12:00:00", "1900-04-09 12:00:00", "2024-03-06"}};
    for (const char* file : {"early-dates.xls", "early-dates.xlsx", "early-dates-2003.xls"})
        EXPECT_EQ(GridOf(OpenSheet((qlktest::kSheetFixtures / file).string())), early) << file;

    const Grid excel = {{"工时", "百日工时", "分钟", "送达", "加粗工时", "付款时间", "地址", "备注"},
                        {"36:00:00", "2412:00:00", "1080:00", "08:30:00", "36:00:00", "2024-03-06 10:20:00",
                         "浙江省杭州市\n文三路1号", "第一行\n第二行\n第三行"}};
    EXPECT_EQ(GridOf(OpenSheet((qlktest::kSheetFixtures / "excel-times-2003.xls").string())), excel);
}

// The form's rules no writer of the fixtures shows: where rows and cells go, which worksheet is
// read, what each type of value reads as, and that only the form's namespaces count.
TEST_F(XmlSpreadsheet, CellsByTheRulesOfTheForm) {
    const std::string first = Worksheet("<Row>" + Text("第一页") + "</Row>");
    const std::string second = Worksheet("<Row>" + Text("第二页") + "</Row>");
    auto active = [](const std::string& number) {
        return "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\"><ActiveSheet>" + number +
               "</ActiveSheet></ExcelWorkbook>";
    };
    auto controls = [](const std::string& text) {
        std::string all;
        for (int i = 0; i < 4000; ++i) all += text;
        return all;
    };
    auto value = [](const std::string& type, const std::string& value) {
        return "<Cell><Data ss:Type=\"" + type + "\">" + value + "</Data></Cell>";
    };
    const struct {
        const char* name;
        std::string bytes;
        Grid rows;
    } cases[] = {
        {"index.xls",
         Book(Worksheet("<Row>" + Text("a") + "<Cell ss:Index=\"3\"><Data ss:Type=\"String\">c</Data></Cell>" +
                        Text("d") +
                        "</Row><Row ss:Index=\"3\"><Cell ss:Index=\"2\"><Data ss:Type=\"String\">x</Data>"
                        "</Cell></Row><Row>" +
                        Text("y") + "</Row>")),
         {{"a", "", "c", "d"}, {}, {"", "x"}, {"y"}}},
        // A row's span stands for rows of its formatting that are not written.
        {"merged.xls",
         Book(Worksheet("<Row><Cell ss:MergeAcross=\"2\"><Data ss:Type=\"String\">题</Data></Cell>" + Text("后") +
                        "</Row><Row ss:Span=\"2\"/><Row>" + Text("第五行") + "</Row>")),
         {{"题", "", "", "后"}, {}, {}, {}, {"第五行"}}},
        {"active.xls", Book(active("1") + first + second), {{"第二页"}}},
        // Control characters wherever the parser's pieces cut them, and a noncharacter of the
        // file's own stays as it is.
        {"controls.xls",
         Book(Worksheet("<Row>" + Text(controls("订&#7;单\x0C&#x0001F;")) + "</Row>")),
         {{controls("订\a单\f\x1F")}}},
        {"noncharacter.xls",
         Book(Worksheet("<Row>" + Text("&#xFDD0;\xEF\xB7\x90") + "</Row>")),
         {{"\xEF\xB7\x90\xEF\xB7\x90"}}},
        {"active-missing.xls", Book(active("2") + first + second), {{"第一页"}}},
        {"active-unreadable.xls", Book(active("第二") + first + second), {{"第一页"}}},
        {"active-other-namespace.xls",
         Book("<o:ExcelWorkbook><o:ActiveSheet>1</o:ActiveSheet></o:ExcelWorkbook>" + first + second),
         {{"第一页"}}},
        {"worksheet-other-namespace.xls",
         Book(active("1") + "<o:Worksheet>" + first + "</o:Worksheet>" + first + second),
         {{"第二页"}}},
        {"prefixed.xls",
         "<?xml version=\"1.0\"?><ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
         "<ss:Worksheet><ss:Table><ss:Row><ss:Cell ss:Index=\"2\"><ss:Data ss:Type=\"Number\">1.50</ss:Data>"
         "</ss:Cell></ss:Row></ss:Table></ss:Worksheet></ss:Workbook>",
         {{"", "1.5"}}},
        {"other-namespaces.xls",
         Book(Worksheet("<o:Row>" + Text("不是一行") +
                        "</o:Row><Row><o:Cell><Data ss:Type=\"String\">不是单元格</Data>"
                        "</o:Cell><Cell o:Index=\"5\"><Data Type=\"Number\">007</Data></Cell><Cell><o:Data "
                        "ss:Type=\"String\">不是值</o:Data></Cell>" +
                        value("Number", "1") + "</Row>")),
         {{"007", "", "1"}}},
        {"values.xls",
         Book(Worksheet("<Row>" + value("Number", "1E+020") + value("Number", "0.30000000000000004") +
                        value("Number", "-12.50") + value("Number", "一") +
                        value("DateTime", "2024-03-06T00:00:00.000") + value("DateTime", "2024-03-06T14:05:09.250") +
                        value("DateTime", "昨天") + value("Boolean", "1") + value("Boolean", "0") +
                        value("Error", "#N/A") + value("String", " 前后有空格 ") + value("String", "") + "</Row>")),
         {{"100000000000000000000", "0.3", "-12.5", "一", "2024-03-06", "2024-03-06 14:05:09", "昨天", "TRUE", "FALSE",
           "#N/A", " 前后有空格 "}}},
        {"rich-and-note.xls",
         Book(Worksheet("<Row><Cell><ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\" ss:Type=\"String\"><B>加</B>"
                        "<Font html:Color=\"#FF0000\" xmlns:html=\"http://www.w3.org/TR/REC-html40\">粗</Font>的"
                        "</ss:Data><Comment ss:Author=\"客服\"><ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\">"
                        "批注</ss:Data></Comment></Cell><Cell><Comment><ss:Data>只有批注</ss:Data></Comment></Cell>" +
                        Text("尾") + "</Row>")),
         {{"加粗的", "", "尾"}}},
        {"gb2312.xls",
         qlk::gbk::FromUtf8("<?xml version=\"1.0\" encoding=\"GB2312\"?>" +
                            Book(Worksheet("<Row>" + Text("收货人") + "</Row>")).substr(21)),
         {{"收货人"}}},
        {"byte-order-mark.xls", "\xEF\xBB\xBF" + Book(Worksheet("<Row>" + Text("收货人") + "</Row>")), {{"收货人"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(GridOf(OpenSheet(Write(c.name, c.bytes))), c.rows) << c.name;
}

// An XML spreadsheet is told by its root element, whatever stands before it: a long comment or
// white space past the file's first kilobytes. An XHTML page that names the form's namespace is
// a web page, and its table is read.
TEST_F(XmlSpreadsheet, ToldByItsRootElement) {
    auto before = [](const std::string& prolog) {
        std::string book = Book(Worksheet("<Row>" + Text("收货人") + "</Row>"));
        return book.insert(book.find("<Workbook"), prolog);
    };
    const struct {
        const char* name;
        std::string bytes;
        Grid rows;
    } cases[] = {
        {"comment.xls", before("<!--" + std::string(5000, 'x') + "-->"), {{"收货人"}}},
        {"white-space.xls", before(std::string(5000, '\n')), {{"收货人"}}},
        {"undeclared.xls",
         std::string(5000, ' ') + Book(Worksheet("<Row>" + Text("收货人") + "</Row>")).substr(22),
         {{"收货人"}}},
        {"xhtml.xls",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><body><table><tr><td>订单号</td><td>收货人</td>"
         "</tr><tr><td>1001</td><td>张三</td></tr></table></body></html>",
         {{"订单号", "收货人"}, {"1001", "张三"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(GridOf(OpenSheet(Write(c.name, c.bytes))), c.rows) << c.name;
}

// Files that break the form are refused as damaged, XML of another kind as no spreadsheet, and
// cells past the sheet's bounds or a value past the one-cell bound, however many tags its text
// runs across, as too large.
TEST_F(XmlSpreadsheet, FilesRefusedByWhatTheyBreak) {
    qlk::sheet::SheetLimits small;
    small.textBytes = 1000;
    const std::string run = "<B>" + std::string(600, 'x') + "</B>";
    const struct {
        const char* name;
        std::string bytes;
        Kind kind;
        Limit limit = Limit::None;
    } cases[] = {
        {"no-worksheet.xls", Book(""), Kind::Damaged},
        {"row-zero.xls", Book(Worksheet("<Row ss:Index=\"0\">" + Text("x") + "</Row>")), Kind::Damaged},
        {"cell-negative.xls", Book(Worksheet("<Row><Cell ss:Index=\"-1\"/></Row>")), Kind::Damaged},
        {"merge-unreadable.xls", Book(Worksheet("<Row><Cell ss:MergeAcross=\"2x\"/></Row>")), Kind::Damaged},
        {"cut.xls", Book(Worksheet("<Row>" + Text("x"))).substr(0, 300), Kind::Damaged},
        // A NUL is no character of a cell, nor is a control character in a tag's name.
        {"nul-reference.xls", Book(Worksheet("<Row>" + Text("a&#0;b") + "</Row>")), Kind::Damaged},
        {"control-in-a-tag.xls", Book(Worksheet("<Row>" + Text("x") + "</Ro\x07w>")), Kind::Damaged},
        // A DTD, which is not read, hides the root behind it: no spreadsheet this reader can read.
        {"doctype.xls",
         "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY e \"x\">]>" +
             Book(Worksheet("<Row>" + Text("&e;") + "</Row>")).substr(22),
         Kind::Unknown},
        {"other-root.xls",
         "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:example:other\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><ss:Worksheet/></Workbook>",
         Kind::Unknown},
        {"far-row.xls", Book(Worksheet("<Row ss:Index=\"1048577\">" + Text("x") + "</Row>")), Kind::TooLarge,
         Limit::Rows},
        {"farther-row.xls", Book(Worksheet("<Row ss:Index=\"99999999999999999999999\">" + Text("x") + "</Row>")),
         Kind::TooLarge, Limit::Rows},
        {"far-column.xls",
         Book(Worksheet("<Row><Cell ss:Index=\"16385\"><Data ss:Type=\"String\">x</Data></Cell></Row>")),
         Kind::TooLarge, Limit::Columns},
        {"merged-past.xls", Book(Worksheet("<Row><Cell ss:MergeAcross=\"16384\"/>" + Text("x") + "</Row>")),
         Kind::TooLarge, Limit::Columns},
        {"long-value.xls", Book(Worksheet("<Row>" + Text(std::string(2000, 'x')) + "</Row>")), Kind::TooLarge,
         Limit::TextBytes},
        {"long-runs.xls",
         Book(Worksheet("<Row><Cell><ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\" ss:Type=\"String\">" + run +
                        run + "</ss:Data></Cell></Row>")),
         Kind::TooLarge, Limit::TextBytes},
    };
    for (const auto& c : cases) {
        try {
            OpenSheet(Write(c.name, c.bytes), small);
            ADD_FAILURE() << c.name << " was read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
            EXPECT_EQ(e.limit(), c.limit) << c.name << ": " << e.what();
        }
    }
}

}  // namespace
