#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

namespace {

using namespace qlk;

TEST(Gbk, ConvertsBothWaysAndMarksWhatItCannotHold) {
    EXPECT_EQ(gbk::FromUtf8("中文abc"),
              "\xD6\xD0\xCE\xC4"
              "abc");
    EXPECT_EQ(gbk::ToUtf8("\xD6\xD0\xCE\xC4"
                          "abc"),
              "中文abc");
    EXPECT_EQ(gbk::FromUtf8("张😀三"), "\xD5\xC5?\xC8\xFD");
    EXPECT_EQ(gbk::ToUtf8("a\xD6"), "a?");  // a lead byte cut off at the end
    EXPECT_EQ(gbk::FromUtf8("a\xFF"
                            "b"),
              "a?b");
}

TEST(Gbk, ABadByteIsOneCharacterAndWhatFollowsIsReadOnItsOwn) {
    const struct {
        const char* gbk;
        const char* utf8;
    } cases[] = {
        {"Caf\xE9,123,x", "Caf?,123,x"},                  // a lead byte before a comma
        {"\xD5\xC5\xE9\n\xC8\xFD", "张?\n三"},            // before a line feed
        {"a\xE9\"b", "a?\"b"},                            // before a quote
        {"\xFF\xD6\xD0", "?中"},                          // a byte that starts nothing
        {"\x81\x30\x81\x30\x94\x39\xFC\x36", "\u0080😀"},  // GB18030's four-byte sequences
    };
    for (const auto& c : cases) EXPECT_EQ(gbk::ToUtf8(c.gbk), c.utf8) << c.gbk;
}

TEST(Gbk, EveryCharacterWrittenAsGbkReadsBackTheSame) {
    for (const char* text : {"€5", "中文€", "a€b"}) EXPECT_EQ(gbk::ToUtf8(gbk::FromUtf8(text)), text) << text;
    EXPECT_EQ(gbk::FromUtf8("€"), "\x80");
}

// Long texts go through the converter in pieces; no character is cut where one piece ends.
TEST(Gbk, LongTextsConvertWholeWhereverTheirCharactersStand) {
    for (const std::string lead : {"", "a", "ab", "abc"}) {
        std::string utf8 = lead, gbk = lead, gb18030 = lead, read = lead;
        for (int i = 0; i < 100; ++i) {
            utf8 += "中文😀";
            gbk += "\xD6\xD0\xCE\xC4?";
            gb18030 += "\xD6\xD0\xCE\xC4\x81\x30\x81\x30";
            read += "中文\u0080";
        }
        EXPECT_EQ(gbk::FromUtf8(utf8), gbk) << lead.size();
        EXPECT_EQ(gbk::ToUtf8(gb18030), read) << lead.size();
    }
}

TEST(Gbk, Utf8Validity) {
    EXPECT_TRUE(gbk::IsValidUtf8("中文 abc 😀"));
    for (const char* bad : {"\xD6\xD0", "\xC0\x80", "\xE4\xB8", "\xED\xA0\x80"}) EXPECT_FALSE(gbk::IsValidUtf8(bad));
}

TEST(Gbk, CutNeverSplitsACharacter) {
    const struct {
        const char* text;
        std::size_t bytes;
        const char* kept;
    } cases[] = {
        {"中文abc", 3, "中"}, {"中文abc", 4, "中文"}, {"中文abc", 5, "中文a"},
        {"中文abc", 1, ""},   {"ab中", 3, "ab"},      {"abc", 10, "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::CutToBytes(c.text, c.bytes), c.kept) << c.text << " " << c.bytes;
    EXPECT_EQ(text::ByteLength("中文abc"), 7u);
}

TEST(Gbk, AlignedSearchSkipsMatchesInsideACharacter) {
    // 中 is D6 D0 and 蛆 is C7 D6; "\xD0\xC7" straddles the two characters.
    const std::string text = gbk::FromUtf8("中蛆");
    EXPECT_EQ(gbk::FindBytes(text, "\xD0\xC7"), 2);
    EXPECT_EQ(gbk::Find(text, "\xD0\xC7"), 0);
    EXPECT_EQ(text::BytePos("收件人张三", "张"), 7);
    EXPECT_EQ(text::BytePos("ab张三张", "张"), 3);
    EXPECT_EQ(gbk::Find(gbk::FromUtf8("张三张"), gbk::FromUtf8("张"), 2), 5);
    EXPECT_EQ(text::BytePos("abc", ""), 0);
}

TEST(Gbk, SubAndReplaceWorkOnBytes) {
    EXPECT_EQ(text::SubBytes("西湖区三墩镇", 7, 4), "三墩");
    EXPECT_EQ(text::SubBytes("abc", 0, 2), "ab");
    EXPECT_EQ(text::SubBytes("abc", 4, 2), "");
    const std::string g = gbk::FromUtf8("a-中-b");
    EXPECT_EQ(gbk::ToUtf8(gbk::ReplaceFirst(g, "-", "")), "a中-b");
    EXPECT_EQ(gbk::ToUtf8(gbk::ReplaceAll(g, "-", "+")), "a+中+b");
    EXPECT_EQ(gbk::ReplaceAll(g, "", "+"), g);
}

}  // namespace
