#include "shops/CurrentOrder.h"

#include "platform/data/SameRow.h"

namespace qlk::shops {

std::string CurrentOrderFirstRowId(TDataSet& orders, TDataSet& buffer) {
    if (!orders.Active() || !buffer.Active() || buffer.RecNo() < 1) return "";
    if (!qlk::data::LocateSameRow(orders, buffer, "id")) return "";
    while (orders.FieldByName("gid")->AsInteger() > 1 && orders.RecNo() > 1) orders.Prior();
    return orders.FieldByName("id")->AsString();
}

}  // namespace qlk::shops
