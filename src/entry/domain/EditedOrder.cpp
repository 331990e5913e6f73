/*
 * Reads a stored order back for editing and fills the working table its goods lines are shown
 * from. The head row is found first and kept whole as text by column; its ordercount then decides
 * whether the lines come from a second query or from the head itself. The resulting column and
 * value pairs are already in the shape FillGoodsTable inserts, so the two steps share no other
 * state.
 */
#include "entry/domain/EditedOrder.h"

#include <algorithm>

#include "platform/data/ADO.h"

namespace qlk::entry {

namespace {

// The gid starts at 0 instead of being copied from the order row, because in the goods lines a 1
// marks a ticked line.
LineValues LineOf(TDataSet& row) {
    return {{"gid", 0},
            {"编码", row.FieldByName("商家编码")->AsString()},
            {"品名", row.FieldByName("品名")->AsString()},
            {"规格", row.FieldByName("规格")->AsString()},
            {"单价", row.FieldByName("单价")->AsFloat()},
            {"数量", row.FieldByName("数量")->AsInteger()},
            {"id", row.FieldByName("id")->AsString()}};
}

}  // namespace

// The shared empty string lets a missing column return a reference that stays valid, without
// adding the column to head.
const std::string& EditedOrder::Text(const std::string& column) const {
    static const std::string none;
    const auto found = head.find(column);
    return found == head.end() ? none : found->second;
}

std::optional<EditedOrder> ReadEditedOrder(TADOConnection& orders, const Variant& listedId, const std::string& tid,
                                           int listedGid) {
    TADOQuery head(orders);
    if (listedGid < 2)
        head.SetSQL(SqlFragment("select * from shou where id=?", {listedId}));
    else
        head.SetSQL(SqlFragment("select * from shou where tid=? order by gid, orderno limit 1", {Variant(tid)}));
    head.Open();
    if (head.IsEmpty()) return std::nullopt;
    EditedOrder order;
    order.id = head.FieldByName("id")->AsInteger();
    for (int i = 0; i < head.FieldCount(); ++i) {
        TField* field = head.Fields()->Fields(i);
        order.head[field->FieldName()] = field->AsString();
    }
    // An ordercount of 0 or less is read as 1, and the head row then serves as the single line.
    const int count = std::max(1, head.FieldByName("ordercount")->AsInteger());
    if (count > 1) {
        TADOQuery rows(orders);
        rows.SetSQL(
            SqlFragment("select ordercount,id,商家编码,品名,规格,单价,数量 from shou where tid=? "
                        "order by orderno, id limit ?",
                        {Variant(order.Text("tid")), Variant(count)}));
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next()) order.lines.push_back(LineOf(rows));
    } else {
        order.lines.push_back(LineOf(head));
    }
    return order;
}

void FillGoodsTable(TADOConnection& orders, const std::vector<LineValues>& lines) {
    TADOTransaction transaction(&orders);
    orders.Execute("delete from itemp");
    for (const auto& line : lines) {
        std::string names, marks;
        std::vector<Variant> values;
        for (const auto& [column, value] : line) {
            // Column names become part of the statement and are quoted, while the values are
            // bound. Two columns give "gid","编码" with ?,? as marks.
            names += (names.empty() ? "\"" : ",\"") + column + "\"";
            marks += marks.empty() ? "?" : ",?";
            values.push_back(value);
        }
        orders.Execute("insert into itemp (" + names + ") values (" + marks + ")", values);
    }
    transaction.Commit();
}

// Only one leading copy is cut: with town A镇, A镇A镇1号 becomes A镇1号. An address shorter than the
// town cannot match and is returned whole.
std::string WithoutTown(const std::string& address, const std::string& town) {
    if (town.empty() || address.compare(0, town.size(), town) != 0) return address;
    return address.substr(town.size());
}

}  // namespace qlk::entry
