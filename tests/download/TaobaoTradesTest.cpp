// A Taobao trade becomes order rows: written through the order store into a real order file, read
// back column by column. No window is involved.
#include <gtest/gtest.h>

#include "contents/OrderRows.h"
#include "download/domain/JsonText.h"
#include "download/domain/OrderRows.h"
#include "download/domain/TaobaoTrades.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::download::EUnreadableTrade;
using qlk::download::MappingSettings;
using qlk::download::OrderRow;
using qlk::download::OrderStore;
using qlk::download::TradeDetails;
using qlktest::Query;
using qlktest::Rows;

// Maps trades against a real order file in a temporary program folder. Tests change settings_
// before Write() when they need another status, and read the result back with Lines(), which
// queries the file itself and not the store.
class TaobaoTrades : public ::testing::Test {
protected:
    TaobaoTrades() {
        // The status the download asked for, as index and text. Index 0 is the waiting list;
        // AnotherStatusMarksANewOrderAsDoneOnItsHeadRow shows what another index changes.
        settings_.status = {0, "等待发货"};
        settings_.selector = "淘宝店";
        settings_.autoMerge = true;
        // Gives the contents a form that is easy to foresee: a T恤 with the quantity 1 becomes
        // "T恤*1".
        settings_.lineContents = [](OrderRow& row) { return row.Text("品名") + "*" + row.Text("数量"); };
    }

    // Maps one trade written as JSON and writes it, as a download does.
    void Write(const std::string& json, const TradeDetails& details = {}) {
        const auto trade = qlk::download::ParseJson(json);
        ASSERT_TRUE(trade) << json;
        OrderStore store(folder_.OrderDb());
        // Dereferenced without a check, so Write() may only be given trades with a readable
        // number; refusals are tested on MapTaobaoTrade directly.
        const std::string number = *qlk::download::TradeNumber(*trade);
        store.Step([&] {
            // The mapper gets the rows already stored under this number, so that it can update
            // them, and a callback through which it can reach the orders merged into this one.
            auto mapped = qlk::download::MapTaobaoTrade(*trade, store.RowsOf(number), details, settings_,
                                                        [&] { return store.RowsJoinedTo(number); });
            // Rows released from a merged order belong to other order numbers and come back apart
            // from the trade's own; both kinds have to be written.
            for (const OrderRow& row : mapped.released) store.Write(row);
            for (const OrderRow& row : mapped.rows) store.Write(row);
        });
        // Lines() reads through the file, so the rows have to be committed before a test can look
        // at them.
        store.Commit();
    }

    // Sorted by order number, then line number, then id, so that the expected rows have a fixed
    // order.
    Rows Lines(const std::string& columns, const std::string& where = "1=1") {
        return Query(folder_.OrderDb(),
                     "select " + columns + " from shou where " + where + " order by 订单号,orderno,id");
    }

    qlktest::ProgramFolder folder_;
    MappingSettings settings_;
};

// The second line differs from the first where it matters: a refund has been asked for, and its
// seller type is B, which gives the channel TM where C gives TB.
const char* kTwoLines = R"({"tid":"T1","payment":"100.00","post_fee":"8.00","status":"WAIT_SELLER_SEND_GOODS",
  "created":"2023-12-10 09:00:00","pay_time":"2023-12-10 09:05:00","type":"fixed","buyer_nick":"买家",
  "receiver_name":"张三","receiver_mobile":"13800000001","receiver_state":"浙江省","receiver_city":"杭州市",
  "receiver_district":"西湖区","receiver_address":"文三路1号",
  "orders":{"order":[
   {"title":"T恤","num":1,"num_iid":520000000001,"price":"80.00","total_fee":"80.00","refund_status":"NO_REFUND",
    "outer_iid":"TS-1","seller_type":"C","oid":"T1-1"},
   {"title":"帽子","num":2,"num_iid":520000000002,"price":"10.00","total_fee":"20.00",
    "refund_status":"WAIT_SELLER_AGREE","outer_iid":"HT-2","seller_type":"B","oid":"T1-2"}]}})";

// Each line of a trade is an order row of its own, as the merge finds it; the trade's columns are
// on its first line's row.
TEST_F(TaobaoTrades, TwoLinesWithARefundedOneBecomeTwoRowsOfTheirOwn) {
    Write(kTwoLines);
    // The trade's payment is 100.00 but the first row holds 80.0: the refunded line's 20.00 is not
    // in it. Payment and postage stay empty on the second row, so that adding up the rows counts
    // them once.
    EXPECT_EQ(Lines("订单号,tid,orderno,ordercount,gid,odlb,付款总额,运费,退款,channel,品名,数量,num_iid,"
                    "商家编码,内件信息,statu,pay_time,creatime,姓名,电话,地址,店铺,总数量,oid"),
              (Rows{{"T1",
                     "T1",
                     "1",
                     "1",
                     "0",
                     "2",
                     "80.0",
                     "8.0",
                     "",
                     "TB",
                     "T恤",
                     "1",
                     "520000000001",
                     "TS-1",
                     "T恤*1",
                     "等待发货",
                     "2023-12-10 09:05:00",
                     "2023-12-10 09:00:00",
                     "张三",
                     "13800000001",
                     "浙江省杭州市西湖区文三路1号",
                     "淘宝店",
                     "1",
                     "T1-1"},
                    {"T1",
                     "T1",
                     "2",
                     "1",
                     "0",
                     "2",
                     "",
                     "",
                     "已申请",
                     "TM",
                     "帽子",
                     "2",
                     "520000000002",
                     "HT-2",
                     "帽子*2",
                     "等待发货",
                     "2023-12-10 09:05:00",
                     "2023-12-10 09:00:00",
                     "张三",
                     "13800000001",
                     "浙江省杭州市西湖区文三路1号",
                     "淘宝店",
                     "2",
                     "T1-2"}}));

    // A second download updates the same rows, whatever happened to them meanwhile.
    Query(folder_.OrderDb(), "update shou set gid=1,快单打印=1");
    Write(kTwoLines);
    // Still two rows: gid is set back to 0 because each line stands alone again, while the printed
    // mark survives.
    EXPECT_EQ(Lines("orderno,gid,快单打印,付款总额"), (Rows{{"1", "0", "1", "80.0"}, {"2", "0", "1", ""}}));
}

// A recipient the seller changed in the order form stays, the platform's receiver id too; the
// trade's other columns are written as ever.
TEST_F(TaobaoTrades, ARecipientTheSellerChangedStaysThroughTheNextDownload) {
    Write(kTwoLines);
    Query(folder_.OrderDb(),
          "update shou set 姓名='唐文静',name='唐文静',手机='15838512571',电话='15838512571',oaid='',"
          "详细地址='文三路200号',地址='浙江省杭州市西湖区文三路200号',收件人已改=1 where orderno=1");
    std::string trade = kTwoLines;
    trade.insert(trade.find("\"orders\""), R"("oaid":"OA1",)");
    // The first "8.00" in the text is the postage, as "80.00" does not contain it. The new value
    // shows that the changed row is still updated outside its recipient.
    trade.replace(trade.find("8.00"), 4, "9.00");
    Write(trade);
    EXPECT_EQ(Lines("姓名,手机,详细地址,地址,oaid,运费", "orderno=1"),
              (Rows{{"唐文静", "15838512571", "文三路200号", "浙江省杭州市西湖区文三路200号", "", "9.0"}}));
    EXPECT_EQ(Lines("oaid", "orderno=2"), (Rows{{"OA1"}})) << "a line nobody changed takes the platform's";
}

// The trade has no pay_time, so both rows take created instead. The amount to collect and the
// other fees, 5.00 + 3.00 = 8.0, stand on the first row only.
TEST_F(TaobaoTrades, CashOnDeliveryTakesItsCreationTimeAsPaymentTime) {
    Write(
        R"({"tid":"C1","payment":"50.00","type":"cod","created":"2023-12-10 08:00:00","status":"WAIT_SELLER_SEND_GOODS",
      "cod_fee":"5.00","order_tax_fee":"3.00",
      "orders":{"order":[{"title":"袜子","num":1,"price":"20.00","total_fee":"20.00"},
                         {"title":"手套","num":1,"price":"30.00","total_fee":"30.00"}]}})");
    EXPECT_EQ(Lines("orderno,cod,代收金额,pay_time,paytime,type,其它"),
              (Rows{{"1", "1", "50.0", "2023-12-10 08:00:00", "2023-12-10 08:00:00", "cod", "8.0"},
                    {"2", "0", "", "2023-12-10 08:00:00", "2023-12-10 08:00:00", "cod", ""}}));
}

struct KeyCase {
    const char* name;
    const char* members;  // inside the trade object, after its tid
    // Column names separated by commas, in the same order as the values in expected.
    const char* columns;
    std::vector<std::string> expected;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class TradeKeys : public TaobaoTrades, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TradeKeys, WriteTheirColumns) {
    const KeyCase& c = GetParam();
    // The members are set between the tid and the closing brace, so they must form a valid list
    // without a comma at either end.
    Write(std::string(R"({"tid":"K1",)") + c.members + "}");
    const Rows rows = Lines(c.columns);
    // Exactly one row is expected even from the cases that have no orders list at all.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], c.expected);
}

// In the first town case the region and the second 留下街道 are cut from the address, which leaves
// 留下街道某路1号; 地址 then puts province, city and district in front once. A town missing from the
// address is not added to it. A landline goes before the mobile with a space between, and a meal
// name before the SKU text. An SKU code replaces the item code unless it is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, TradeKeys,
    ::testing::Values(
        KeyCase{
            "MobileAlone", R"("receiver_mobile":"13800000001")", "手机,固话,电话", {"13800000001", "", "13800000001"}},
        KeyCase{"MobileAndLandline",
                R"("receiver_mobile":"13800000001","receiver_phone":"0571-1234")",
                "电话",
                {"0571-1234 13800000001"}},
        KeyCase{
            "TownRepeatedInFrontOfTheAddress",
            R"("receiver_state":"浙江省","receiver_city":"杭州市","receiver_district":"西湖区","receiver_town":"留下街道",
                   "receiver_address":"留下街道浙江省杭州市西湖区留下街道某路1号")",
            "详细地址,地址,town",
            {"留下街道某路1号", "浙江省杭州市西湖区留下街道某路1号", "留下街道"}},
        KeyCase{
            "TownNotRepeated",
            R"("receiver_state":"浙江省","receiver_city":"杭州市","receiver_district":"西湖区","receiver_town":"留下街道",
                   "receiver_address":"某路1号")",
            "详细地址,地址",
            {"某路1号", "浙江省杭州市西湖区某路1号"}},
        KeyCase{"MealAndSku",
                R"("orders":{"order":[{"item_meal_name":"套餐一","sku_properties_name":"颜色:红","title":"杯"}]})",
                "规格,properties",
                {"套餐一 颜色:红", "套餐一 颜色:红"}},
        KeyCase{
            "SkuAlone", R"("orders":{"order":[{"sku_properties_name":"颜色:红","title":"杯"}]})", "规格", {"颜色:红"}},
        KeyCase{"MealAlone", R"("orders":{"order":[{"item_meal_name":"套餐一","title":"杯"}]})", "规格", {"套餐一"}},
        KeyCase{"EmptySkuCodeKeepsTheItemCode",
                R"("orders":{"order":[{"outer_iid":"A-1","outer_sku_id":"","title":"杯"}]})",
                "商家编码",
                {"A-1"}},
        KeyCase{"SkuCodeWins",
                R"("orders":{"order":[{"outer_iid":"A-1","outer_sku_id":"A-1-红","title":"杯"}]})",
                "商家编码",
                {"A-1-红"}},
        KeyCase{"FlaggedTradeTakesTheFetchedMemoOnlyWhenFlagged", R"("seller_flag":0)", "旗帜,卖家备注", {"0", ""}},
        KeyCase{"WaitingListLeavesNewOrdersOpen", R"("created":"2023-12-01 10:00:00")", "outb,printime", {"0", ""}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// The first write has both texts. The second comes without them and must not clear what is stored,
// although the flag itself moves from 2 to 3.
TEST_F(TaobaoTrades, MemoAndMessageAreWrittenWhenFetched) {
    Write(R"({"tid":"F1","seller_flag":2,"has_buyer_message":true})", TradeDetails{"加急", "请发顺丰"});
    EXPECT_EQ(Lines("旗帜,卖家备注,message,买家留言"), (Rows{{"2", "加急", "1", "请发顺丰"}}));
    // A reply that lacked the member stores nothing.
    Write(R"({"tid":"F1","seller_flag":3,"has_buyer_message":true})", TradeDetails{});
    EXPECT_EQ(Lines("旗帜,卖家备注,买家留言"), (Rows{{"3", "加急", "请发顺丰"}}));
}

TEST_F(TaobaoTrades, AnotherStatusMarksANewOrderAsDoneOnItsHeadRow) {
    settings_.status = {1, "已发货"};
    Write(R"({"tid":"S1","created":"2023-12-01 10:00:00","status":"WAIT_BUYER_CONFIRM_GOODS",
      "orders":{"order":[{"title":"杯","num":1},{"title":"碗","num":1}]}})");
    // Only the head row is marked, with outb 2 and the trade's creation time as printime. In the
    // waiting list the same columns stay at 0 and empty, as the last case of TradeKeys shows.
    EXPECT_EQ(Lines("orderno,statu,outb,printime"),
              (Rows{{"1", "已发货", "2", "2023-12-01 10:00:00"}, {"2", "已发货", "0", ""}}));
}

// A closed trade's partners in a merged order become orders of their own again, each addressed as
// its own rows say: as the seller changed it, not as the platform gives the closed trade.
TEST_F(TaobaoTrades, ClosedTradeReleasesTheOrdersMergedIntoIt) {
    const auto db = folder_.OrderDb();
    // Shared by both stored rows: the recipient as the seller changed it, marked as changed, in an
    // order joined from two.
    const qlktest::Columns edited = {{"name", "唐文静"},  {"手机", "15838512571"}, {"省", "北京"},
                                     {"城市", "北京市"},  {"区", "朝阳区"},        {"详细地址", "某街2号"},
                                     {"收件人已改", "1"}, {"ordercount", "2"}};
    qlktest::Columns head = edited, sub = edited;
    head.insert(head.end(), {{"姓名", "唐文静"}, {"品名", "杯"}});
    sub.insert(sub.end(), {{"订单号", "P2"},
                           {"orderno", "2"},
                           {"gid", "3"},
                           {"buyer_nick", "nick-p2"},
                           {"姓名", "已合并"},
                           {"品名", "碗"},
                           {"数量", "2"}});
    qlktest::InsertOrderRow(db, qlktest::WaitingLine("M1", head));
    qlktest::InsertOrderRow(db, qlktest::WaitingLine("M1", sub));
    // The closed trade names another recipient and another house number; neither may turn up in
    // the rows below.
    Write(R"({"tid":"M1","status":"TRADE_CLOSED","receiver_name":"O'Brien","receiver_mobile":"13800000009",
      "receiver_state":"北京","receiver_city":"北京市","receiver_district":"朝阳区","receiver_address":"某街1号",
      "orders":{"order":[{"title":"杯","num":1}]}})");
    EXPECT_EQ(Lines("订单号,tid,gid,orderno,ordercount,昵称,姓名,电话,地址,statu,内件信息"),
              (Rows{{"M1", "M1", "0", "1", "1", "", "唐文静", "", "", "已关闭", "杯*1"},
                    {"P2", "P2", "0", "1", "1", "nick-p2", "唐文静", "15838512571", "北京北京市朝阳区某街2号",
                     "等待发货", "碗*2"}}));
}

// The one stored row of T1 is taken over by the first line and a second row is added. U9 was
// inserted right after it and must not be used for the missing line.
TEST_F(TaobaoTrades, StoredOrderWithFewerRowsGetsItsMissingLineAppendedAndLeavesTheNextOrderAlone) {
    const auto db = folder_.OrderDb();
    qlktest::InsertOrderRow(db, qlktest::WaitingLine("T1", {{"品名", "旧"}}));
    qlktest::InsertOrderRow(db, qlktest::WaitingLine("U9", {{"品名", "别的订单"}}));
    Write(kTwoLines);
    EXPECT_EQ(Lines("订单号,orderno,品名"), (Rows{{"T1", "1", "T恤"}, {"T1", "2", "帽子"}, {"U9", "1", "别的订单"}}));
}

TEST_F(TaobaoTrades, UnreadableTradesAreRefusedWhole) {
    OrderStore store(folder_.OrderDb());
    // All four are valid JSON, so the refusal comes from the mapper: no number, an object as
    // payment, a list as title, and a payment that is not a number. A single bad member refuses
    // the whole trade, so no half-read order is returned.
    for (const char* json :
         {R"({"payment":"1.00"})", R"({"tid":"X1","payment":{"a":1}})",
          R"({"tid":"X1","orders":{"order":[{"title":["杯"]}]}})", R"({"tid":"X1","payment":"abc"})"}) {
        const auto trade = qlk::download::ParseJson(json);
        ASSERT_TRUE(trade);
        EXPECT_THROW(qlk::download::MapTaobaoTrade(*trade, {}, {}, settings_), EUnreadableTrade) << json;
    }
}

}  // namespace
