/*
 * Carries changes to the grid's current order into the file first and then into the two open
 * datasets, which take the written values without a fresh read. The id read from the buffer is
 * what links buffer, query and file. When the file's row no longer fits what the grid shows, an
 * edit raises and a tick reloads the list. Statements that may reach many orders skip the
 * row-by-row path and end with a reload.
 */
#include "orders/domain/OrderTable.h"

#include "core/domain/Session.h"

namespace qlk::orders {

namespace {

void WriteValues(TDataSet& dataset, const FieldValues& values) {
    dataset.Edit();
    for (const auto& [field, value] : values) dataset.FieldByName(field)->SetValue(value);
    dataset.Post();
}

}  // namespace

// The store holds only references to the session's connections, so it is cheap to make for each
// call but must not outlive the session.
OrderStore StoreOf(qlk::core::Session& session) {
    return OrderStore(session.OrderConnection(), session.BackupConnection());
}

StoredEdit AsStoredBy(const TDataSet& query, const FieldValues& values) {
    StoredEdit edit;
    for (const auto& [name, value] : values) {
        const TField* field = query.FieldByName(name);
        Variant converted = TField::Convert(field->DataType(), value, name);
        // A field without a base-table column has nothing to be written to, so it reaches only the
        // list's rows. Converting once gives the file and the grid the same value.
        if (!field->Origin().empty()) edit.columns.emplace_back(field->Origin(), converted);
        edit.fields.emplace_back(name, std::move(converted));
    }
    return edit;
}

void PostOrderEdit(qlk::core::Session& session, const FieldValues& values) {
    TMemTableEh& buffer = session.ListBuffer();
    TADOQuery& orders = session.ListQuery();
    // The buffer's row number is a place in its sorted and filtered view, not in the query.
    const Variant id = buffer.Active() && !buffer.IsEmpty() ? buffer.FieldByName("id")->Value() : Variant();
    // Locate also moves the query to the row that takes the values below. It runs before the
    // write, so an order missing from the query raises while the file is still untouched.
    if (id.IsNull() || !orders.Active() || !orders.Locate("id", id)) throw EDatabaseError(kOrderVanished);
    const StoredEdit edit = AsStoredBy(orders, values);
    if (!StoreOf(session).Write(id, edit.columns)) throw EDatabaseError(kOrderVanished);
    buffer.TakeStoredValues(edit.fields);
    orders.TakeStoredValues(edit.fields);
}

bool TickShownOrder(qlk::core::Session& session, bool ticked) {
    TMemTableEh& buffer = session.ListBuffer();
    TADOQuery& orders = session.ListQuery();
    if (!buffer.Active() || buffer.IsEmpty()) return false;
    const Variant id = buffer.FieldByName("id")->Value();
    const int shown = buffer.FieldByName("gid")->AsInteger();
    // The conditions run from left to right: a mark of 2 or more is never sent to the store, and
    // the query is moved only after the file took the tick. Both datasets then stand on the same
    // order.
    if (shown < 2 && StoreOf(session).TickAsShown(id, shown, ticked) && orders.Active() && orders.Locate("id", id)) {
        const FieldValues tick = {{"gid", Variant(ticked ? 1 : 0)}};
        buffer.TakeStoredValues(tick);
        orders.TakeStoredValues(tick);
        return true;
    }
    ReloadOrderList(session);
    return false;
}

void ShowInGridOnly(qlk::core::Session& session, const FieldValues& values) {
    TMemTableEh& buffer = session.ListBuffer();
    if (!buffer.Active() || buffer.IsEmpty()) return;
    // Goes through the buffer alone, past the store and the query, so the next reload replaces
    // these values.
    WriteValues(buffer, values);
}

int RunOrderStatement(qlk::core::Session& session, const std::string& sql, const std::vector<Variant>& params,
                      OrderFile store) {
    TADOConnection& connection = store == OrderFile::Working ? session.OrderConnection() : session.BackupConnection();
    // Such a statement reaches every order of a list, however long.
    const int changed = connection.ExecuteAside(SqlFragment(sql, params));
    // The statement may have changed or removed rows that the datasets still show, so they are
    // read again even when it changed none.
    ReloadOrderList(session);
    return changed;
}

int RunOrderStatement(qlk::core::Session& session, const SqlFragment& statement, OrderFile store) {
    return RunOrderStatement(session, statement.Text(), statement.Values(), store);
}

void ReloadOrderList(qlk::core::Session& session) { session.ReadListAgain(); }

}  // namespace qlk::orders
