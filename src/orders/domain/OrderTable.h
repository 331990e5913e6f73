#pragma once
// Writing orders so that the grid buffer (MemTableEh1) and the orders query (ADOQuery1) stay
// in step: they hold the same rows, found in both by their id.
#include <string>
#include <utility>
#include <vector>

#include "orders/domain/OrderStore.h"
#include "platform/data/SqlFragment.h"
#include "platform/data/Variant.h"

class TDataSet;
namespace qlk::core {
class Session;
}

namespace qlk::orders {

// The order store over the session's connections: order.dba and its archive.
OrderStore StoreOf(qlk::core::Session& session);

inline constexpr const char* kOrderVanished = "找不到要修改的订单，它可能已被删除，请点击查询刷新列表后再试！";

// Values (field name, value) of a list query's row as its store takes them: converted to the
// fields' types, under the fields' base-table columns.
struct StoredEdit {
    FieldValues columns;  // what the store writes
    FieldValues fields;   // what the list's rows take
};
StoredEdit AsStoredBy(const TDataSet& query, const FieldValues& values);

// Writes the values into the order file's row of the buffer's current order, then shows them in
// that row of the buffer and of the orders query without writing again. Raises, changing
// nothing, when the query or the file no longer holds that order.
void PostOrderEdit(qlk::core::Session& session, const FieldValues& values);

// Ticks or unticks the buffer's current order, written only while the file's row holds the mark
// the grid shows; otherwise the list is read again and shows what the file holds. True when written.
bool TickShownOrder(qlk::core::Session& session, bool ticked);

// Posts the values in the buffer's current row only: the grid shows them until the list is read
// again, and the order file never holds them.
void ShowInGridOnly(qlk::core::Session& session, const FieldValues& values);

enum class OrderFile { Working, Archive };

// Runs a statement with bound parameters on order.dba (or backup.dba), then reloads the orders
// query and the buffer so the grid shows what the database holds; the buffer keeps its row
// number. Returns the rows changed.
int RunOrderStatement(qlk::core::Session& session, const std::string& sql, const std::vector<Variant>& params = {},
                      OrderFile store = OrderFile::Working);
int RunOrderStatement(qlk::core::Session& session, const SqlFragment& statement, OrderFile store = OrderFile::Working);

// Reopens the orders query and the buffer, keeping the buffer's row number.
void ReloadOrderList(qlk::core::Session& session);

}  // namespace qlk::orders
