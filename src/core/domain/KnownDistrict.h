#pragma once
// The one rule by which an address names its district when the region table knows it: the import
// roads and the recognition of pasted text both take it.
#include <string>
#include <string_view>
#include <vector>

namespace qlk::core {

// The district of a city (`districts`: its names as the region table lists them) that `text`
// starts with, the longest; empty when none. A district the table knows wins over a cut at a
// place-name suffix: 市南区 is no 市 + 南区. Names and text in one encoding, UTF-8 or GBK alike.
std::string KnownDistrictAtStart(const std::vector<std::string>& districts, std::string_view text);

}  // namespace qlk::core
