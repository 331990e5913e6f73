#pragma once
// Exceptions, date-times and number texts in the form vocabulary. No Qt here: data and net
// use this header too.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The silent exception: it ends a handler without a message.
class EAbort : public Exception {
public:
    using Exception::Exception;
};
[[noreturn]] void Abort();

inline bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Days since 1899-12-30; the fraction is the time of day.
struct TDateTime {
    double Val = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : Val(days) {}

    friend constexpr auto operator<=>(TDateTime, TDateTime) = default;
    friend constexpr TDateTime operator+(TDateTime d, double days) { return TDateTime(d.Val + days); }
    // A date plus a time of day.
    friend constexpr TDateTime operator+(TDateTime date, TDateTime time) { return TDateTime(date.Val + time.Val); }
    friend constexpr TDateTime operator-(TDateTime d, double days) { return TDateTime(d.Val - days); }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.Val - b.Val; }
    TDateTime& operator+=(double days) {
        Val += days;
        return *this;
    }
    TDateTime& operator-=(double days) {
        Val -= days;
        return *this;
    }
};

// Days between 1899-12-30 and 1970-01-01.
inline constexpr double UnixDateDelta = 25569.0;

struct TFormatSettings {
    char DateSeparator = '/';
    std::string ShortDateFormat = "yyyy/M/d";
    std::string LongDateFormat = "yyyy'年'M'月'd'日'";
    char TimeSeparator = ':';
    std::string LongTimeFormat = "H:mm:ss";
    std::string ShortTimeFormat = "H:mm";
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
};

// Process-wide, as handlers set it before they work with dates.
extern TFormatSettings FormatSettings;

TDateTime EncodeDate(int year, int month, int day);                // EConvertError when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // EConvertError when invalid
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday

TDateTime Now();
TDateTime Date();
TDateTime Time();

TDateTime IncMinute(TDateTime dt, std::int64_t minutes = 1);
TDateTime IncSecond(TDateTime dt, std::int64_t seconds = 1);
TDateTime IncDay(TDateTime dt, int days = 1);
std::int64_t MinutesBetween(TDateTime a, TDateTime b);  // whole minutes, never negative
std::int64_t SecondsBetween(TDateTime a, TDateTime b);
int DaysBetween(TDateTime a, TDateTime b);

TDateTime UnixToDateTime(std::int64_t seconds);
std::int64_t DateTimeToUnix(TDateTime dt);

// Format letters: y m d h n s z (m after h is minutes), c, am/pm, '/' and ':' as the separators
// of FormatSettings, quoted text verbatim. Letters are case-insensitive.
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);

// Reads date and time in the order and separators of FormatSettings.
TDateTime StrToDateTime(const std::string& text);
TDateTime StrToDate(const std::string& text);
TDateTime StrToTime(const std::string& text);
bool TryStrToDateTime(const std::string& text, TDateTime& out);

// The storage form "yyyy-MM-dd HH:mm:ss", independent of FormatSettings.
std::string DateTimeToText(TDateTime dt);
TDateTime TextToDateTime(const std::string& text);  // EConvertError when malformed

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

std::string FloatToStr(double value);  // 15 significant digits: 1.5 -> "1.5", 2.0 -> "2"
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FormatFloat(std::string_view format, double value);  // "0.00", "#,##0.00", "0.#"
double StrToFloat(const std::string& text);
double StrToFloatDef(const std::string& text, double fallback);
bool TryStrToFloat(const std::string& text, double& out);

std::string IntToStr(std::int64_t value);
std::string IntToHex(std::uint64_t value, int digits);
int StrToInt(const std::string& text);
std::int64_t StrToInt64(const std::string& text);
int StrToIntDef(const std::string& text, int fallback);
bool TryStrToInt(const std::string& text, int& out);
bool TryStrToInt64(const std::string& text, std::int64_t& out);

// Blanks here are every byte up to and including the space, as the classic functions have it.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);
// True for one or more of 0-9 and nothing else; "" is no number.
bool AllDigits(std::string_view s);
// The UTF-8 text without its last character (never half of one).
std::string WithoutLastCharacter(std::string_view s);

// 1-based byte positions; 0 when absent.
int Pos(std::string_view sub, std::string_view s);
// 1-based start; a start before 1 counts as 1; past the end or a count below 1 gives "".
std::string SubString(std::string_view s, int start, int count);

enum class ReplaceFlags { First, All };
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          ReplaceFlags flags = ReplaceFlags::All);
