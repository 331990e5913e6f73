// How a text that is no UTF-8 is weighed as GBK, Big5 and Shift-JIS: each pair counted by its
// reading, a lead byte no trail follows counted rare and its next byte read alone, a pair cut by
// the pieces still one pair, and nothing past the sample.
#include "platform/text/DoubleByteReadings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/Gbk.h"
#include "support/Encoded.h"

namespace {

using qlk::text::DoubleByteReadings;
using Encoding = DoubleByteReadings::Encoding;
using namespace qlk;

std::string Counts(const DoubleByteReadings& readings) {
    std::string counts;
    for (const Encoding encoding : {Encoding::Gbk, Encoding::Big5, Encoding::ShiftJis}) {
        const DoubleByteReadings::Count count = readings.Of(encoding);
        counts += std::to_string(count.common) + "/" + std::to_string(count.rare) + " ";
    }
    return counts;
}

std::string CountsOf(std::string_view bytes) {
    DoubleByteReadings readings;
    readings.Add(bytes);
    return Counts(readings);
}

TEST(DoubleByteReadings, EachReadingCountsItsCommonAndRareCharacters) {
    const struct {
        const char* what;
        std::string bytes;
        const char* counts;  // common/rare of GBK, Big5 and Shift-JIS
    } cases[] = {
        // 王 CD F5, 俊 BF A1: two common GBK characters; Big5 reads a less frequent one and a frequent
        // one; Shift-JIS a lone byte, a pair of its rare area and a half-width kana.
        {"a GBK name", "\xCD\xF5\xBF\xA1", "2/0 1/0 0/3 "},
        {"ASCII weighs nothing", "Zhang San,13800000000\r\n", "0/0 0/0 0/0 "},
        {"a trail below A1 is a character of GBK's extension; 81 is Shift-JIS's punctuation",
         "\x81"
         "A",
         "0/0 0/1 0/0 "},
        {"a trail below A1 after A1 to A7: GBK's user-defined area", "\xA4\x40", "0/1 1/0 0/1 "},
        {"a lead byte before a comma: rare, and the comma read alone", "\xB0,\xB0\xA1", "1/1 1/1 0/3 "},
        {"a lead byte at the text's end waits", "\xB0", "0/0 0/0 0/1 "},
        {"Shift-JIS kana, GBK's extension", qlktest::Encoded("さとう", "CP932"), "0/0 0/3 3/0 "},
        // Kana, the long vowel mark, Greek and Cyrillic are GBK's as Han is.
        {"GBK kana", gbk::FromUtf8("ポケモンカード"), "7/0 7/0 0/10 "},
        {"GBK Cyrillic and Greek", gbk::FromUtf8("ИванΩ"), "5/0 5/0 0/10 "},
    };
    for (const auto& c : cases) EXPECT_EQ(CountsOf(c.bytes), c.counts) << c.what;
}

// GBK unless another reading holds enough common characters and clearly more of them; where one
// reads likelier without that, it is named beside GBK.
TEST(DoubleByteReadings, AnotherReadingIsTakenOnlyWhereItIsClearlyLikelier) {
    const struct {
        const char* what;
        std::string bytes;
        DoubleByteReadings::Verdict verdict;
    } cases[] = {
        {"a GBK name", gbk::FromUtf8("王俊"), {}},
        {"a Big5 name: too little to tell", qlktest::Encoded("王俊", "BIG5"), {Encoding::Gbk, Encoding::Big5}},
        {"a Shift-JIS name", qlktest::Encoded("佐藤さくら", "CP932"), {Encoding::Gbk, Encoding::ShiftJis}},
        {"a Big5 address", qlktest::Encoded("林志明,台北市信義區信義路五段7號3樓", "BIG5"), {Encoding::Big5, {}}},
        {"a Shift-JIS address",
         qlktest::Encoded("佐藤太郎,東京都新宿区西新宿2丁目8番1号", "CP932"),
         {Encoding::ShiftJis, {}}},
        {"GBK of goods named in kana",
         gbk::FromUtf8("张伟,杭州市西湖区,ポケモンカード卡牌\r\n李娜,サンリオクロミ抱枕"),
         {}},
    };
    for (const auto& c : cases) {
        DoubleByteReadings readings;
        readings.Add(c.bytes);
        EXPECT_EQ(readings.Judge(), c.verdict) << c.what << ": " << Counts(readings);
    }
}

TEST(DoubleByteReadings, PiecesAreWeighedAsTheWhole) {
    const std::string text = qlktest::Encoded("收件人,王俊\r\n", "GBK") + qlktest::Encoded("台北市信義路,", "BIG5") +
                             qlktest::Encoded("東京都新宿区\r\n", "CP932") +
                             "\x81"
                             "A\xB0,\xFE";
    const std::string whole = CountsOf(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        for (std::size_t second = cut; second <= text.size(); ++second) {
            DoubleByteReadings readings;
            readings.Add(std::string_view(text).substr(0, cut));
            readings.Add(std::string_view(text).substr(cut, second - cut));
            readings.Add(std::string_view(text).substr(second));
            ASSERT_EQ(Counts(readings), whole) << "cut at " << cut << " and " << second;
        }
}

TEST(DoubleByteReadings, BytesPastTheSampleAreNotWeighed) {
    DoubleByteReadings readings;
    readings.Add(std::string(DoubleByteReadings::kSampleBytes - 1, 'a') + "\xCD\xF5");
    readings.Add("\xBF\xA1");
    // The pair cut by the sample's end is no character of GBK or Big5; Shift-JIS reads its lead
    // byte alone.
    EXPECT_EQ(Counts(readings), "0/0 0/0 0/1 ");
}

}  // namespace
