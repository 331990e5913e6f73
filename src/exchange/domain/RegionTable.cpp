/*
 * Answers region lookups from the table `code`: a city's districts are queried on first request
 * and then served from memory, while the two single-row lookups share FirstRow and query again on
 * each call.
 */
#include "exchange/domain/RegionTable.h"

#include "platform/data/ADO.h"
#include "platform/data/SqlFragment.h"
#include "platform/data/SqliteStatement.h"
#include "exchange/domain/GbkText.h"

namespace qlk::exchange {

// A city without rows is kept too, with empty lists, so it is not queried again. The reference
// stays valid while later cities are added, as an unordered_map does not move its elements when it
// grows.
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

namespace {

std::optional<RegionRow> FirstRow(TADOConnection& connection, const SqlFragment& condition) {
    const SqlFragment select = "select 省份,城市,地区 from code where " + condition + " order by rowid limit 1";
    qlk::data::Statement statement(connection.Handle(), select.Text());
    // Parameters count from 1, the fragment's values from 0.
    for (std::size_t i = 0; i < select.Values().size(); ++i)
        statement.Bind(static_cast<int>(i) + 1, select.Values()[i]);
    if (!statement.Step()) return std::nullopt;
    return RegionRow{statement.Column(0).ToString(), statement.Column(1).ToString(), statement.Column(2).ToString()};
}

}  // namespace

std::optional<RegionRow> RegionTable::CityStartingWith(const std::string& start) {
    return FirstRow(connection_, SqlStartsWith("城市", start));
}

// A district name that several cities share gives the row of lowest rowid, whichever city that is.
std::optional<RegionRow> RegionTable::DistrictNamed(const std::string& district) {
    return FirstRow(connection_, "地区=" + SqlFragment::Value(district));
}

}  // namespace qlk::exchange
