#pragma once
// The region table and the province list held in memory for address recognition: reference data
// the program never writes, read once, answering look-ups by equality and by prefix with the first
// row in table order. Names are GBK bytes; prefixes compare bytes literally and an empty prefix
// matches nothing.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TADOConnection;

namespace qlk::entry {

struct Region {
    std::string province, city, district;  // GBK
};

class RegionTables {
public:
    RegionTables(std::vector<Region> regions, std::vector<std::string> provinces);

    // Full province names (GBK) in table order.
    const std::vector<std::string>& Provinces() const { return provinces_; }

    // Rows in table order; the first is what a statement's first row would be.
    std::vector<const Region*> WithCityPrefix(std::string_view prefix) const;
    std::vector<const Region*> InProvinceWithDistrictPrefix(std::string_view province, std::string_view prefix) const;
    const Region* FirstWithCityPrefix(std::string_view prefix) const;
    const Region* FirstWithCity(std::string_view city) const;
    const Region* FirstInProvinceWithDistrict(std::string_view province, std::string_view district) const;
    const Region* FirstInProvinceWithCityPrefix(std::string_view province, std::string_view prefix) const;
    const Region* FirstInCityWithDistrictPrefix(std::string_view province, std::string_view city,
                                                std::string_view prefix) const;
    // The districts the table lists under a city of that name, in table order.
    const std::vector<std::string>& DistrictsOfCity(std::string_view city) const;

private:
    // Keys are names joined by a unit separator, each name ended by one, so that a whole name is a
    // prefix that no longer name shares.
    class Index {
    public:
        void Add(std::string key, int row) { keys_.emplace_back(std::move(key), row); }
        void Sort();
        std::vector<int> Rows(std::string_view prefix) const;
        int First(std::string_view prefix) const;

    private:
        template <typename Visit>
        void ForEach(std::string_view prefix, Visit visit) const;
        std::vector<std::pair<std::string, int>> keys_;
    };
    const Region* At(int row) const { return row < 0 ? nullptr : &regions_[static_cast<std::size_t>(row)]; }
    std::vector<const Region*> AtRows(const std::vector<int>& rows) const;

    std::vector<Region> regions_;
    std::vector<std::string> provinces_;
    std::map<std::string, std::vector<std::string>, std::less<>> districtsByCity_;
    Index byCity_, byProvinceDistrict_, byProvinceCity_, byProvinceCityDistrict_;
};

// Reads `code` from the order file and `sheng` from the archive file, in table order.
RegionTables LoadRegionTables(TADOConnection& orders, TADOConnection& archive);

}  // namespace qlk::entry
