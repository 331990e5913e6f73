// Records and fields of delimited text as spreadsheet programs read them: line ends of every kind,
// quoted cells with delimiters, line breaks and quotes, quotes that open no cell, the cells over
// lines that may be a stray quote's named, fields past their bound, and the text read in pieces of
// any size as it reads whole.
#include <gtest/gtest.h>

#include <random>

#include "platform/sheet/DelimitedText.h"

namespace {

using qlk::sheet::DelimitedReader;
using qlk::sheet::DelimitedRecord;
using qlk::sheet::ReadDelimited;
using Records = std::vector<DelimitedRecord>;

TEST(DelimitedText, RecordsAndFields) {
    const struct {
        const char* name;
        const char* text;
        Records records;
        char delimiter = ',';
    } cases[] = {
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
        {"a quote before another character is one inside a cell", "\"say \"hi\" now\",x\n", {{"say \"hi\" now", "x"}}},
        {"a cell of eleven lines",
         "a,b\n\"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\",x\n",
         {{"a", "b"}, {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11", "x"}}},
        {"a cell over lines at the end of the text", "a,\"b\rc\"", {{"a", "b\rc"}}},
        {"an empty cell and one of a quote", "\"\",\"\"\"\"\n", {{"", "\""}}},
        {"quote inside an unquoted field", "a\"b,c\n", {{"a\"b", "c"}}},
        {"a quote that no quote closes", "\"a\"b,c\n", {{"\"a\"b", "c"}}},
        {"unclosed quote is a character", "\"a,b\nc,d\n", {{"\"a", "b"}, {"c", "d"}}},
        {"unclosed after doubled quotes", "x,\"a\"\"b,c\nd\n", {{"x", "\"a\"\"b", "c"}, {"d"}}},
        {"unclosed quotes on every line", "\"a,b\n\"c,d\n\"\"\"e\n", {{"\"a", "b"}, {"\"c", "d"}, {"\"\"\"e"}}},
        {"an unclosed quote before a closed one", "\"a\n\"\",b\n", {{"\"a"}, {"", "b"}}},
        {"a lone quote at the end", "a\n\"", {{"a"}, {"\""}}},
        {"tab-separated", "a\tb,c\r\n", {{"a", "b,c"}}, '\t'},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDelimited(c.text, {.delimiter = c.delimiter}), c.records) << c.name;
}

// Without quoting (the fixed order layouts) a quote is an ordinary character, and a full-width
// comma may separate fields as a comma does.
TEST(DelimitedText, UnquotedTextIsCutAtEveryDelimiter) {
    const DelimitedReader::Options unquoted{.quoted = false, .fullWidthComma = true};
    EXPECT_EQ(ReadDelimited("a，b,\"c\nd\"，\xEF\xBC,\"\n", unquoted),
              (Records{{"a", "b", "\"c"}, {"d\"", "\xEF\xBC", "\""}}));
    EXPECT_EQ(ReadDelimited("a，b\n", {.quoted = false}), (Records{{"a，b"}}));
}

// A quoted cell that runs over a line break onto a line holding the delimiter may be a stray
// quote's, closed some lines on: the first is named by its place and lines, and all counted. A
// cell over lines without a delimiter on them is a cell as written.
TEST(DelimitedText, CellsOverLinesOntoLinesWithTheDelimiterAreNamed) {
    std::string farAway = "收件人,备注\r\n张三,\"急件\r\n";
    for (int n = 1; n <= 30; ++n) farAway += "买家" + std::to_string(n) + ",备注\r\n";
    farAway += "王五,送货上门\",x\r\n";
    const struct {
        const char* what;
        std::string text;
        std::size_t count;
        DelimitedReader::CellOverLines first;
    } cases[] = {
        {"a remark closed 30 orders on", farAway, 1, {1, 1, 2, 33}},
        {"a pair every other line",
         "单号,备注,品名\n1,\"急件,书\n2,无,显示器27\"\n3,\"急件,书\n4,无,显示器27\"\n",
         2,
         {1, 1, 2, 3}},
        {"a header over lines", "a,\"b,c\n1,2,3\n4\",5,6\n", 1, {0, 1, 1, 3}},
        {"an address with a comma on its second line",
         "姓名,地址\n张三,\"北京市\n朝阳区,建国路\n1号\"\n",
         1,
         {1, 1, 2, 4}},
        {"cells over lines without a delimiter on them", "a,b\n1,\"x\ny\"\n\"p\r\nq\r\n\",2\n", 0, {}},
        {"a delimiter before the line break only", "a,\"b,c\nd\"\n", 0, {}},
    };
    for (const auto& c : cases) {
        qlk::sheet::WholeText text(c.text);
        DelimitedReader reader(text, {});
        for (DelimitedRecord record; reader.Next(record);) {
        }
        EXPECT_EQ(reader.CellsOverLines(), c.count) << c.what;
        if (c.count == 0) continue;
        ASSERT_TRUE(reader.FirstCellOverLines()) << c.what;
        const auto& first = *reader.FirstCellOverLines();
        EXPECT_EQ(std::vector<std::size_t>({first.record, first.field, first.firstLine, first.lastLine}),
                  std::vector<std::size_t>({c.first.record, c.first.field, c.first.firstLine, c.first.lastLine}))
            << c.what;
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
        {"a,b,c,12345,6789\n", true},  // the fields a record is cut past go into its last one
        {"\"1\n2\n3\n4\n5\"\n", true},
        // A cell that would pass its bound but that no quote closes: its quote is a character.
        {"\"1234\n5678,9\n", false},
    };
    for (const auto& c : cases) {
        qlk::sheet::WholeText text(c.text);
        DelimitedReader reader(text, {.maxFields = 4, .maxFieldBytes = 8});
        try {
            Records records;
            for (DelimitedRecord record; reader.Next(record);) records.push_back(record);
            EXPECT_FALSE(c.refused) << c.text;
            if (std::string_view(c.text).starts_with("\"1234\n")) {
                EXPECT_EQ(records, (Records{{"\"1234"}, {"5678", "9"}}));
            }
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
        qlk::sheet::WholeText text(c.text);
        DelimitedReader reader(text, {.maxFields = 3});
        Records records;
        std::vector<bool> cut;
        for (DelimitedRecord record; reader.Next(record); cut.push_back(reader.Cut())) records.push_back(record);
        EXPECT_EQ(records, c.records) << c.text;
        EXPECT_EQ(cut, c.cut) << c.text;
    }
}

// The rule read the plain way, the whole text at hand: at a field's opening quote, the cell runs to
// the first quote (not one of a pair) before a delimiter, a line break or the end; none, and the
// quote is a character.
Records ReadByTheRule(std::string_view text) {
    Records records;
    std::size_t at = 0;
    auto ends = [&](std::size_t i) { return i == text.size() || text[i] == ',' || text[i] == '\r' || text[i] == '\n'; };
    while (at < text.size()) {
        DelimitedRecord record;
        while (true) {
            std::string field;
            if (text[at] == '"') {
                std::string cell;
                std::size_t i = at + 1;
                for (; i < text.size(); ++i) {
                    if (text[i] != '"') {
                        cell += text[i];
                    } else if (ends(i + 1)) {
                        break;
                    } else {
                        cell += '"';
                        if (text[i + 1] == '"') ++i;
                    }
                }
                if (i < text.size()) {
                    field = cell;
                    at = i + 1;
                }
            }
            while (!ends(at)) field += text[at++];
            record.push_back(field);
            if (at == text.size()) break;
            if (text[at] == ',') {
                if (++at == text.size()) {
                    record.emplace_back();
                    break;
                }
                continue;
            }
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            break;
        }
        records.push_back(record);
    }
    return records;
}

TEST(DelimitedText, PiecesOfAnySizeReadAsTheRuleReadsTheWhole) {
    std::mt19937 random(20261217);
    const std::string alphabet[] = {"a", ",", "\"", "\"", "\n", "\r", "\r\n", "张"};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 16);
        for (int i = 0; i < length; ++i) text += alphabet[random() % std::size(alphabet)];
        const Records expected = ReadByTheRule(text);
        for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{1000}}) {
            qlk::sheet::WholeText pieces(text, size);
            DelimitedReader reader(pieces, {});
            Records records;
            for (DelimitedRecord record; reader.Next(record);) records.push_back(record);
            ASSERT_EQ(records, expected) << "pieces of " << size << ": " << text;
        }
        // Past its bound a cell that no quote closes is read again from its quote.
        qlk::sheet::WholeText pieces(text, 3);
        DelimitedReader bounded(pieces, {.maxFieldBytes = 4});
        try {
            Records records;
            for (DelimitedRecord record; bounded.Next(record);) records.push_back(record);
            ASSERT_EQ(records, expected) << "bounded: " << text;
        } catch (const qlk::sheet::SheetError&) {
            bool longField = false;
            for (const auto& record : expected)
                for (const auto& field : record) longField = longField || field.size() > 4;
            ASSERT_TRUE(longField) << "refused: " << text;
        }
    }
}

}  // namespace
