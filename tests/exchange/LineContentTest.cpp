// What a line's cell adds to the content it is known by in any file: its text without blanks of
// any kind and in half-width forms, a phone's digits alone, and a plain number by its value.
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
        // Full-width letters, digits and signs count as their ASCII forms; China's calling code
        // is no part of a phone.
        {"", "１３８０００００００１", true, "13800000001"},
        {"", "+86 138-0000-0001", true, "13800000001"},
        {"", "（＋８６）１３８０００００００１", true, "13800000001"},
        {"", "１", false, "1"},
        {"", "１．０", false, "1"},
        {"", "文三路１号Ａ座", false, "文三路1号A座"},
        {"", "\xEF\xBF\xBD\xEF\xBC", false, "\xEF\xBF\xBD\xEF\xBC"},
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

// A line's key is stored with its order: a file read again, by this program or an earlier one,
// gives its lines the same keys, and a line met again in the file is the next of its like.
TEST(LineContent, LinesOfOneContentAreCountedInFileOrder) {
    auto line = [](int i) {
        qlk::exchange::LineContent content;
        content.name = "收件人" + std::to_string(i);
        content.phones = "138" + std::to_string(10000000 + i);
        content.goods = "商品";
        return content;
    };
    qlk::exchange::ContentKeys keys;
    const std::uint64_t first = keys.Next(line(1)), other = keys.Next(line(2)), again = keys.Next(line(1));
    EXPECT_EQ(first, 0xab6d06890b8a10f3u) << std::hex << first;
    EXPECT_EQ(other, 0xbd08c5f0578f0d52u) << std::hex << other;
    EXPECT_EQ(again, 0x8c723f80009ac6d2u) << std::hex << again;
    // Many contents, each met three times, the second and third far from the first.
    constexpr int kLines = 100000;
    qlk::exchange::ContentKeys many, alone;
    std::vector<std::uint64_t> firsts;
    for (int i = 0; i < kLines; ++i) firsts.push_back(many.Next(line(i)));
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kLines; i += 997) {
            qlk::exchange::ContentKeys fresh;
            fresh.Next(line(i));
            if (round == 1) fresh.Next(line(i));
            ASSERT_EQ(many.Next(line(i)), fresh.Next(line(i))) << i;
        }
    for (int i = 0; i < kLines; i += 997) ASSERT_EQ(firsts[i], alone.Next(line(i))) << i;
}

}  // namespace
