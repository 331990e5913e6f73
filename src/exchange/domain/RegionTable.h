#pragma once
// The region table `code` as the importers consult it: values bound, rows in table order, each
// city's districts read once per run.
#include <string>
#include <unordered_map>
#include <vector>

class TADOConnection;

namespace qlk::exchange {

struct CityDistricts {
    std::vector<std::string> names;  // 地区 in table order
    std::vector<std::string> heads;  // each name's first 4 GBK bytes (two characters)
};

class RegionTable {
public:
    explicit RegionTable(TADOConnection& connection) : connection_(connection) {}
    const CityDistricts& DistrictsOf(const std::string& city);

private:
    TADOConnection& connection_;
    std::unordered_map<std::string, CityDistricts> districts_;
};

}  // namespace qlk::exchange
