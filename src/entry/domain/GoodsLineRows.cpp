/*
 * Keeps the stored rows of an order consistent when a goods line is removed, deleting its row and
 * giving the remaining rows new places in one transaction.
 */
#include "entry/domain/GoodsLineRows.h"

#include <cstdint>

#include "contents/domain/MergedOrder.h"
#include "platform/data/ADO.h"
#include "platform/text/SysUtils.h"

namespace qlk::entry {

namespace {

bool RowId(const std::string& id, std::int64_t& rowId) { return TryStrToInt64(Trim(id), rowId); }

}  // namespace

void RemoveLineRow(TADOConnection& orders, const std::string& removedId, const std::vector<std::string>& stayingIds) {
    TADOTransaction transaction(&orders);
    std::int64_t rowId = 0;
    if (RowId(removedId, rowId)) orders.Execute("delete from shou where id=?", {Variant(rowId)});
    for (std::size_t line = 0; line < stayingIds.size(); ++line) {
        // A line without a row is skipped, yet its index and the full count still apply: for ids
        // 7, empty, 9, row 9 is placed as index 2 of 3.
        if (!RowId(stayingIds[line], rowId)) continue;
        std::string set;
        std::vector<Variant> values;
        for (auto& [column, value] : qlk::contents::LinePlace(line, stayingIds.size())) {
            set += std::string(set.empty() ? "" : ",") + column + "=?";
            values.push_back(std::move(value));
        }
        values.emplace_back(rowId);
        orders.Execute("update shou set " + set + " where id=?", values);
    }
    transaction.Commit();
}

}  // namespace qlk::entry
