#pragma once
// Cutting a one-field address of an imported order into province, city, district, town and the
// detail address by the suffixes of Chinese place names; no table is consulted.
#include <string>

namespace qlk::exchange {

struct AddressParts {
    std::string province;  // 省
    std::string city;      // 城市
    std::string district;  // 区
    std::string town;      // town
    std::string detail;    // 详细地址: starts with the town when there is one
};

AddressParts SplitImportAddress(const std::string& address);

}  // namespace qlk::exchange
