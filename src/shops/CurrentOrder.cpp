#include "shops/CurrentOrder.h"

#include "core/Unit1.h"
#include "platform/data/SameRow.h"

namespace qlk::shops {

std::string CurrentOrderFirstRowId() {
    TForm1& main = *Form1;
    TDataSet& orders = *main.ADOQuery1;
    if (!orders.Active() || !main.MemTableEh1->Active() || main.MemTableEh1->RecNo() < 1) return "";
    if (!qlk::data::LocateSameRow(orders, *main.MemTableEh1, "id")) return "";
    while (orders.FieldByName("gid")->AsInteger() > 1 && orders.RecNo() > 1) orders.Prior();
    return orders.FieldByName("id")->AsString();
}

}  // namespace qlk::shops
