#include "orders/CourierColumn.h"

#include <map>
#include <memory>
#include <string>

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/vcl/DBGridEh.h"

namespace qlk::orders {

void ShowCouriers(TColumnEh& column, TDataSet& buffer, TADOConnection& db) {
    auto couriers = std::make_shared<std::map<std::string, std::string>>();
    buffer.AfterOpen = [&db, couriers](TDataSet*) {
        couriers->clear();
        qlk::data::CachedStatement statement = db.Prepared("select name, gname from report where gname<>''");
        while (statement->Step()) couriers->emplace(statement->Column(0).ToString(), statement->Column(1).ToString());
    };
    column.OnGetCellText = [couriers](const std::string& text) {
        const auto found = couriers->find(text);
        return found == couriers->end() ? text : found->second;
    };
}

}  // namespace qlk::orders
