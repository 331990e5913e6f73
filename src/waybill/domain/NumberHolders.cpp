/*
 * Finds the rows of `shou` that hold a waybill number, and puts numbers onto those rows or takes
 * them off. 快递单号 can hold several numbers parted by blanks, so RowsHolding matches whole numbers
 * inside it, and both the check for other orders and the removal start from the rows it returns.
 * Rows that share a non-empty tid count as one order. Removal and unprinting each run in a
 * transaction of their own, while the spread works under a savepoint, since the number store calls
 * it inside a transaction already begun.
 */
#include "waybill/domain/NumberHolders.h"

#include <algorithm>
#include <sstream>

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/text/SysUtils.h"

namespace qlk::waybill {

// By the number's index, and among the few rows of several parcels by the index that holds only
// them: a look-up that does not grow with the order file.
std::vector<NumberHolder> RowsHolding(TADOConnection& orders, const std::string& number) {
    std::vector<NumberHolder> rows;
    // An empty number would otherwise equal the 快递单号 of every row that has none yet.
    if (number.empty()) return rows;
    // The blanks added around both texts make instr match whole numbers only: 12 is found in "12
    // 34" but not in "123 45". Going through `id in` gives a row once even where both selects find
    // it.
    qlk::data::CachedStatement statement = orders.Prepared(
        "select id, coalesce(tid,''), coalesce(订单号,''), coalesce(快递单号,''), coalesce(outb,0) from shou "
        "where id in (select id from shou where 快递单号=?1 union all select id from shou where 快递单号 like '% %' "
        "and instr(' '||快递单号||' ', ' '||?1||' ')>0) order by id");
    statement->Bind(1, Variant(number));
    while (statement->Step())
        rows.push_back({.id = statement->Column(0).ToInt64(),
                        .tid = statement->Column(1).ToString(),
                        .orderNo = statement->Column(2).ToString(),
                        .numbers = statement->Column(3).ToString(),
                        .outb = static_cast<int>(statement->Column(4).ToInt64())});
    return rows;
}

std::vector<NumberHolder> OtherOrdersHolding(TADOConnection& orders, long long rowId, const std::string& number) {
    std::vector<NumberHolder> rows = RowsHolding(orders, number);
    std::string tid;
    for (const NumberHolder& row : rows)
        if (row.id == rowId) tid = row.tid;
    // The order's own row need not hold the number: the store asks before it writes a newly issued
    // one. The tid is then read by the row's id.
    if (tid.empty()) {
        qlk::data::CachedStatement own = orders.Prepared("select coalesce(tid,'') from shou where id=?");
        own->Bind(1, Variant(rowId));
        if (own->Step()) tid = own->Column(0).ToString();
    }
    // An empty tid is not compared, or every row without one would pass for the same order and
    // drop out of the result.
    std::erase_if(rows, [&](const NumberHolder& row) { return row.id == rowId || (!tid.empty() && row.tid == tid); });
    return rows;
}

std::string HolderNames(const std::vector<NumberHolder>& holders) {
    std::vector<std::string> names;
    for (const NumberHolder& holder : holders) {
        const std::string& name = holder.orderNo.empty() ? holder.tid : holder.orderNo;
        // An order with several rows is named once, at the place of its first row.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : "、") + name;
    return text;
}

std::vector<std::string> NumbersIn(const std::string& numbers) {
    std::istringstream in(numbers);
    std::vector<std::string> found;
    // `>>` skips any run of blanks, so leading or doubled ones yield no empty number.
    for (std::string one; in >> one;) found.push_back(std::move(one));
    return found;
}

std::string WithoutNumbers(const std::string& numbers, const std::vector<std::string>& gone) {
    std::string kept;
    // What stays is joined again with single blanks: "A B C" without B becomes "A C". An empty
    // result tells TakeOutOfOtherRows that the row has no number left.
    for (const std::string& one : NumbersIn(numbers))
        if (std::find(gone.begin(), gone.end(), one) == gone.end()) kept += (kept.empty() ? "" : " ") + one;
    return kept;
}

const std::vector<const char*>& WaybillColumns() {
    static const std::vector<const char*> columns = {"快递",       "快递单号", "cpcode",    "集包地",
                                                     "集包地编码", "目的地",   "目的地编码"};
    return columns;
}

std::vector<NumberHolder> TakeOutOfOtherRows(TADOConnection& orders, long long rowId,
                                             const std::vector<std::string>& gone) {
    std::vector<NumberHolder> changed;
    // A row that holds two of the numbers is found twice but kept once, still with its old
    // numbers, which the caller gets back.
    for (const std::string& number : gone)
        for (NumberHolder& row : RowsHolding(orders, number))
            if (row.id != rowId && std::none_of(changed.begin(), changed.end(),
                                                [&](const NumberHolder& seen) { return seen.id == row.id; }))
                changed.push_back(std::move(row));
    if (changed.empty()) return changed;
    std::string emptied;
    for (const char* column : WaybillColumns()) emptied += std::string(emptied.empty() ? "" : ",") + column + "=''";
    TADOTransaction transaction(&orders);
    for (const NumberHolder& row : changed) {
        // All of `gone` leaves in one pass, whichever number found the row. With A and B gone, "A
        // B" empties the waybill columns, while "A C" becomes "C" and keeps its courier and
        // destination.
        const std::string left = WithoutNumbers(row.numbers, gone);
        if (left.empty())
            orders.Execute("update shou set " + emptied + " where id=?", {Variant(row.id)});
        else
            orders.Execute("update shou set 快递单号=? where id=?", {Variant(left), Variant(row.id)});
    }
    transaction.Commit();
    return changed;
}

int UnprintOrdersWithoutNumber(TADOConnection& orders, const std::vector<std::string>& tids) {
    TADOTransaction transaction(&orders);
    int changed = 0;
    // The inner select looks at all rows of the tid, so one row with a number, or one shipped,
    // keeps the whole order printed. A 快递单号 of blanks or "0" counts as none. A tid listed twice is
    // not counted twice, as its rows are already 0 the second time.
    for (const std::string& tid : tids)
        changed += orders.Execute(
            "update shou set 快单打印=0 where tid=? and 快单打印<>0 and not exists (select 1 from shou g "
            "where g.tid=? and (trim(coalesce(g.快递单号,'')) not in ('','0') or g.已发货<>0))",
            {Variant(tid), Variant(tid)});
    transaction.Commit();
    return changed;
}

SpreadNumber SpreadWaybill(TADOConnection& db, long long headId, const std::string& tid, const std::string& replaced) {
    static const char* const kColumns[] = {"快递单号",   "快递",   "cpcode",    "目的地",
                                           "目的地编码", "集包地", "集包地编码"};
    std::string names;
    for (const char* column : kColumns) names += (names.empty() ? "" : ",") + std::string(column);
    // The rows read are the rows written.
    TADOSavepoint spread(db, "spread_waybill");
    TADOQuery head(db);
    head.SetSQL(SqlFragment("select " + names + " from shou where id=?", {Variant(headId)}));
    head.Open();
    SpreadNumber written;
    // Without a head row nothing is written, and both lists come back empty.
    if (head.IsEmpty()) return written;
    for (const char* column : kColumns) written.values.emplace_back(column, head.FieldByName(column)->Value());
    const std::vector<Variant> others = {Variant(tid), Variant(headId), Variant(replaced)};
    // The ids are read before the update because it overwrites the 快递单号 that picks the rows;
    // afterwards they could no longer be found by `replaced`. Only a row whose whole 快递单号 equals
    // `replaced` is taken.
    for (const std::string& id : qlk::data::FirstColumnTexts(
             db, SqlFragment("select id from shou where tid=? and id<>? and 快递单号=?", others)))
        written.rows.push_back(StrToInt64(id));
    db.Execute(SqlFragment("update shou set (" + names + ")=(select " + names +
                               " from shou where id=?) where tid=? and id<>? and 快递单号=?",
                           {Variant(headId), Variant(tid), Variant(headId), Variant(replaced)}));
    spread.Release();
    return written;
}

}  // namespace qlk::waybill
