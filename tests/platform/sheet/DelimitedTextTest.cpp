// Records and fields of delimited text: line ends of every kind, quoted fields with delimiters,
// line breaks and doubled quotes, unquoted text cut exactly at its commas, stray quotes that would
// swallow records by changing their width, and fields past their bound.
#include <gtest/gtest.h>

#include "platform/sheet/DelimitedText.h"

namespace {

using qlk::sheet::DelimitedRecord;
using qlk::sheet::ReadDelimited;
using Records = std::vector<DelimitedRecord>;

struct Case {
    const char* name;
    const char* text;
    Records records;
    char delimiter = ',';
};

TEST(DelimitedText, RecordsAndFields) {
    const Case cases[] = {
        {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"LF only, no final break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"CR only", "a\rb\r", {{"a"}, {"b"}}},
        {"empty line between", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"trailing comma at the end", "a,b,", {{"a", "b", ""}}},
        {"empty fields", ",,x\n", {{"", "", "x"}}},
        {"quoted comma", "\"a,b\",x\n", {{"a,b", "x"}}},
        {"quoted line break and doubled quotes",
         "n,\"say \"\"hi\"\"\r\nthen\"\r\nm\r\n",
         {{"n", "say \"hi\"\r\nthen"}, {"m"}}},
        {"a cell of ten lines before a delimiter",
         "\"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\",x\ny",
         {{"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", "x"}, {"y"}}},
        {"a cell of eleven lines",
         "a,b\n\"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\",x\n",
         {{"a", "b"}, {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11", "x"}}},
        {"an address over three lines, a comma on the middle one",
         "姓名,地址\n张三,\"北京市\n朝阳区,建国路\n1号\"\n",
         {{"姓名", "地址"}, {"张三", "北京市\n朝阳区,建国路\n1号"}}},
        {"a cell over lines after records whose last field is empty",
         "a,b,\n1,2,\n3,\"x\ny\",\n",
         {{"a", "b", ""}, {"1", "2", ""}, {"3", "x\ny", ""}}},
        {"a header over lines as wide as the records", "a,\"b\nc\"\n1,2\n", {{"a", "b\nc"}, {"1", "2"}}},
        {"a cell over lines at the end of the text", "a,\"b\rc\"", {{"a", "b\rc"}}},
        {"a cell over lines below a header", "a,b\n1,\"x\ny\"\n", {{"a", "b"}, {"1", "x\ny"}}},
        {"a cell holding a line of fewer fields than a record",
         "a,b,c\n1,\"x\ny,z\nw\",2\n",
         {{"a", "b", "c"}, {"1", "x\ny,z\nw", "2"}}},
        {"a cell over lines after a title line", "title\na,b\n1,\"x\ny\"\n", {{"title"}, {"a", "b"}, {"1", "x\ny"}}},
        {"quote inside an unquoted field", "a\"b,c\n", {{"a\"b", "c"}}},
        {"text after a closing quote", "\"a\"b,c\n", {{"ab", "c"}}},
        {"unclosed quote is a character", "\"a,b\nc,d\n", {{"\"a", "b"}, {"c", "d"}}},
        {"unclosed after doubled quotes", "x,\"a\"\"b,c\nd\n", {{"x", "\"a\"\"b", "c"}, {"d"}}},
        {"a lone quote at the end", "a\n\"", {{"a"}, {"\""}}},
        {"tab-separated", "a\tb,c\r\n", {{"a", "b,c"}}, '\t'},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDelimited(c.text, c.delimiter), c.records) << c.name;
}

// A quote whose closing quote some lines on makes its record of another width than the file's
// (its header's, or its first record's), or closes no cell, stops the reading at the line its
// record opened on, whatever the distance to the later quote.
TEST(DelimitedText, AStrayQuoteBeforeALaterQuoteNamesItsLine) {
    std::string swallowing = "收件人,备注\r\n张三,\"加急\r\n";
    for (int n = 1; n <= 30; ++n) swallowing += "买家" + std::to_string(n) + ",备注\r\n";
    swallowing += "王五,显示器27\",x\r\n";
    const struct {
        const char* what;
        std::string text;
        std::size_t line;
    } cases[] = {
        {"a later quote before a comma, 30 lines on", swallowing, 2},
        {"a closing quote before other text", "a\rb\r\nc,\"d\ne\"f,g\n", 3},
        {"the next field's opening quote", "a,\"b\nc,\"d\",e\n", 1},
        {"a later quote five records on, fields after it", "a,b\r\n1,\"x\r\n2,y\r\n3,y\r\n4,y\r\n5,y\r\n6,z\",w\r\n",
         2},
        {"a pair every other line", "单号,备注,品名\n1,\"急件,书\n2,无,显示器27\"\n3,\"急件,书\n4,无,显示器27\"\n", 2},
        {"a header wider than its records", "a,b,c,d\n1,2,3\n4,\"x,5\n6,7,8\"\n", 3},
        {"a record ending in a comma the header lacks", "a,b\r\n1,\"x\r\ny\",\r\n", 2},
        {"a quote in the header, closed in a later column", "a,\"b,c\n1,2,3\n4\",5,6\n7,8,9\n", 1},
        {"a quote in the first record of a file without header", "1,2,\"x\n3,4\",5\n6,7,8\n", 1},
        {"records over lines of two widths, no line giving one", "\"a\nb\",c\n\"d\ne\"\n", 3},
        {"a later quote in a later column, records between", "a,b,c\n1,\"x\n2,y,z\n3,y,\"\n", 2},
        {"a record on the next line, fields after the quote", "a,b,c\n0,0,0\n1,\"x,y\n2,z\",w,v\n", 3},
    };
    for (const auto& c : cases) {
        try {
            ReadDelimited(c.text);
            ADD_FAILURE() << c.what << ": read";
        } catch (const qlk::sheet::UnpairedQuoteError& e) {
            EXPECT_EQ(e.line(), c.line) << c.what;
        }
    }
}

TEST(DelimitedText, AFieldPastItsBoundIsRefusedBeforeItIsHeld) {
    const struct {
        const char* text;
        bool refused;
    } cases[] = {
        {"12345678,x\n", false},
        {"123456789,x\n", true},
        {"\"12345678\"\n", false},
        {"\"1234\"\"5678\"\n", true},
        {"a,b,c,12345,6789\n", true},   // the fields a record is cut past go into its
                                        // last one
        {"\"1\n2\n3\n4\n5\"\n", true},  // a cell over lines names the bound, not a quote
    };
    for (const auto& c : cases) {
        qlk::sheet::DelimitedReader reader(c.text, ',', 4, 8);
        try {
            for (DelimitedRecord record; reader.Next(record);) {
            }
            EXPECT_FALSE(c.refused) << c.text;
        } catch (const qlk::sheet::SheetError& e) {
            EXPECT_TRUE(c.refused) << c.text;
            EXPECT_EQ(e.limit(), qlk::sheet::SheetError::Limit::TextBytes) << c.text;
            EXPECT_EQ(e.bound(), 8u) << c.text;
        }
    }
}

TEST(DelimitedText, ARecordPastTheFieldLimitKeepsItsRestInTheLastField) {
    const struct {
        const char* text;
        Records records;
        std::vector<bool> cut;
    } cases[] = {
        {"a,b,c\nd,e,f,g\nh\n", {{"a", "b", "c"}, {"d", "e", "f,g"}, {"h"}}, {false, true, false}},
        {",,,,\n", {{"", "", ",,"}}, {true}},
        {"a,\"b,c\",d,\"e\"\n", {{"a", "b,c", "d,e"}}, {true}},
    };
    for (const auto& c : cases) {
        qlk::sheet::DelimitedReader reader(c.text, ',', 3);
        Records records;
        std::vector<bool> cut;
        for (DelimitedRecord record; reader.Next(record); cut.push_back(reader.Cut())) records.push_back(record);
        EXPECT_EQ(records, c.records) << c.text;
        EXPECT_EQ(cut, c.cut) << c.text;
    }
}

}  // namespace
