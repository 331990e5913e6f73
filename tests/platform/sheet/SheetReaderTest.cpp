// The sheet reader: workbooks old and new and delimited text opened by their content, cells as
// text (numbers, dates, formulas' values, shared and inline strings), and the files it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sheet/SheetReader.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"
#include "support/XlsxParts.h"

namespace {

using qlk::sheet::OpenSheet;
using qlk::sheet::Sheet;
using qlk::sheet::SheetError;
using Kind = SheetError::Kind;

const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

class SheetReader : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_.File(name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    qlktest::ProgramFolder folder_{qlktest::ProgramFolder::Empty{}};
};

TEST_F(SheetReader, OldBinaryWorkbook) {
    // Made by fixtures/make_orders_xls.py.
    const Sheet sheet = OpenSheet((kFixtures / "orders.xls").string());
    EXPECT_EQ(sheet.Cell(1, 1), "店铺订单导出");
    EXPECT_EQ(sheet.Cell(2, 3), "收货地址");
    EXPECT_EQ(sheet.Cell(3, 1), "1234567890123456789");
    EXPECT_EQ(sheet.Cell(3, 4), "2");
    EXPECT_EQ(sheet.Cell(3, 5), "39.9");
    EXPECT_EQ(sheet.Cell(3, 6), "2024-01-05 10:20:30");
    EXPECT_EQ(sheet.Cell(3, 7), "2024-01-06");
    EXPECT_EQ(sheet.Cell(4, 5), "100");
    EXPECT_EQ(sheet.Cell(4, 6), "");
    EXPECT_EQ(sheet.Cell(9, 9), "");
}

TEST_F(SheetReader, XlsxCellsOfTheActiveSheet) {
    qlktest::XlsxWorkbook book;
    book.sharedStrings = {"<t>订单号</t>", "<r><t>收</t></r><r><rPr><b/></rPr><t>件人</t></r><rPh><t>しゅう</t></rPh>",
                          "<t>1234567890123456789</t>"};
    book.numberFormats = "<numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\\ h:mm\"/>";
    book.cellFormats = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/>";
    book.sheets = {
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>not this sheet</t></is></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>地址</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>123456789012345</v></c>"
        "<c r=\"C2\"><f>B2*2</f><v>246913578024690</v></c><c r=\"D2\" t=\"str\"><f>A1</f><v>公式</v></c>"
        "<c r=\"E2\" s=\"1\"><v>45296</v></c><c r=\"F2\" s=\"2\"><v>45296.5</v></c>"
        "<c r=\"G2\" t=\"b\"><v>1</v></c><c r=\"H2\" s=\"3\"><v>0.1</v></c><c r=\"I2\"><v>1E+20</v></c></row>"
        "<row r=\"4\"><c r=\"B4\"><v>7</v></c></row>"};
    book.activeTab = 1;
    const std::string path = folder_.File("book.xlsx").string();
    book.Write(path);
    const Sheet sheet = OpenSheet(path);
    const char* expected[][9] = {
        {"订单号", "收件人", "", "地址", "", "", "", "", ""},
        {"1234567890123456789", "123456789012345", "246913578024690", "公式", "2024-01-05", "2024-01-05 12:00:00",
         "TRUE", "0.1", "100000000000000000000"},
        {"", "", "", "", "", "", "", "", ""},
        {"", "7", "", "", "", "", "", "", ""},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(sheet.Cell(r + 1, c + 1), expected[r][c]) << "row " << r + 1 << " column " << c + 1;
}

TEST_F(SheetReader, DelimitedTextInItsEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bom.xls", "\xEF\xBB\xBF订单号,收件人\r\n1,\"张,三\"\r\n"},
        {"gbk.xlsx", qlk::gbk::FromUtf8("订单号,收件人\r\n1,\"张,三\"\r\n")},
        {"tabs.txt", "订单号\t收件人\n1\t张,三\n"},
    };
    for (const Case& c : cases) {
        const Sheet sheet = OpenSheet(Write(c.name, c.bytes));
        EXPECT_EQ(sheet.Cell(1, 2), "收件人") << c.name;
        EXPECT_EQ(sheet.Cell(2, 2), "张,三") << c.name;
    }
}

TEST_F(SheetReader, RefusedFiles) {
    qlktest::XlsxWorkbook book;
    book.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(5000, 'x') + "</t></is></c></row>"};
    book.Write(folder_.File("big.xlsx"));
    qlktest::XlsxWorkbook broken;
    broken.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>9</v></c></row>"};
    broken.Write(folder_.File("missing-string.xlsx"));
    qlk::sheet::SheetLimits small;
    small.partBytes = 4096;
    struct Case {
        std::string path;
        Kind kind;
        qlk::sheet::SheetLimits limits = {};
    } cases[] = {
        {Write("damaged.xlsx", std::string("PK\x03\x04", 4) + std::string(200, 'z')), Kind::Damaged},
        {folder_.File("big.xlsx").string(), Kind::TooLarge, small},
        {folder_.File("missing-string.xlsx").string(), Kind::Damaged},
        {Write("page.xls", "<!DOCTYPE html><html><body><table><tr><td>1</td></tr></table></body></html>"),
         Kind::Unknown},
        {Write("picture.xls", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)), Kind::Unknown},
        {Write("compound.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')),
         Kind::Damaged},
        {folder_.File("none.xlsx").string(), Kind::Unreadable},
    };
    for (const Case& c : cases) {
        try {
            OpenSheet(c.path, c.limits);
            ADD_FAILURE() << c.path << " was read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
        }
    }
}

TEST(SheetText, NumbersAndDates) {
    using qlk::sheet::DateText;
    using qlk::sheet::NumberText;
    EXPECT_EQ(NumberText(2), "2");
    EXPECT_EQ(NumberText(-15), "-15");
    EXPECT_EQ(NumberText(123456789012345), "123456789012345");
    EXPECT_EQ(NumberText(39.9), "39.9");
    EXPECT_EQ(NumberText(0.000001), "0.000001");
    EXPECT_EQ(NumberText(1e15), "1000000000000000");
    EXPECT_EQ(NumberText(1e300).find('e') != std::string::npos, true);
    EXPECT_EQ(DateText(45296), "2024-01-05");
    EXPECT_EQ(DateText(45296.75), "2024-01-05 18:00:00");
    EXPECT_EQ(DateText(43834, true), "2024-01-05");
    EXPECT_EQ(DateText(45296.999999), "2024-01-06");
}

}  // namespace
