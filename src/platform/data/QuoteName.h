#pragma once
// SQL identifiers in double quotes. Header only: the installer uses it without the program's
// libraries.
#include <string>
#include <string_view>

namespace qlk::data {

// "name" with inner quotes doubled, so any text stays one identifier.
inline std::string QuoteName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace qlk::data
