#include "platform/text/SysUtils.h"

#include <gtest/gtest.h>

namespace {

// Handlers set these before they work with dates; tests start from the same state.
class DateFormats : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = FormatSettings;
        FormatSettings.DateSeparator = '-';
        FormatSettings.ShortDateFormat = "yyyy-MM-dd";
        FormatSettings.TimeSeparator = ':';
        FormatSettings.LongTimeFormat = "HH:mm:ss";
    }
    void TearDown() override { FormatSettings = saved_; }
    TFormatSettings saved_;
};

TEST_F(DateFormats, DaysCountFrom1899_12_30) {
    EXPECT_EQ(EncodeDate(1899, 12, 30).Val, 0.0);
    EXPECT_EQ(EncodeDate(1970, 1, 1).Val, UnixDateDelta);
    EXPECT_EQ(EncodeDate(2000, 3, 1).Val, 36586.0);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    int y, m, d;
    DecodeDate(TDateTime(36585.75), y, m, d);
    EXPECT_EQ(std::tie(y, m, d), std::make_tuple(2000, 2, 29));
}

TEST_F(DateFormats, FormatDateTimeLetters) {
    const TDateTime dt = EncodeDate(2024, 3, 7) + EncodeTime(9, 5, 4, 30).Val;
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2024-03-07 09:05:04"},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-07 09:05:04"},
        {"d", "7"},
        {"yy/m/d h:n:s", "24-3-7 9:5:4"},
        {"hh:mm:ss.zzz", "09:05:04.030"},
        {"'at' hh\"h\"", "at 09h"},
        {"h am/pm", "9 AM"},
        {"c", "2024-03-07 09:05:04"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, dt), c.expected) << c.format;
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 7)), "2024-03-07");
}

TEST_F(DateFormats, StrToDateTimeFollowsTheSettings) {
    EXPECT_EQ(StrToDateTime("2024-03-07 09:05:59"), EncodeDate(2024, 3, 7) + EncodeTime(9, 5, 59, 0).Val);
    EXPECT_EQ(StrToDateTime(" 2024-3-7 "), EncodeDate(2024, 3, 7));
    EXPECT_EQ(StrToDateTime("9:05"), EncodeTime(9, 5, 0, 0));
    for (const char* bad : {"", "2024/03/07", "2024-02-30", "2024-03-07 25:00:00", "2024-03-07x", "abc"})
        EXPECT_THROW(StrToDateTime(bad), EConvertError) << bad;

    FormatSettings.DateSeparator = '/';
    FormatSettings.ShortDateFormat = "dd/MM/yyyy";
    EXPECT_EQ(StrToDateTime("07/03/2024"), EncodeDate(2024, 3, 7));
}

TEST_F(DateFormats, StorageFormRoundTripsAndKeepsTheZeroDate) {
    EXPECT_EQ(DateTimeToText(TDateTime(0)), "1899-12-30 00:00:00");
    const TDateTime dt = EncodeDate(2023, 12, 31) + EncodeTime(23, 59, 59, 0).Val;
    EXPECT_EQ(DateTimeToText(dt), "2023-12-31 23:59:59");
    EXPECT_EQ(TextToDateTime("2023-12-31 23:59:59"), dt);
    EXPECT_THROW(TextToDateTime("2023-12-31T23:59"), EConvertError);
}

TEST(DateArithmetic, MinutesAreWholeTruncatedAndNeverNegative) {
    const TDateTime start = EncodeDate(2024, 1, 1);
    EXPECT_EQ(IncMinute(start, 90), start + 90.0 / 1440);
    EXPECT_EQ(DateTimeToText(IncMinute(start, -10)), "2023-12-31 23:50:00");
    EXPECT_EQ(MinutesBetween(start, IncSecond(start, 119)), 1);
    EXPECT_EQ(MinutesBetween(IncMinute(start, 5), start), 5);
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);
}

TEST(NumberText, FloatToStrUsesFifteenSignificantDigits) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {1.5, "1.5"},
        {2.0, "2"},
        {-0.25, "-0.25"},
        {0.1 + 0.2, "0.3"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-0.0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
    EXPECT_EQ(FloatToStrF(2.005, ffFixed, 15, 2), "2.01");
    EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 15, 2), "1,234,567.89");
    EXPECT_EQ(FormatFloat("0.00", 3.14159), "3.14");
    EXPECT_EQ(FormatFloat("0.##", 2.5), "2.5");
    EXPECT_EQ(FormatFloat("#,##0.00", -1234.565), "-1,234.57");
    EXPECT_EQ(FloatToStrF(-0.004, ffFixed, 15, 2), "0.00");
    EXPECT_EQ(FloatToStrF(9.999, ffFixed, 15, 2), "10.00");
}

TEST(NumberText, ConversionsRaiseOnBadText) {
    EXPECT_EQ(StrToInt(" -42"), -42);
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_DOUBLE_EQ(StrToFloat(" 3.5 "), 3.5);
    for (const char* bad : {"", "12a", "4.0", "99999999999", "42 "}) EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    for (const char* bad : {"", "1,5", "abc", "1.2.3"}) EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
    int v = 7;
    EXPECT_FALSE(TryStrToInt("x", v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(TryStrToInt("+8", v));
    EXPECT_EQ(v, 8);
    try {
        StrToInt("x1");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
    }
}

TEST(ClassicText, TrimPosAndSubString) {
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(Trim("　中　"), "　中　");  // the full-width space is no blank
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("z", "abc"), 0);
    EXPECT_EQ(SubString("abcdef", 0, 2), "ab");
    EXPECT_EQ(SubString("abcdef", 5, 10), "ef");
    EXPECT_EQ(SubString("abcdef", 7, 1), "");
    EXPECT_EQ(StringReplace("a&b&c", "&", "＆", ReplaceFlags::First), "a＆b&c");
    EXPECT_EQ(StringReplace("a&b&c", "&", "＆"), "a＆b＆c");
}

TEST(ClassicText, AllDigitsAndTheLastCharacter) {
    EXPECT_TRUE(AllDigits("0123"));
    EXPECT_FALSE(AllDigits(""));
    EXPECT_FALSE(AllDigits("12 3"));
    EXPECT_FALSE(AllDigits("１２"));  // full-width digits are no number
    EXPECT_EQ(WithoutLastCharacter(""), "");
    EXPECT_EQ(WithoutLastCharacter("v1.27"), "v1.2");
    EXPECT_EQ(WithoutLastCharacter("朝阳区"), "朝阳");
    EXPECT_EQ(WithoutLastCharacter("店😀"), "店");
}

}  // namespace
