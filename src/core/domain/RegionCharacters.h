#pragma once
// Region names of an address written in traditional characters read as the region table spells
// them (廣東省廣州市天河區 as 广东省广州市天河区), by a table of the traditional characters that
// occur in province, city and district names and their place-name suffixes.
#include <string>
#include <string_view>

namespace qlk::core {

// `text` (UTF-8) with each such traditional character replaced by its simplified form. A character
// keeps its byte width (three bytes in UTF-8, two in GBK), so a position in the one text is the
// same position in the other.
std::string SimplifiedRegionCharacters(std::string_view text);

}  // namespace qlk::core
