#pragma once
// The region table `code` as the importers consult it: values bound, rows in table order, each
// city's districts read once per run.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TADOConnection;

namespace qlk::exchange {

struct CityDistricts {
    std::vector<std::string> names;  // 地区 in table order
    std::vector<std::string> heads;  // each name's first 4 GBK bytes (two characters)
};

// The district of the city that `text` starts with, the longest the table lists; empty when none.
// A district the table knows wins over a cut at a place-name suffix: 市南区 is no 市 + 南区.
std::string KnownDistrictAtStart(const CityDistricts& city, std::string_view text);

struct RegionRow {
    std::string province;  // 省份
    std::string city;      // 城市
    std::string district;  // 地区
};

class RegionTable {
public:
    explicit RegionTable(TADOConnection& connection) : connection_(connection) {}
    const CityDistricts& DistrictsOf(const std::string& city);
    // The first row of a city whose name starts with `start`.
    std::optional<RegionRow> CityStartingWith(const std::string& start);
    // The first row of the district named `district`.
    std::optional<RegionRow> DistrictNamed(const std::string& district);

private:
    TADOConnection& connection_;
    std::unordered_map<std::string, CityDistricts> districts_;
};

}  // namespace qlk::exchange
