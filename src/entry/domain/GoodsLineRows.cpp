#include "entry/domain/GoodsLineRows.h"

#include <cstdint>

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
    const int count = static_cast<int>(stayingIds.size());
    for (int line = 0; line < count; ++line)
        if (RowId(stayingIds[line], rowId))
            orders.Execute("update shou set ordercount=?, orderno=? where id=?",
                           {Variant(count), Variant(line + 1), Variant(rowId)});
    transaction.Commit();
}

}  // namespace qlk::entry
