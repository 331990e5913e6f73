// Storing the order grid's current row before a command works on the current order.
#include "core/Unit1.h"
#include "platform/data/SameRow.h"

void TForm1::SetPrinterA() {
    TMemTableEh& grid = *MemTableEh1;
    if (!grid.Active() || grid.IsEmpty()) return;
    grid.Edit();
    grid.Post();
    TADOQuery& orders = *ADOQuery1;
    if (!qlk::data::LocateSameRow(orders, grid, "id")) return;
    orders.Edit();
    orders.FieldByName("gid")->SetValue(orders.FieldByName("gid")->Value());
    orders.Post();
}
