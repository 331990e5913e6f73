// What a line's cell adds to the content it is known by in any file: its text without blanks of
// any kind, a phone's digits alone, and a plain number by its value.
#include "exchange/domain/LineContent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LineContent, ACellCountsWithoutBlanksAndANumberByItsValue) {
    const struct {
        const char* before;  // what the field held already
        std::string cell;
        bool phone;
        const char* field;
    } cases[] = {
        {"", "  幸福路 1号\t", false, "幸福路1号"},
        {"", "\xE3\x80\x80王\xE3\x80\x80五\xE3\x80\x80", false, "王五"},
        {"", "a\r\nb\vc\fd", false, "abcd"},
        // Not an ideographic space: kept whole.
        {"", "\xE3\x80\x81,\xE3\x80", false, "\xE3\x80\x81,\xE3\x80"},
        {"", "138-0000 0001 转123", true, "13800000001123"},
        {"", "", true, ""},
        {"", " 006 ", false, "6"},
        {"", "6.50", false, "6.5"},
        {"", "-0.0", false, "0"},
        {"", "-007.10", false, "-7.1"},
        {"", "1.", false, "1."},
        {"", "1e3", false, "1e3"},
        // Only the cell's part is read as a number.
        {"商品", "007", false, "商品7"},
        {"13800000001", " 0571-8888 6666", true,
         "1380000000105718888666"
         "6"},
    };
    for (const auto& c : cases) {
        std::string field = c.before;
        qlk::exchange::AddContentCell(field, c.cell, c.phone);
        EXPECT_EQ(field, c.field) << c.cell;
    }
}

}  // namespace
