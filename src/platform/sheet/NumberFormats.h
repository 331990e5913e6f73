#pragma once
// Which number formats of a workbook show dates or times, and how: the same codes and built-in
// numbers in old binary workbooks and in .xlsx packages. Also compiled into the .xls reader
// program, which has no other part of the sheet library.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace qlk::sheet {

// How a number in a date or time format reads: a date (with its time of day), a time of day
// alone ("h:mm"), or time elapsed, counted in the format's bracketed unit ("[h]:mm:ss" shows a
// day and a half as 36:00:00). `width`: the digits the bracketed unit shows at least.
struct DateForm {
    enum Kind : std::uint8_t { None, Date, TimeOfDay, ElapsedHours, ElapsedMinutes, ElapsedSeconds };
    Kind kind = None;
    std::uint8_t width = 1;

    bool operator==(const DateForm&) const = default;
    // One byte, as the .xls reader's channel carries it; a byte of no form reads as a date.
    std::uint8_t Byte() const { return static_cast<std::uint8_t>(kind | (width << 4)); }
    static DateForm FromByte(std::uint8_t byte) {
        const auto kind = static_cast<Kind>(byte & 0x0F);
        const auto width = static_cast<std::uint8_t>(byte >> 4);
        if (kind == None || kind > ElapsedSeconds) return {Date, 1};
        return {kind, width == 0 ? std::uint8_t{1} : width};
    }
};

// A format code with a year or day outside quoted text, escapes and brackets shows a date; one
// with a bracketed hour, minute or second ("[h]", "[mm]") elapsed time; one with an hour or a
// second a time of day. Other brackets (a colour, a locale) show nothing.
inline DateForm DateFormOfCode(std::string_view code) {
    bool date = false, time = false, quoted = false;
    DateForm elapsed;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i);
            const std::string_view inside = code.substr(i + 1, end == std::string_view::npos ? end : end - i - 1);
            const char unit =
                inside.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(inside[0])));
            const bool repeated = !inside.empty() && inside.find_first_not_of(inside[0]) == std::string_view::npos;
            if (repeated && elapsed.kind == DateForm::None && (unit == 'h' || unit == 'm' || unit == 's')) {
                elapsed.kind = unit == 'h'   ? DateForm::ElapsedHours
                               : unit == 'm' ? DateForm::ElapsedMinutes
                                             : DateForm::ElapsedSeconds;
                elapsed.width = static_cast<std::uint8_t>(std::min<std::size_t>(inside.size(), 15));
            }
            if (end == std::string_view::npos) break;
            i = end;
        } else if (c == 'y' || c == 'd') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        }
    }
    if (date) return {DateForm::Date, 1};
    if (elapsed.kind != DateForm::None) return elapsed;
    return time ? DateForm{DateForm::TimeOfDay, 1} : DateForm{};
}

// The language a workbook's built-in formats 27 to 36 and 50 to 58 belong to: the one of the code
// page an old binary workbook names. Others, and an .xlsx, which names none, read as Chinese.
enum class FormatLanguage : std::uint8_t { SimplifiedChinese, TraditionalChinese, Japanese, Korean };

constexpr FormatLanguage FormatLanguageOfCodePage(std::uint16_t codePage) {
    switch (codePage) {
    case 932: return FormatLanguage::Japanese;
    case 949: return FormatLanguage::Korean;
    case 950: return FormatLanguage::TraditionalChinese;
    default: return FormatLanguage::SimplifiedChinese;
    }
}

// The built-in formats that show dates and times. Of the language's own, 32 and 33 show hours
// everywhere; 34, 35, 55 and 56 show 上午/下午 in Chinese and a date in Japanese and Korean, and
// Traditional Chinese has 52 and 53 show 上午/下午 as well.
constexpr DateForm BuiltInDateForm(int id, FormatLanguage language = FormatLanguage::SimplifiedChinese) {
    if ((id >= 14 && id <= 17) || id == 22) return {DateForm::Date, 1};
    if ((id >= 18 && id <= 21) || id == 45 || id == 47) return {DateForm::TimeOfDay, 1};
    if (id == 46) return {DateForm::ElapsedHours, 1};
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
        const bool chinese =
            language == FormatLanguage::SimplifiedChinese || language == FormatLanguage::TraditionalChinese;
        const bool time = id == 32 || id == 33 || (chinese && (id == 34 || id == 35 || id == 55 || id == 56)) ||
                          (language == FormatLanguage::TraditionalChinese && (id == 52 || id == 53));
        return {time ? DateForm::TimeOfDay : DateForm::Date, 1};
    }
    return {};
}

}  // namespace qlk::sheet
