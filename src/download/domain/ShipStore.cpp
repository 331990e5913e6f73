#include "download/domain/ShipStore.h"

#include "platform/data/ADO.h"

namespace qlk::download {

std::vector<ShipRow> ListedRows(TDataSet& orders) {
    std::vector<ShipRow> rows;
    if (!orders.Active()) return rows;
    rows.reserve(static_cast<std::size_t>(orders.RecordCount()));
    for (orders.First(); !orders.Eof(); orders.Next()) {
        auto text = [&](const char* name) { return orders.FieldByName(name)->AsString(); };
        auto number = [&](const char* name) { return orders.FieldByName(name)->AsInteger(); };
        ShipRow row;
        row.id = orders.FieldByName("id")->AsLargeInt();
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
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string TemplateWpid(TADOConnection& orders, const SqlFragment& condition) {
    return qlk::data::FirstText(orders, "select wpid from report where " + condition + " limit 1");
}

void WriteShipped(TADOConnection& orders, const std::vector<RowWrite>& writes, const std::string& now) {
    TADOTransaction transaction(&orders);
    for (const auto& write : writes) {
        std::string set;
        std::vector<Variant> values;
        if (write.mark) {
            set = "已发货=1,sendtime=?,outb=case when outb=2 then 3 else outb end";
            values.emplace_back(now);
        }
        if (write.untick) set += std::string(set.empty() ? "" : ",") + "gid=0";
        if (write.clearRefund) set += std::string(set.empty() ? "" : ",") + "退款=''";
        if (set.empty()) continue;
        values.emplace_back(write.id);
        orders.Execute("update shou set " + set + " where id=?", values);
    }
    transaction.Commit();
}

void MarkPddRowShipped(TADOConnection& orders, long long id, const std::string& now) {
    orders.Execute(
        "update shou set 已发货=1,sendtime=coalesce(sendtime,?),outb=case when outb=2 then 3 else outb end,"
        "gid=case when gid>=2 then gid else 0 end where id=?",
        {Variant(now), Variant(id)});
}

}  // namespace qlk::download
