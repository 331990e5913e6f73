#pragma once
// The region table `code` as the importers consult it: values bound, rows in table order, each
// city's districts read once per run.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/domain/KnownDistrict.h"

class TADOConnection;

namespace qlk::exchange {

struct CityDistricts {
    std::vector<std::string> names;  // 地区 in table order
    std::vector<std::string> heads;  // each name's first 4 GBK bytes (two characters)
};

using qlk::core::KnownDistrictAtStart;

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
