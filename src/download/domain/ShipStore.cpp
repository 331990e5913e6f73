/*
 * Picks the stored rows a ship run sends and writes the outcome back to the order tables. The list
 * data set only chooses orders: their rows are then read again by tid, so lines the list does not
 * show still come along, and only a row with a blank tid is taken from the list itself.
 * ReadShipTarget makes the same choice for display and puts the list's cursor back, while
 * ReadOrdersToShip leaves the cursor moved. Both write functions work in a single transaction, so
 * an exception before the commit leaves no half-marked label.
 */
#include "download/domain/ShipStore.h"

#include <functional>
#include <optional>
#include <set>

#include "contents/domain/MergedOrder.h"
#include "platform/data/ADO.h"
#include "platform/text/SysUtils.h"

namespace qlk::download {

namespace {

using qlk::contents::OrderRow;

// These are the columns ShipRowOf asks for, apart from the id, which comes from the row itself. A
// field added there needs its column here too.
const std::vector<std::string> kShipColumns = {"gid",      "tid",     "订单号", "oid",  "odlb",       "cpcode", "快递",
                                               "快递单号", "channel", "退款",   "店铺", "ordercount", "outb"};

// The lookup is passed in so that one mapping serves both a list record and a stored order row.
// Blank or non-numeric text in a number column becomes 0.
ShipRow ShipRowOf(long long id, const std::function<std::string(const std::string&)>& text) {
    auto number = [&](const std::string& column) { return StrToIntDef(Trim(text(column)), 0); };
    ShipRow row;
    row.id = id;
    row.gid = number("gid");
    row.tid = text("tid");
    row.orderNo = text("订单号");
    row.oid = text("oid");
    row.odlb = number("odlb");
    row.cpcode = text("cpcode");
    row.courier = text("快递");
    row.waybills = text("快递单号");
    row.channel = text("channel");
    row.refund = text("退款");
    row.shop = text("店铺");
    row.orderCount = number("ordercount");
    row.outb = number("outb");
    return row;
}

// The stored rows of the order the listed row heads or lies in; a row of no order key alone.
void AppendOrderOf(TADOConnection& orders, TDataSet& list, std::vector<ShipRow>& rows) {
    const std::string tid = list.FieldByName("tid")->AsString();
    // Without a tid there is nothing to look the order up by, so the list's own record stands in
    // for it.
    if (Trim(tid).empty()) {
        rows.push_back(ShipRowOf(list.FieldByName("id")->AsLargeInt(),
                                 [&](const std::string& column) { return list.FieldByName(column)->AsString(); }));
        return;
    }
    for (const OrderRow& row : qlk::contents::ReadOrderRows(orders, tid, kShipColumns))
        rows.push_back(ShipRowOf(row.Id(), [&](const std::string& column) { return row.Text(column); }));
}

}  // namespace

// Ticked orders win; the cursor's order is read only when no tick holds up in the store. Rows of
// several orders lie one after another, each as ReadOrderRows returns them.
OrdersToShip ReadOrdersToShip(TADOConnection& orders, TDataSet& list, std::size_t current) {
    OrdersToShip run;
    if (!list.Active() || list.IsEmpty()) return run;
    // An order with several ticked records in the list is read once, at its first one.
    std::set<std::string> taken;
    std::optional<int> currentRecNo;
    std::size_t at = 0;
    for (list.First(); !list.Eof(); list.Next(), ++at) {
        // The scan moves the cursor, so the record number of row `current` is kept for the
        // fallback below.
        if (at == current) currentRecNo = list.RecNo();
        if (list.FieldByName("gid")->AsInteger() != 1) continue;
        run.ticked = true;
        if (taken.insert(list.FieldByName("tid")->AsString()).second) AppendOrderOf(orders, list, run.rows);
    }
    // The list may be older than the store, so a tick counts only if a stored row still has gid 1.
    // Stored gids 0, 2, 1, 2 start the run at position 2; gids 0, 2 drop the rows and fall back to
    // the cursor's order.
    if (run.ticked) {
        while (run.position < run.rows.size() && run.rows[run.position].gid != 1) ++run.position;
        run.ticked = run.position < run.rows.size();
        if (run.ticked) return run;
        run.rows.clear();
        run.position = 0;
    }
    // A `current` past the end of the list means its last record.
    if (!currentRecNo) currentRecNo = list.RecordCount();
    list.SetRecNo(*currentRecNo);
    const long long currentId = list.FieldByName("id")->AsLargeInt();
    AppendOrderOf(orders, list, run.rows);
    // The head under the cursor, or the head of the order of the line under it.
    for (std::size_t i = 0; i < run.rows.size(); ++i)
        if (run.rows[i].id == currentId && run.rows[i].gid < 2) run.position = i;
    return run;
}

// A preview of the run: counts the ticked orders shown, names those under the cursor when there
// are none, and counts the ticked orders the list leaves out.
ShipTarget ReadShipTarget(TADOConnection& orders, TDataSet& list, std::size_t current) {
    ShipTarget target;
    if (!list.Active() || list.IsEmpty()) return target;
    const int recNo = list.RecNo();
    std::set<long long> listed;
    std::set<std::string> ticked;
    // The cursor's row, or the last one when it stands past the end, as the run takes it.
    long long cursorId = 0;
    std::size_t at = 0;
    for (list.First(); !list.Eof(); list.Next(), ++at) {
        listed.insert(list.FieldByName("id")->AsLargeInt());
        // The id is overwritten up to row `current`, so with three rows and `current` 9 the third
        // one stays.
        if (at <= current) cursorId = list.FieldByName("id")->AsLargeInt();
        if (list.FieldByName("gid")->AsInteger() == 1) ticked.insert(list.FieldByName("tid")->AsString());
    }
    list.SetRecNo(recNo);
    target.tickedOrders = static_cast<int>(ticked.size());
    if (ticked.empty())
        if (const std::optional<OrderRow> head = qlk::contents::ReadLabelRow(orders, cursorId, {"订单号", "tid"})) {
            // Every platform order on the label leaves with it.
            std::vector<qlk::contents::ShipLine> lines;
            if (!Trim(head->Text("tid")).empty())
                for (const OrderRow& row : qlk::contents::ReadOrderRows(orders, head->Text("tid"), {"订单号"}))
                    lines.push_back({row.Text("订单号"), {}, {}});
            // A row with no tid, or one whose order has no stored rows, is named by its own order
            // number. Channel and refund stay empty in these lines because only the order numbers
            // are read from the result.
            if (lines.empty()) lines.push_back({head->Text("订单号"), {}, {}});
            for (const qlk::contents::PlatformOrder& order : qlk::contents::PlatformOrdersOf(lines))
                target.cursorOrders.push_back(order.orderNo);
        }
    std::set<std::string> elsewhere;
    TADOQuery query(orders);
    // Ticks are taken from the whole table, then those whose id the list showed are skipped and
    // the rest counted once per tid.
    query.SetSQL("select id,tid,订单号 from shou where gid=1 order by id");
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        if (listed.count(query.Fields()->Fields(0)->AsLargeInt())) continue;
        if (!elsewhere.insert(query.Fields()->Fields(1)->AsString()).second) continue;
        if (target.namedElsewhere.size() < kNamedElsewhere)
            target.namedElsewhere.push_back(query.Fields()->Fields(2)->AsString());
    }
    // The count covers all of these orders, even those past the limit of names collected above.
    target.tickedElsewhere = static_cast<int>(elsewhere.size());
    return target;
}

// Types are trimmed because RoadOf compares them exactly. If a shop name occurs twice, the record
// read last decides.
ShipShops ReadShipShops(TADOConnection& orders, const std::string& current) {
    ShipShops shops;
    shops.current = current;
    TADOQuery query(orders);
    query.SetSQL("select 用户名,type from tuser");
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        shops.types[query.Fields()->Fields(0)->AsString()] = Trim(query.Fields()->Fields(1)->AsString());
    return shops;
}

// The condition stands directly before the limit, so it can carry its own ordering when several
// templates match.
std::string TemplateWpid(TADOConnection& orders, const SqlFragment& condition) {
    return qlk::data::FirstText(orders, "select wpid from report where " + condition + " limit 1");
}

// An empty code is answered without a query, since it would otherwise match templates whose wpid
// is empty.
bool IsPddCourierCode(TADOConnection& orders, const std::string& code) {
    return !code.empty() &&
           !qlk::data::FirstText(
                orders, SqlFragment("select 1 from report where id like 'pdd%' and wpid=? limit 1", {Variant(code)}))
                .empty();
}

std::vector<std::string> PddTemplatesOfCourier(TADOConnection& orders, const std::string& name) {
    TADOQuery query(orders);
    // When the named template is absent or has no cid, the subquery yields null, the comparison
    // matches nothing and the list is empty.
    query.SetSQL(
        SqlFragment("select name from report where id like 'pdd%' and coalesce(wpid,'')<>'' and visible=1 "
                    "and cid=(select cid from report where name=? and coalesce(cid,'')<>'' limit 1) "
                    "order by sort,id",
                    {Variant(name)}));
    query.Open();
    std::vector<std::string> names;
    for (query.First(); !query.Eof(); query.Next()) names.push_back(query.Fields()->Fields(0)->AsString());
    return names;
}

std::string ShippedElsewhereWith(TADOConnection& orders, const std::string& orderNo, const std::string& tid) {
    TADOQuery query(orders);
    query.SetSQL(SqlFragment("select id from shou where 订单号=? and tid<>? and 已发货<>0 order by id",
                             {Variant(orderNo), Variant(tid)}));
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        // The number is read from the row that carries the label, which need not be the shipped
        // row found here. A label without a number is passed over and the next shipped row tried.
        const std::optional<OrderRow> label =
            qlk::contents::ReadLabelRow(orders, query.Fields()->Fields(0)->AsLargeInt(), {"快递单号"});
        const std::string number = label ? FirstWaybill(Trim(label->Text("快递单号"))) : std::string();
        if (!number.empty()) return number;
    }
    return {};
}

// Each row gets only the assignments its flags ask for. A row with both mark and untick binds
// `now`, then its id, in the order of the placeholders.
void WriteShipped(TADOConnection& orders, const std::vector<RowWrite>& writes, const std::string& now) {
    TADOTransaction transaction(&orders);
    for (const auto& write : writes) {
        std::string set;
        std::vector<Variant> values;
        if (write.mark) {
            // An outb of 2 moves on to 3 and other values stay. The send time is overwritten here,
            // unlike in MarkPddRowsShipped.
            set = "已发货=1,sendtime=?,outb=case when outb=2 then 3 else outb end";
            values.emplace_back(now);
        }
        if (write.untick) set += std::string(set.empty() ? "" : ",") + "gid=0";
        if (write.clearRefund) set += std::string(set.empty() ? "" : ",") + "退款=''";
        // Plans hold a write for each row of a label, changed or not; one with no assignment would
        // make an invalid statement.
        if (set.empty()) continue;
        values.emplace_back(write.id);
        orders.Execute("update shou set " + set + " where id=?", values);
    }
    transaction.Commit();
}

void MarkPddRowsShipped(TADOConnection& orders, const std::vector<long long>& ids, const std::string& now) {
    TADOTransaction transaction(&orders);
    // The first send time survives a repeated report. A gid of 2 or more is kept because it ties
    // the line to its head; 1 becomes 0, which removes the tick.
    for (long long id : ids)
        orders.Execute(
            "update shou set 已发货=1,sendtime=coalesce(sendtime,?),outb=case when outb=2 then 3 else outb end,"
            "gid=case when gid>=2 then gid else 0 end where id=?",
            {Variant(now), Variant(id)});
    transaction.Commit();
}

}  // namespace qlk::download
