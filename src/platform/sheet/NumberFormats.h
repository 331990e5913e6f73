#pragma once
// Which number formats of a workbook show dates: the same codes and built-in numbers in old
// binary workbooks and in .xlsx packages. Also compiled into the .xls reader program, which has
// no other part of the sheet library.
#include <cctype>
#include <string>
#include <string_view>

namespace qlk::sheet {

// A format code with a year, day, hour or second outside quoted text, escapes and brackets.
inline bool IsDateFormatCode(std::string_view code) {
    std::string plain;
    bool quoted = false;
    int bracket = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            ++bracket;
        } else if (c == ']') {
            --bracket;
        } else if (bracket == 0) {
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return plain.find_first_of("ydhs") != std::string::npos;
}

// The built-in formats that show dates and times, the Chinese ones among them.
constexpr bool IsBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

}  // namespace qlk::sheet
