// Records and fields of delimited text: line ends of every kind, quoted fields with delimiters,
// line breaks and doubled quotes, and unquoted text cut exactly at its commas.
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
