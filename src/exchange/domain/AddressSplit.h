#pragma once
// Cutting a one-field address of an imported order into province, city, district, town and the
// detail address by the suffixes of Chinese place names; the region table, when given, only
// names the districts that are taken whole.
#include <functional>
#include <string>

#include "exchange/domain/RegionTable.h"

namespace qlk::exchange {

struct AddressParts {
    std::string province;  // 省
    std::string city;      // 城市
    std::string district;  // 区
    std::string town;      // town
    std::string detail;    // 详细地址: starts with the town when there is one
};

// The districts the region table lists under a city.
using DistrictsOfCity = std::function<const CityDistricts&(const std::string& city)>;

AddressParts SplitImportAddress(const std::string& address, const DistrictsOfCity& districtsOf = {});

}  // namespace qlk::exchange
