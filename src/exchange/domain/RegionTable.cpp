#include "exchange/domain/RegionTable.h"

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "exchange/domain/GbkText.h"

namespace qlk::exchange {

const CityDistricts& RegionTable::DistrictsOf(const std::string& city) {
    if (auto found = districts_.find(city); found != districts_.end()) return found->second;
    CityDistricts result;
    qlk::data::Statement statement(connection_.Handle(), "select 地区 from code where 城市=? order by rowid");
    statement.Bind(1, Variant(city));
    while (statement.Step()) {
        result.names.push_back(statement.Column(0).ToString());
        result.heads.push_back(GbkPrefix(result.names.back(), 4));
    }
    return districts_.emplace(city, std::move(result)).first->second;
}

}  // namespace qlk::exchange
