#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/sheet/SheetReader.h"

namespace qlk::sheet {

// A cell of type "d" holds an ISO 8601 date, time or both; a zone after it is left aside, as
// spreadsheet programs do.
std::optional<double> IsoDateSerial(std::string_view text, IsoReach reach) {
    using namespace std::chrono;
    auto digits = [&](std::size_t count, int& value) {
        if (text.size() < count) return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        text.remove_prefix(count);
        return true;
    };
    auto take = [&](char c) {
        if (text.empty() || text.front() != c) return false;
        text.remove_prefix(1);
        return true;
    };
    auto zoneOnly = [&] {
        if (text.empty() || text == "Z") return true;
        int hours = 0, minutes = 0;
        if ((!take('+') && !take('-')) || !digits(2, hours)) return false;
        take(':');
        return text.empty() || (digits(2, minutes) && text.empty());
    };
    double serial = 0;
    if (text.size() >= 10 && text[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!digits(4, y) || !take('-') || !digits(2, m) || !take('-') || !digits(2, d)) return std::nullopt;
        const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
        if (!date.ok()) return std::nullopt;
        serial = (sys_days{date} - sys_days{1899y / December / 30}).count();
        if (serial < 0 && reach == IsoReach::FromFirstDay) return std::nullopt;
        if (!take('T') && !take(' ')) return zoneOnly() ? std::optional(serial) : std::nullopt;
    }
    int hours = 0, minutes = 0, seconds = 0;
    if (!digits(2, hours)) return std::nullopt;
    // Elapsed hours run on, to as many as 9999-12-31 holds.
    for (int more = 0;
         reach == IsoReach::AnyMoment && more < 6 && !text.empty() && text.front() >= '0' && text.front() <= '9';
         ++more) {
        hours = hours * 10 + (text.front() - '0');
        text.remove_prefix(1);
    }
    if (!take(':') || !digits(2, minutes)) return std::nullopt;
    if (take(':') && !digits(2, seconds)) return std::nullopt;
    double fraction = 0;
    if (take('.') || take(',')) {
        for (double scale = 0.1; !text.empty() && text.front() >= '0' && text.front() <= '9'; scale /= 10) {
            fraction += (text.front() - '0') * scale;
            text.remove_prefix(1);
        }
    }
    if ((hours > 23 && reach == IsoReach::FromFirstDay) || minutes > 59 || seconds > 59 || !zoneOnly())
        return std::nullopt;
    return serial + (hours * 3600.0 + minutes * 60 + seconds + fraction) / 86400.0;
}

std::string NumberText(double value) {
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "INF" : "-INF");
    // A spreadsheet keeps 15 significant digits of a number; the binary fraction's tail beyond
    // them (44333.920000000006) is no digit of the value.
    char buffer[64];
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (const char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), end, exponent);
    if (digits == "0") return "0";
    std::string text = negative ? "-" : "";
    if (exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        text += digits.size() > whole ? digits.substr(0, whole) + "." + digits.substr(whole)
                                      : digits + std::string(whole - digits.size(), '0');
    }
    if (text.size() <= 24) return text;
    // Far from 1 the exponent form is the shorter.
    text = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "");
    return (negative ? "-" : "") + text + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

std::string DateText(double serial, bool date1904, DateForm form) {
    using namespace std::chrono;
    // The 1900 system counts from 1899-12-30 (for every date after February 1900).
    const double days = serial + (date1904 ? 1462 : 0);
    // Spreadsheets know no date before their first day or after 9999-12-31: such a serial is a number.
    constexpr long long kLastDay = 2'958'465;
    if (!(serial >= 0 && days < kLastDay + 1)) return NumberText(serial);
    // Only a value under one day is a time of day: a time format over more hides a date the value
    // still holds.
    if (form.kind == DateForm::TimeOfDay && std::llround(serial * 86400.0) >= 86400) form = {DateForm::Date, 1};
    long long seconds = std::llround((form.kind == DateForm::Date ? days : serial) * 86400.0);
    if (form.kind != DateForm::Date && form.kind != DateForm::None) {
        // Time counts the same in either date system.
        const int width = std::clamp<int>(form.width, 1, 15);
        char text[80];
        switch (form.kind) {
        case DateForm::ElapsedHours:
            std::snprintf(text, sizeof text, "%0*lld:%02lld:%02lld", width, seconds / 3600, seconds / 60 % 60,
                          seconds % 60);
            break;
        case DateForm::ElapsedMinutes:
            std::snprintf(text, sizeof text, "%0*lld:%02lld", width, seconds / 60, seconds % 60);
            break;
        case DateForm::ElapsedSeconds: std::snprintf(text, sizeof text, "%0*lld", width, seconds); break;
        default:
            std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
            break;
        }
        return text;
    }
    const long long wholeDays = seconds / 86400;
    if (wholeDays > kLastDay) return NumberText(serial);
    seconds -= wholeDays * 86400;
    const year_month_day date{sys_days{1899y / December / 30} + std::chrono::days{wholeDays}};
    char text[64];
    if (seconds == 0) {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    } else {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    }
    return text;
}

}  // namespace qlk::sheet
