// 确定 on an opened order writes back what the seller changed since it was opened and nothing
// else: a value nobody touched stays as the order holds it, a null one too, and a line whose
// goods the seller changed is marked as the seller's (商品已改), the mark a download keeps them by.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "contents/OrderRows.h"
#include "entry/domain/EditedOrder.h"
#include "entry/domain/FormRules.h"
#include "entry/domain/ManualOrder.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::entry::ManualOrder;
using qlk::entry::OrderLine;
using qlktest::Query;

// Every column of every row as SQL quotes it, so a null and an empty text differ: by row id and
// column name.
using StoredRows = std::map<std::string, std::map<std::string, std::string>>;

class EditWrites : public ::testing::Test {
protected:
    EditWrites() {
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
    }

    // A merged order of two lines as a download leaves it: no merchant code, unit price,
    // properties, sender or insured value (nulls), its second line refunded and so left off the
    // head's text.
    void StoreOrder() {
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        for (int line = 1; line <= 2; ++line)
            qlktest::InsertOrderRow(folder_.OrderDb(),
                                    qlktest::MergedLine("E1", line, 2,
                                                        {{"channel", "TB"},
                                                         {"店铺", "店A"},
                                                         {"name", "王五"},
                                                         {"品名", line == 1 ? "T恤" : "袜子"},
                                                         {"数量", std::to_string(line)},
                                                         {"总数量", line == 1 ? "3" : "0"},
                                                         {"付款总额", line == 1 ? "59.4" : "0"},
                                                         {"运费", "0"},
                                                         {"退款", line == 2 ? "已申请" : ""},
                                                         {"内件信息", line == 1 ? "T恤  *1\r\n" : ""}}));
        qlktest::Execute(folder_.OrderDb(),
                         "update shou set 商家编码=null, 单价=null, properties=null, "
                         "sendname=null, sendphone=null, 保价金额=null, buyer_nick=null");
    }

    StoredRows Stored() {
        std::string columns;
        const std::vector<std::string> names = qlktest::ColumnsOf(folder_.OrderDb(), "shou");
        for (const std::string& name : names) columns += (columns.empty() ? "quote(\"" : ",quote(\"") + name + "\")";
        StoredRows rows;
        for (const auto& row : Query(folder_.OrderDb(), "select " + columns + " from shou order by id"))
            for (std::size_t c = 0; c < names.size(); ++c) rows[row[0]][names[c]] = row[c];
        return rows;
    }

    // The order as 修改订单 shows it, with `change` made by the seller, then 确定.
    void OpenChangeAndConfirm(const std::function<void(ManualOrder&, std::vector<OrderLine>&)>& change) {
        const auto opened = qlk::entry::ReadEditedOrder(
            orders_, Variant(Query(folder_.OrderDb(), "select id from shou where gid=0")[0][0]), "", 0);
        ASSERT_TRUE(opened);
        std::vector<OrderLine> lines;
        for (const auto& values : opened->lines) {
            std::map<std::string, std::string> line;
            for (const auto& [column, value] : values) line[column] = value.ToString();
            lines.push_back({line["品名"], line["规格"], line["编码"], line["单价"], line["数量"], line["id"], 0});
        }
        auto head = [&opened](const char* column) {
            const auto found = opened->head.find(column);
            return found == opened->head.end() ? std::string() : found->second;
        };
        ManualOrder shown;
        shown.orderNo = head("订单号");
        shown.time = head("creatime");
        shown.buyer = head("昵称");
        shown.recipient = head("姓名");
        shown.mobile = head("手机");
        shown.province = head("省");
        shown.city = head("城市");
        shown.district = head("区");
        shown.detail = head("详细地址");
        shown.total = head("付款总额");
        shown.freight = head("运费");
        shown.memo = head("卖家备注");
        qlk::entry::RowRules rules = qlk::entry::SaveRules(false, true, false);
        rules.opened = qlk::entry::OpenedOrder{head("tid"), shown, lines};
        ManualOrder order = shown;
        change(order, lines);
        std::vector<qlk::entry::OrderPart> parts = {
            {head("tid"), qlk::entry::LinesToSave(lines, lines.front(), true, true)}};
        qlk::entry::MarkRefundedLines(orders_, parts);
        for (qlk::entry::OrderPart& part : parts) qlk::entry::ComposePartContents(part, {}, {});
        qlk::entry::WriteOrder(orders_, order, parts, rules);
    }

    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
};

// What changed between two readings: "line:column" (line 1 heads the order).
std::set<std::string> Changed(const StoredRows& before, const StoredRows& after) {
    std::set<std::string> changed;
    for (const auto& [id, columns] : before)
        for (const auto& [column, value] : columns)
            if (after.at(id).at(column) != value) changed.insert(columns.at("orderno") + ":" + column);
    return changed;
}

TEST_F(EditWrites, OnlyWhatTheSellerChangedIsWritten) {
    using Change = std::function<void(ManualOrder&, std::vector<OrderLine>&)>;
    const struct {
        const char* what;
        Change change;
        std::set<std::string> changed;
    } cases[] = {
        {"nothing", [](ManualOrder&, std::vector<OrderLine>&) {}, {}},
        {"the remark", [](ManualOrder& o, std::vector<OrderLine>&) { o.memo = "改过"; }, {"1:卖家备注"}},
        {"the buyer",
         [](ManualOrder& o, std::vector<OrderLine>&) { o.buyer = "买家甲"; },
         {"1:buyer_nick", "1:昵称", "2:buyer_nick"}},
        {"the total", [](ManualOrder& o, std::vector<OrderLine>&) { o.total = "50"; }, {"1:付款总额"}},
        {"cash on delivery",
         [](ManualOrder& o, std::vector<OrderLine>&) { o.cashOnDelivery = true; },
         {"1:代收金额", "1:type", "1:cod", "2:代收金额", "2:type"}},
        {"the first line's goods name",
         [](ManualOrder&, std::vector<OrderLine>& lines) { lines[0].name = "长袖T恤"; },
         {"1:品名", "1:商品已改", "1:内件信息"}},
        {"the refunded line's quantity",
         [](ManualOrder&, std::vector<OrderLine>& lines) { lines[1].quantity = "3"; },
         {"2:数量", "2:商品已改", "1:总数量"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreOrder();
        const StoredRows before = Stored();
        OpenChangeAndConfirm(c.change);
        EXPECT_EQ(Changed(before, Stored()), c.changed);
    }
}

}  // namespace
