#include "platform/text/SysUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

TFormatSettings FormatSettings;

void Abort() { throw EAbort("Operation aborted"); }

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Proleptic Gregorian day count relative to 1970-01-01.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

const std::int64_t kEpochOffset = -DaysFromCivil(1899, 12, 30);  // days 1899-12-30 .. 1970-01-01

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// The date part counts whole days towards zero and the time part is the absolute fraction, so
// -1.25 is 1899-12-29 06:00, as the classic representation has it.
struct Parts {
    std::int64_t day;
    std::int64_t msOfDay;
};

Parts Split(TDateTime dt) {
    double whole = std::trunc(dt.Val);
    std::int64_t ms = std::llround(std::fabs(dt.Val - whole) * kMsPerDay);
    auto day = static_cast<std::int64_t>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += dt.Val < 0 ? -1 : 1;
    }
    return {day, ms};
}

double Combine(std::int64_t day, std::int64_t msOfDay) {
    double time = static_cast<double>(msOfDay) / kMsPerDay;
    return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

std::int64_t ToMilliseconds(TDateTime dt) {
    Parts p = Split(dt);
    return p.day * kMsPerDay + (dt.Val < 0 ? -p.msOfDay : p.msOfDay);
}

std::string Padded(std::int64_t value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(s[at + i]) != word[i]) return false;
    return true;
}

const std::array<const char*, 12> kShortMonthNames{"一月", "二月", "三月", "四月", "五月",   "六月",
                                                   "七月", "八月", "九月", "十月", "十一月", "十二月"};
const std::array<const char*, 7> kShortDayNames{"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
const std::array<const char*, 7> kLongDayNames{"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};

class DateFormatter {
public:
    explicit DateFormatter(TDateTime dt) : dt_(dt) {
        DecodeDate(dt, year_, month_, day_);
        DecodeTime(dt, hour_, minute_, second_, msec_);
    }

    void Append(std::string_view fmt, std::string& out, int depth = 0) {
        const bool twelveHour = HasAmPm(fmt);
        char previousLetter = 0;
        std::size_t i = 0;
        while (i < fmt.size()) {
            const char c = fmt[i];
            const char lc = Lower(c);
            if (c == '"' || c == '\'') {
                std::size_t end = fmt.find(c, i + 1);
                if (end == std::string_view::npos) end = fmt.size();
                out.append(fmt.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            if (c == '/') {
                out += FormatSettings.DateSeparator;
                ++i;
                continue;
            }
            if (c == ':') {
                out += FormatSettings.TimeSeparator;
                ++i;
                continue;
            }
            if (lc == 'a') {
                if (StartsWithNoCase(fmt, i, "am/pm")) {
                    out += hour_ < 12 ? "AM" : "PM";
                    i += 5;
                    continue;
                }
                if (StartsWithNoCase(fmt, i, "a/p")) {
                    out += hour_ < 12 ? "A" : "P";
                    i += 3;
                    continue;
                }
                if (StartsWithNoCase(fmt, i, "ampm")) {
                    out += hour_ < 12 ? "上午" : "下午";
                    i += 4;
                    continue;
                }
            }
            if (std::string_view("ymdhnsztc").find(lc) == std::string_view::npos) {
                out += c;
                ++i;
                continue;
            }
            std::size_t run = 1;
            while (i + run < fmt.size() && Lower(fmt[i + run]) == lc) ++run;
            i += run;
            switch (lc) {
            case 'y': out += run <= 2 ? Padded(year_ % 100, 2) : Padded(year_, 4); break;
            case 'm':
                if (previousLetter == 'h' && run <= 2)
                    out += Padded(minute_, static_cast<int>(run));
                else if (run <= 2)
                    out += Padded(month_, static_cast<int>(run));
                else
                    out += kShortMonthNames[month_ - 1];  // short and long names agree in Chinese
                break;
            case 'd':
                if (run <= 2)
                    out += Padded(day_, static_cast<int>(run));
                else if (run == 3)
                    out += kShortDayNames[DayOfWeek(dt_) - 1];
                else if (run == 4)
                    out += kLongDayNames[DayOfWeek(dt_) - 1];
                else if (depth < 2)
                    Append(run == 5 ? FormatSettings.ShortDateFormat : FormatSettings.LongDateFormat, out, depth + 1);
                break;
            case 'h': {
                int h = hour_;
                if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
                out += Padded(h, static_cast<int>(std::min<std::size_t>(run, 2)));
                break;
            }
            case 'n': out += Padded(minute_, static_cast<int>(std::min<std::size_t>(run, 2))); break;
            case 's': out += Padded(second_, static_cast<int>(std::min<std::size_t>(run, 2))); break;
            case 'z': out += Padded(msec_, run >= 3 ? 3 : 1); break;
            case 't':
                if (depth < 2)
                    Append(run == 1 ? FormatSettings.ShortTimeFormat : FormatSettings.LongTimeFormat, out, depth + 1);
                break;
            case 'c':
                if (depth < 2) {
                    Append(FormatSettings.ShortDateFormat, out, depth + 1);
                    if (hour_ || minute_ || second_ || msec_) {
                        out += ' ';
                        Append(FormatSettings.LongTimeFormat, out, depth + 1);
                    }
                }
                break;
            }
            previousLetter = lc;
        }
    }

private:
    static bool HasAmPm(std::string_view fmt) {
        for (std::size_t i = 0; i < fmt.size(); ++i)
            if (StartsWithNoCase(fmt, i, "am/pm") || StartsWithNoCase(fmt, i, "a/p") ||
                StartsWithNoCase(fmt, i, "ampm"))
                return true;
        return false;
    }

    TDateTime dt_;
    int year_, month_, day_, hour_, minute_, second_, msec_;
};

// A cursor over text being read as a date or time.
class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}
    void SkipBlanks() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }
    bool AtEnd() const { return i_ >= s_.size(); }
    bool Take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word) {
        if (StartsWithNoCase(s_, i_, word)) {
            i_ += word.size();
            return true;
        }
        return false;
    }
    bool Number(int& value, int maxDigits = 9) {
        std::size_t start = i_;
        value = 0;
        while (i_ < s_.size() && i_ - start < static_cast<std::size_t>(maxDigits) && s_[i_] >= '0' && s_[i_] <= '9')
            value = value * 10 + (s_[i_++] - '0');
        return i_ > start;
    }
    std::size_t Position() const { return i_; }
    void Rewind(std::size_t at) { i_ = at; }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

enum class DateOrder { YMD, MDY, DMY };

DateOrder OrderOf(std::string_view format) {
    for (char c : format) {
        switch (Lower(c)) {
        case 'y': return DateOrder::YMD;
        case 'm': return DateOrder::MDY;
        case 'd': return DateOrder::DMY;
        default: break;
        }
    }
    return DateOrder::YMD;
}

bool ScanDate(Scanner& in, TDateTime& out) {
    int n[3] = {0, 0, 0};
    int count = 0;
    int yearDigits = 0;
    for (; count < 3; ++count) {
        if (count > 0 && !in.Take(FormatSettings.DateSeparator)) break;
        std::size_t before = in.Position();
        if (!in.Number(n[count])) return false;
        if (static_cast<int>(in.Position() - before) > 2) yearDigits = static_cast<int>(in.Position() - before);
    }
    if (count < 2) return false;
    int year, month, day;
    const DateOrder order = OrderOf(FormatSettings.ShortDateFormat);
    if (count == 2) {
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        year = y;
        if (order == DateOrder::DMY) {
            day = n[0];
            month = n[1];
        } else {
            month = n[0];
            day = n[1];
        }
    } else {
        switch (order) {
        case DateOrder::YMD:
            year = n[0];
            month = n[1];
            day = n[2];
            break;
        case DateOrder::MDY:
            month = n[0];
            day = n[1];
            year = n[2];
            break;
        default:
            day = n[0];
            month = n[1];
            year = n[2];
            break;
        }
        if (yearDigits == 0 && year < 100) year += year < 50 ? 2000 : 1900;
    }
    return TryEncodeDate(year, month, day, out);
}

bool ScanTime(Scanner& in, TDateTime& out) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (!in.Number(h)) return false;
    if (in.Take(FormatSettings.TimeSeparator)) {
        if (!in.Number(m)) return false;
        if (in.Take(FormatSettings.TimeSeparator)) {
            if (!in.Number(s)) return false;
            if (in.Take('.') && !in.Number(ms, 3)) return false;
        }
    } else {
        return false;
    }
    in.SkipBlanks();
    if (in.TakeWord("am")) {
        if (h > 12) return false;
        if (h == 12) h = 0;
    } else if (in.TakeWord("pm")) {
        if (h > 12) return false;
        if (h < 12) h += 12;
    }
    return TryEncodeTime(h, m, s, ms, out);
}

[[noreturn]] void ThrowConvert(const std::string& text, const char* what) {
    throw EConvertError("'" + text + "' is not a valid " + what);
}

bool ParseInteger(std::string_view s, std::int64_t& out) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (magnitude > limit) return false;
    out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// "e+15" -> "E15", "e-05" -> "E-5", as the classic general format writes exponents.
std::string ClassicExponent(std::string s) {
    std::size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    char sign = s[e + 1];
    std::string digits = s.substr(e + 2);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return mantissa + "E" + (sign == '-' ? "-" : "") + digits;
}

std::string WithDecimalSeparator(std::string s) {
    if (FormatSettings.DecimalSeparator != '.') std::replace(s.begin(), s.end(), '.', FormatSettings.DecimalSeparator);
    return s;
}

std::string GroupThousands(const std::string& fixed) {
    std::size_t start = (fixed[0] == '-') ? 1 : 0;
    std::size_t dot = fixed.find('.');
    std::size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    for (std::size_t i = start; i < intEnd; ++i) {
        out += fixed[i];
        std::size_t left = intEnd - i - 1;
        if (left > 0 && left % 3 == 0) out += FormatSettings.ThousandSeparator;
    }
    out += fixed.substr(intEnd);
    return out;
}

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v > 0 ? "INF" : "-INF";
}

std::string Printf(const char* fmt, int precision, double value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, precision, value);
    return buf;
}

// Fixed notation of `value` taken first to `precision` significant decimal digits and then
// rounded half away from zero to `decimals` places, so 2.005 gives "2.01" as people expect.
std::string DecimalFixed(double value, int precision, int decimals) {
    std::string sci = Printf("%.*e", precision - 1, value);  // -d.ddddde+XX
    const bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    const std::size_t e = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    // digits[k] has weight 10^(exponent-k); keep weights down to 10^-decimals.
    int pointAt = exponent + 1;  // digits before the decimal point
    if (pointAt < 1) {
        digits.insert(0, 1 - pointAt, '0');
        pointAt = 1;
    }
    const int keep = pointAt + decimals;
    if (static_cast<int>(digits.size()) < keep + 1) digits.append(keep + 1 - digits.size(), '0');
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0) {
            digits.insert(0, "1");
            ++pointAt;
        } else {
            ++digits[i];
        }
    }
    std::string out = digits.substr(0, pointAt);
    out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
    if (decimals > 0) out += "." + digits.substr(pointAt);
    if (negative && out.find_first_not_of("0.") != std::string::npos) out.insert(0, "-");
    return out;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    out = TDateTime(static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    out = TDateTime(static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime dt;
    if (!TryEncodeDate(year, month, day, dt)) throw EConvertError("Invalid argument to date encode");
    return dt;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime dt;
    if (!TryEncodeTime(hour, minute, second, msec, dt)) throw EConvertError("Invalid argument to time encode");
    return dt;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    CivilFromDays(Split(dt).day - kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
    std::int64_t ms = Split(dt).msOfDay;
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    second = static_cast<int>(ms % 60);
    ms /= 60;
    minute = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

int DayOfWeek(TDateTime dt) {
    // 1899-12-30 was a Saturday.
    std::int64_t d = (Split(dt).day + 6) % 7;
    if (d < 0) d += 7;
    return static_cast<int>(d) + 1;
}

TDateTime Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count() %
              1000;
    TDateTime date = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    TDateTime time = EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms));
    return TDateTime(date.Val + time.Val);
}

TDateTime Date() { return TDateTime(std::trunc(Now().Val)); }

TDateTime Time() {
    TDateTime now = Now();
    return TDateTime(now.Val - std::trunc(now.Val));
}

TDateTime IncSecond(TDateTime dt, std::int64_t seconds) {
    std::int64_t ms = ToMilliseconds(dt) + seconds * 1000;
    std::int64_t day = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    if (rest < 0) rest = -rest;
    return TDateTime(Combine(day, rest));
}

TDateTime IncMinute(TDateTime dt, std::int64_t minutes) { return IncSecond(dt, minutes * 60); }

TDateTime IncDay(TDateTime dt, int days) { return TDateTime(dt.Val + days); }

std::int64_t SecondsBetween(TDateTime a, TDateTime b) {
    std::int64_t d = ToMilliseconds(a) - ToMilliseconds(b);
    return (d < 0 ? -d : d) / 1000;
}

std::int64_t MinutesBetween(TDateTime a, TDateTime b) { return SecondsBetween(a, b) / 60; }

int DaysBetween(TDateTime a, TDateTime b) { return static_cast<int>(SecondsBetween(a, b) / 86400); }

TDateTime UnixToDateTime(std::int64_t seconds) { return IncSecond(TDateTime(UnixDateDelta), seconds); }

std::int64_t DateTimeToUnix(TDateTime dt) {
    std::int64_t ms = ToMilliseconds(dt) - static_cast<std::int64_t>(UnixDateDelta) * kMsPerDay;
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

std::string FormatDateTime(std::string_view format, TDateTime dt) {
    std::string out;
    DateFormatter(dt).Append(format.empty() ? std::string_view("c") : format, out);
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime(FormatSettings.ShortDateFormat, dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime(FormatSettings.LongTimeFormat, dt); }
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

bool TryStrToDateTime(const std::string& text, TDateTime& out) {
    Scanner in(text);
    in.SkipBlanks();
    TDateTime date, time;
    std::size_t start = in.Position();
    if (ScanDate(in, date)) {
        in.SkipBlanks();
        if (!in.AtEnd() && !ScanTime(in, time)) return false;
    } else {
        in.Rewind(start);
        if (!ScanTime(in, time)) return false;
    }
    in.SkipBlanks();
    if (!in.AtEnd()) return false;
    out = TDateTime(date.Val < 0 ? date.Val - time.Val : date.Val + time.Val);
    return true;
}

TDateTime StrToDateTime(const std::string& text) {
    TDateTime dt;
    if (!TryStrToDateTime(text, dt)) ThrowConvert(text, "date and time");
    return dt;
}

namespace {
// The whole text, blanks around it aside, must be what `scan` reads.
TDateTime ScanWhole(const std::string& text, bool (*scan)(Scanner&, TDateTime&), const char* what) {
    Scanner in(text);
    in.SkipBlanks();
    TDateTime dt;
    const bool ok = scan(in, dt);
    in.SkipBlanks();
    if (!ok || !in.AtEnd()) ThrowConvert(text, what);
    return dt;
}
}  // namespace

TDateTime StrToDate(const std::string& text) { return ScanWhole(text, ScanDate, "date"); }

TDateTime StrToTime(const std::string& text) { return ScanWhole(text, ScanTime, "time"); }

std::string DateTimeToText(TDateTime dt) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return buf;
}

TDateTime TextToDateTime(const std::string& text) {
    // Exactly "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    const bool shapeOk = (text.size() == 10 || text.size() == kShape.size()) &&
                         std::equal(text.begin(), text.end(), kShape.begin(), [](char c, char shape) {
                             return shape == 'd' ? (c >= '0' && c <= '9') : c == shape;
                         });
    auto field = [&](std::size_t at, std::size_t len) { return std::atoi(text.substr(at, len).c_str()); };
    TDateTime date, time;
    if (!shapeOk || !TryEncodeDate(field(0, 4), field(5, 2), field(8, 2), date) ||
        (text.size() > 10 && !TryEncodeTime(field(11, 2), field(14, 2), field(17, 2), 0, time)))
        ThrowConvert(text, "date and time");
    return TDateTime(date.Val + time.Val);
}

std::string FloatToStr(double value) { return FloatToStrF(value, ffGeneral, 15, 0); }

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    if (!std::isfinite(value)) return NonFinite(value);
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);
    switch (format) {
    case ffGeneral: {
        std::string s = ClassicExponent(Printf("%.*g", precision, value));
        if (s == "-0") s = "0";
        return WithDecimalSeparator(s);
    }
    case ffExponent: {
        std::string s = Printf("%.*E", precision - 1, value);
        std::size_t e = s.find('E');
        std::string exponent = s.substr(e + 2);
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        if (static_cast<int>(exponent.size()) < digits) exponent.insert(0, digits - exponent.size(), '0');
        return WithDecimalSeparator(s.substr(0, e + 2) + exponent);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        if (std::fabs(value) >= std::pow(10.0, precision)) return FloatToStrF(value, ffGeneral, precision, 0);
        std::string s = DecimalFixed(value, precision, digits);
        if (format != ffFixed) s = GroupThousands(s);
        s = WithDecimalSeparator(s);
        if (format == ffCurrency) s = s[0] == '-' ? "-¥" + s.substr(1) : "¥" + s;
        return s;
    }
    }
    return {};
}

std::string FormatFloat(std::string_view format, double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    std::size_t dot = format.find('.');
    std::string_view intPart = format.substr(0, dot);
    std::string_view fracPart = dot == std::string_view::npos ? std::string_view() : format.substr(dot + 1);
    const int required = static_cast<int>(std::count(fracPart.begin(), fracPart.end(), '0'));
    const int optional = static_cast<int>(std::count(fracPart.begin(), fracPart.end(), '#'));
    const int minIntDigits = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
    std::string s = DecimalFixed(value, 15, required + optional);
    if (optional > 0) {
        std::size_t keep = s.find('.') + 1 + required;
        while (s.size() > keep && s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    std::size_t intLen = std::min(s.find('.'), s.size());
    if (static_cast<int>(intLen) < minIntDigits)
        s.insert(0, minIntDigits - intLen, '0');
    else if (minIntDigits == 0 && intLen == 1 && s[0] == '0')
        s.erase(0, 1);
    if (intPart.find(',') != std::string_view::npos) s = GroupThousands(s);
    return WithDecimalSeparator((negative ? "-" : "") + s);
}

bool TryStrToFloat(const std::string& text, double& out) {
    std::string_view s = text;
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    std::string normal(s);
    for (char& c : normal) {
        if (c == FormatSettings.DecimalSeparator)
            c = '.';
        else if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), out);
    return ec == std::errc() && end == normal.data() + normal.size();
}

double StrToFloat(const std::string& text) {
    double v;
    if (!TryStrToFloat(text, v)) ThrowConvert(text, "floating point value");
    return v;
}

double StrToFloatDef(const std::string& text, double fallback) {
    double v;
    return TryStrToFloat(text, v) ? v : fallback;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string IntToHex(std::uint64_t value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
    return buf;
}

bool TryStrToInt64(const std::string& text, std::int64_t& out) { return ParseInteger(text, out); }

bool TryStrToInt(const std::string& text, int& out) {
    std::int64_t v;
    if (!ParseInteger(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

int StrToInt(const std::string& text) {
    int v;
    if (!TryStrToInt(text, v)) ThrowConvert(text, "integer value");
    return v;
}

std::int64_t StrToInt64(const std::string& text) {
    std::int64_t v;
    if (!TryStrToInt64(text, v)) ThrowConvert(text, "integer value");
    return v;
}

int StrToIntDef(const std::string& text, int fallback) {
    int v;
    return TryStrToInt(text, v) ? v : fallback;
}

std::string TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return std::string(s);
}

std::string TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return std::string(s);
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string WithoutLastCharacter(std::string_view s) {
    std::size_t end = s.size();
    if (end == 0) return {};
    --end;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return std::string(s.substr(0, end));
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

int Pos(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    std::size_t at = s.find(sub);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string SubString(std::string_view s, int start, int count) {
    if (start < 1) start = 1;
    if (count < 1 || start > static_cast<int>(s.size())) return {};
    return std::string(s.substr(start - 1, count));
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, ReplaceFlags flags) {
    if (from.empty()) return std::string(s);
    std::string out;
    std::size_t at = 0;
    while (true) {
        std::size_t hit = s.find(from, at);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(at, hit - at)).append(to);
        at = hit + from.size();
        if (flags == ReplaceFlags::First) break;
    }
    out.append(s.substr(at));
    return out;
}
