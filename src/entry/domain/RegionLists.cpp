/*
 * Fills two pick lists from the region table by running a one-parameter query and reading its
 * first column in the order the statement returns.
 */
#include "entry/domain/RegionLists.h"

#include "platform/data/ADO.h"

namespace qlk::entry {

namespace {

std::vector<std::string> NamesOf(TADOConnection& orders, const SqlFragment& select) {
    TADOQuery query;
    query.SetConnection(&orders);
    query.SetSQL(select);
    query.Open();
    std::vector<std::string> names;
    // Empty names are skipped, so the result can be shorter than the row set.
    for (query.First(); !query.Eof(); query.Next())
        if (std::string name = query.Fields()->Fields(0)->AsString(); !name.empty()) names.push_back(std::move(name));
    return names;
}

}  // namespace

std::vector<std::string> CitiesOf(TADOConnection& orders, const std::string& province) {
    // Grouping yields a city once, placed by the lowest code among its rows.
    return NamesOf(orders, SqlFragment("select 城市 from code where 省份=? group by 城市 order by min(代码)",
                                       {Variant(province)}));
}

std::vector<std::string> DistrictsOf(TADOConnection& orders, const std::string& city) {
    return NamesOf(orders, SqlFragment("select 地区 from code where 城市=? order by 代码", {Variant(city)}));
}

}  // namespace qlk::entry
