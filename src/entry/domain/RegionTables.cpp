/*
 * Loads the region table and the province list into memory as GBK and answers look-ups without
 * further queries. The constructor numbers the rows in load order and files these numbers under
 * composite string keys in four sorted indexes, one per combination of names searched. A look-up
 * builds a key, finds the matching run by binary search and turns row numbers back into pointers
 * to the stored rows. District lists by city name come from a separate map.
 */
#include "entry/domain/RegionTables.h"

#include <algorithm>

#include "platform/data/ADO.h"
#include "platform/text/Gbk.h"

namespace qlk::entry {

namespace {

constexpr char kEnd = '\x1f';

// Key({"AB", "C"}) gives AB, the separator, C, the separator; searching for AB plus separator
// therefore misses a name ABC.
std::string Key(std::initializer_list<std::string_view> names) {
    std::string key;
    for (std::string_view name : names) {
        key += name;
        key += kEnd;
    }
    return key;
}

// Whole names before the last, the prefix of the last; nothing for an empty prefix.
std::string PrefixKey(std::initializer_list<std::string_view> whole, std::string_view prefix) {
    // Without this test an empty prefix after a whole province would leave just the province key
    // and match its every row; the empty result makes ForEach visit nothing.
    return prefix.empty() ? std::string() : Key(whole) + std::string(prefix);
}

}  // namespace

// ForEach searches by bisection, so this must run after the last Add and before the first look-up.
void RegionTables::Index::Sort() { std::sort(keys_.begin(), keys_.end()); }

template <typename Visit>
void RegionTables::Index::ForEach(std::string_view prefix, Visit visit) const {
    if (prefix.empty()) return;
    // Keys sharing a prefix lie next to each other once sorted, so the walk starts at the first
    // key not below the prefix and stops at the first mismatch.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), prefix,
                               [](const auto& entry, std::string_view p) { return std::string_view(entry.first) < p; });
    for (; it != keys_.end() && std::string_view(it->first).substr(0, prefix.size()) == prefix; ++it) visit(it->second);
}

std::vector<int> RegionTables::Index::Rows(std::string_view prefix) const {
    std::vector<int> rows;
    ForEach(prefix, [&rows](int row) { rows.push_back(row); });
    // Matches arrive in key order: with AB at row 5 and AC at row 2, prefix A visits 5, then 2,
    // and sorting restores table order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int RegionTables::Index::First(std::string_view prefix) const {
    int first = -1;
    // Key order is not row order, so the whole run is scanned for its smallest row; -1 remains
    // when nothing matches and At turns it into null.
    ForEach(prefix, [&first](int row) { first = first < 0 ? row : std::min(first, row); });
    return first;
}

RegionTables::RegionTables(std::vector<Region> regions, std::vector<std::string> provinces)
    : regions_(std::move(regions)), provinces_(std::move(provinces)) {
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const Region& r = regions_[i];
        const int row = static_cast<int>(i);
        byCity_.Add(Key({r.city}), row);
        byProvinceDistrict_.Add(Key({r.province, r.district}), row);
        byProvinceCity_.Add(Key({r.province, r.city}), row);
        byProvinceCityDistrict_.Add(Key({r.province, r.city, r.district}), row);
        districtsByCity_[r.city].push_back(r.district);
    }
    for (Index* index : {&byCity_, &byProvinceDistrict_, &byProvinceCity_, &byProvinceCityDistrict_}) index->Sort();
}

// The pointers refer into regions_, so they are valid only while the table's rows live.
std::vector<const Region*> RegionTables::AtRows(const std::vector<int>& rows) const {
    std::vector<const Region*> found;
    for (int row : rows) found.push_back(At(row));
    return found;
}

std::vector<const Region*> RegionTables::WithCityPrefix(std::string_view prefix) const {
    return AtRows(byCity_.Rows(PrefixKey({}, prefix)));
}

std::vector<const Region*> RegionTables::InProvinceWithDistrictPrefix(std::string_view province,
                                                                      std::string_view prefix) const {
    return AtRows(byProvinceDistrict_.Rows(PrefixKey({province}, prefix)));
}

const Region* RegionTables::FirstWithCityPrefix(std::string_view prefix) const {
    return At(byCity_.First(PrefixKey({}, prefix)));
}

// The closing separator makes this an equality match.
const Region* RegionTables::FirstWithCity(std::string_view city) const { return At(byCity_.First(Key({city}))); }

const Region* RegionTables::FirstInProvinceWithDistrict(std::string_view province, std::string_view district) const {
    return At(byProvinceDistrict_.First(Key({province, district})));
}

const Region* RegionTables::FirstInProvinceWithCityPrefix(std::string_view province, std::string_view prefix) const {
    return At(byProvinceCity_.First(PrefixKey({province}, prefix)));
}

const Region* RegionTables::FirstInCityWithDistrictPrefix(std::string_view province, std::string_view city,
                                                          std::string_view prefix) const {
    return At(byProvinceCityDistrict_.First(PrefixKey({province, city}, prefix)));
}

const std::vector<std::string>& RegionTables::DistrictsOfCity(std::string_view city) const {
    // An unknown city needs an object that outlives the call, since a reference is returned.
    static const std::vector<std::string> none;
    const auto found = districtsByCity_.find(city);
    return found == districtsByCity_.end() ? none : found->second;
}

RegionTables LoadRegionTables(TADOConnection& orders, TADOConnection& archive) {
    std::vector<Region> regions;
    TADOQuery code;
    code.SetConnection(&orders);
    // Row order here fixes the row numbers, and with them which row counts as first.
    code.SetSQL(SqlFragment("select 省份, 城市, 地区 from code order by rowid"));
    code.Open();
    for (code.First(); !code.Eof(); code.Next()) {
        auto gbk = [&code](int c) { return qlk::gbk::FromUtf8(code.Fields()->Fields(c)->AsString()); };
        regions.push_back({gbk(0), gbk(1), gbk(2)});
    }
    std::vector<std::string> provinces;
    TADOQuery sheng;
    sheng.SetConnection(&archive);
    sheng.SetSQL(SqlFragment("select 省 from sheng order by rowid"));
    sheng.Open();
    for (sheng.First(); !sheng.Eof(); sheng.Next())
        provinces.push_back(qlk::gbk::FromUtf8(sheng.Fields()->Fields(0)->AsString()));
    return RegionTables(std::move(regions), std::move(provinces));
}

}  // namespace qlk::entry
