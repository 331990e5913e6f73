#pragma once
// The order store: the rows of table shou in the working file (order.dba), read and written by
// their id, each change in one transaction with bound values. An order already copied into the
// archive (backup.dba) takes its edits there too, in the same transaction.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/SqlFragment.h"
#include "platform/data/Variant.h"

class TADOConnection;

namespace qlk::orders {

// Column name and the value it takes.
using FieldValues = std::vector<std::pair<std::string, Variant>>;

// "update shou set <columns> where id=?" with the values and the id bound.
SqlFragment RowUpdate(const Variant& id, const FieldValues& values);

// The seller's own marks on an order.
struct OrderMarks {
    int flag = 0;      // 旗帜, 0 for none
    std::string memo;  // 卖家备注
};

// What a deletion takes: orders of one line by their row id, orders of several lines whole by
// their tid.
struct OrderDeletion {
    std::vector<Variant> rows;
    std::vector<Variant> orders;
    bool Empty() const { return rows.empty() && orders.empty(); }
};

// How many lines of the orders `listed` takes are ticked (gid 1).
int TickedLines(TADOConnection& orders, const SqlFragment& listed);
// How many orders those ticked lines are: the rows of one order (one tid) count once, as a batch
// prints them once.
int TickedOrders(TADOConnection& orders, const SqlFragment& listed);

class OrderStore {
public:
    // `orders` is on the working file, `archive` on the archive.
    OrderStore(TADOConnection& orders, TADOConnection& archive) : orders_(orders), archive_(archive) {}

    // The row's `columns` as text; empty when no row has that id.
    std::map<std::string, std::string> Row(const Variant& id, const std::vector<std::string>& columns) const;

    // Writes `values` into the row `id`; false, writing nothing, when no row has that id.
    bool Write(const Variant& id, const FieldValues& values);
    // The same for the archive's row `id`.
    bool WriteArchived(const Variant& id, const FieldValues& values);
    // Ticks or unticks the row `id` while it holds the tick mark `shown` (a head or single row as a
    // list read it); false, writing nothing, when it holds another mark now (a merge made it a line)
    // or is gone.
    bool TickAsShown(const Variant& id, int shown, bool ticked);

    // Flag and memo into the row `id`; an archived order's archived rows are then replaced by the
    // working ones.
    void WriteMarks(const Variant& id, const OrderMarks& marks);

    // Sets `column` to `value` on the ticked orders that `listed` (a condition on shou) takes, or,
    // when none is ticked, on the lines of the order `currentTid` that it takes; in both files.
    void WriteListed(const std::string& column, const Variant& value, const SqlFragment& listed,
                     const Variant& currentTid);

    // Deletes the rows and orders, all or none; returns the rows deleted.
    int Delete(const OrderDeletion& deletion);

    // An archived order edited again leaves the archive and waits to be copied once more.
    void ReturnFromArchive(const std::string& tid);

    // The archive's own rows: deletes them, all or none; returns the rows deleted.
    int DeleteArchived(const OrderDeletion& deletion);

    // Copies the archived order `tid` back into the working file as archived (outb 2), when the
    // working file no longer holds it; false when it still did.
    bool TakeBackFromArchive(const std::string& tid);

private:
    TADOConnection& orders_;
    TADOConnection& archive_;
};

}  // namespace qlk::orders
