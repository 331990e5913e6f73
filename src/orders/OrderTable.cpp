/*
 * Writes order changes to the database and keeps the list on screen in step with them. A
 * single-row edit is converted to the query's field types, stored, and only then copied into the
 * grid buffer and the query, without a reload. Free SQL statements run on one of two connections
 * and are followed by a full reload that returns to the same row number.
 */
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

StoredEdit AsStoredBy(const TDataSet& query, const FieldValues& values) {
    StoredEdit edit;
    for (const auto& [name, value] : values) {
        const TField* field = query.FieldByName(name);
        Variant converted = TField::Convert(field->DataType(), value, name);
        // A field without an origin has no column to store into, so it reaches only the screen
        // copies: two values, one of them without origin, give one column and two fields. The copy
        // here must come before the move below.
        if (!field->Origin().empty()) edit.columns.emplace_back(field->Origin(), converted);
        edit.fields.emplace_back(name, std::move(converted));
    }
    return edit;
}

void PostOrderEdit(TForm1& form, const FieldValues& values) {
    TMemTableEh& buffer = *form.MemTableEh1;
    TADOQuery& orders = *form.ADOQuery1;
    // The buffer's row number is a place in its sorted and filtered view, not in the query.
    const Variant id = buffer.Active() && !buffer.IsEmpty() ? buffer.FieldByName("id")->Value() : Variant();
    // Locate also moves the query to the edited order, which TakeStoredValues relies on further
    // down. Throwing here or after a failed Write leaves buffer and query as they were.
    if (id.IsNull() || !orders.Active() || !orders.Locate("id", id)) throw EDatabaseError(kOrderVanished);
    const StoredEdit edit = AsStoredBy(orders, values);
    if (!StoreOf(form).Write(id, edit.columns)) throw EDatabaseError(kOrderVanished);
    buffer.TakeStoredValues(edit.fields);
    orders.TakeStoredValues(edit.fields);
}

void ShowInGridOnly(TForm1& form, const FieldValues& values) {
    TMemTableEh& buffer = *form.MemTableEh1;
    if (!buffer.Active() || buffer.IsEmpty()) return;
    WriteValues(buffer, values);
}

int RunOrderStatement(TForm1& form, const std::string& sql, const std::vector<Variant>& params, OrderFile store) {
    TADOConnection& connection = store == OrderFile::Working ? *form.ADOConnection2 : *form.ADOConnection1;
    const int changed = connection.Execute(sql, params);
    // Runs even when no row was changed; if Execute throws, the list is not reloaded.
    ReloadOrderList(form);
    return changed;
}

int RunOrderStatement(TForm1& form, const SqlFragment& statement, OrderFile store) {
    return RunOrderStatement(form, statement.Text(), statement.Values(), store);
}

void ReloadOrderList(TForm1& form) { ReloadOrderList(form.RunSession()); }

void ReloadOrderList(qlk::core::Session& session) {
    TMemTableEh& buffer = session.ListBuffer();
    // The place is kept by number, not by order: row 12 before the reload is row 12 after it,
    // whichever order then stands there. Zero means there is no place to return to.
    const int row = buffer.Active() ? buffer.RecNo() : 0;
    session.ListQuery().Close();
    session.ListQuery().Open();
    buffer.Close();
    buffer.Open();
    if (row > 0) buffer.SetRecNo(row);
}

}  // namespace qlk::orders
