#include "orders/OrderTable.h"

#include "core/Unit1.h"

namespace qlk::orders {

namespace {

void WriteValues(TDataSet& dataset, const FieldValues& values) {
    dataset.Edit();
    for (const auto& [field, value] : values) dataset.FieldByName(field)->SetValue(value);
    dataset.Post();
}

}  // namespace

OrderStore StoreOf(TForm1& form) { return OrderStore(*form.ADOConnection2, *form.ADOConnection1); }

void PostOrderEdit(TForm1& form, const FieldValues& values) {
    TMemTableEh& buffer = *form.MemTableEh1;
    TADOQuery& orders = *form.ADOQuery1;
    // The buffer's row number is a place in its sorted and filtered view, not in the query.
    const Variant id = buffer.Active() && !buffer.IsEmpty() ? buffer.FieldByName("id")->Value() : Variant();
    if (id.IsNull() || !orders.Active() || !orders.Locate("id", id))
        throw EDatabaseError("找不到要修改的订单，它可能已被删除，请点击查询刷新列表后再试！");
    WriteValues(buffer, values);
    WriteValues(orders, values);
}

void ShowInGridOnly(TForm1& form, const FieldValues& values) {
    TMemTableEh& buffer = *form.MemTableEh1;
    if (!buffer.Active() || buffer.IsEmpty()) return;
    WriteValues(buffer, values);
}

int RunOrderStatement(TForm1& form, const std::string& sql, const std::vector<Variant>& params, OrderFile store) {
    TADOConnection& connection = store == OrderFile::Working ? *form.ADOConnection2 : *form.ADOConnection1;
    const int changed = connection.Execute(sql, params);
    ReloadOrderList(form);
    return changed;
}

int RunOrderStatement(TForm1& form, const SqlFragment& statement, OrderFile store) {
    return RunOrderStatement(form, statement.Text(), statement.Values(), store);
}

void ReloadOrderList(TForm1& form) {
    TMemTableEh& buffer = *form.MemTableEh1;
    const int row = buffer.Active() ? buffer.RecNo() : 0;
    form.ADOQuery1->Close();
    form.ADOQuery1->Open();
    buffer.Close();
    buffer.Open();
    if (row > 0) buffer.SetRecNo(row);
}

}  // namespace qlk::orders
