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
        {"unclosed quote takes the rest", "\"a,b\nc", {{"a,b\nc"}}},
        {"tab-separated", "a\tb,c\r\n", {{"a", "b,c"}}, '\t'},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDelimited(c.text, c.delimiter), c.records) << c.name;
}

}  // namespace
