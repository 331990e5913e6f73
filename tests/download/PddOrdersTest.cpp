// A Pinduoduo order becomes order rows and a row of recent: written through the order store into a
// real order file, read back column by column. No window is involved.
#include <gtest/gtest.h>

#include "contents/OrderRows.h"
#include "download/domain/JsonText.h"
#include "download/domain/OrderRows.h"
#include "download/domain/PddOrders.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::download::MappingSettings;
using qlk::download::OrderRow;
using qlk::download::OrderStore;
using qlk::download::Receiver;
using qlktest::Query;
using qlktest::Rows;

// An order of `items` with `more` members; receiver ciphertexts A, N and P.
std::string PddOrder(const std::string& sn, const std::string& items, const std::string& more = "") {
    // `more` goes in behind item_list with a comma of its own, so pass members without a leading
    // comma. The refund test finds refund_status and after_sales_status by their exact text and
    // length, so those two must keep their spelling here.
    return R"({"order_sn":")" + sn +
           R"(","confirm_time":"2023-12-10 09:05:00","created_time":"2023-12-10 09:00:00",)"
           R"("pay_amount":100.0,"postage":6.0,"province":"浙江省","city":"杭州市","town":"西湖区",)"
           R"("receiver_address":"~A~","receiver_name":"~N~","receiver_phone":"~P~","refund_status":1,)"
           R"("after_sales_status":0,"item_list":[)" +
           items + "]" + (more.empty() ? "" : "," + more) + "}";
}

// The price is written with six decimals, 10 as 10.000000, which JSON reads as the same number.
// The sku_id is 1 for every item, so the lines of one order differ by name here and not by sku.
std::string Item(const std::string& name, double price = 10, int count = 1, const std::string& more = "") {
    return R"({"goods_name":")" + name + R"(","goods_price":)" + std::to_string(price) + R"(,"goods_count":)" +
           std::to_string(count) + R"(,"goods_id":310000000001,"outer_goods_id":"CUP-1","sku_id":1)" +
           (more.empty() ? "" : "," + more) + "}";
}

class PddOrders : public ::testing::Test {
protected:
    // The receiver is handed to the mapping as already decrypted, so no router is needed. The
    // contents text is name and count, such as 杯*2.
    PddOrders() {
        settings_.status = {0, "等待发货"};
        settings_.selector = "拼多多店";
        settings_.autoMerge = true;
        settings_.lineContents = [](OrderRow& row) { return row.Text("品名") + "*" + row.Text("数量"); };
        receiver_ = {std::string("文三路1号"), std::string("张三"), std::string("13800000001")};
    }

    // Does what a run does for one order: reads its stored rows, maps the reply against them and
    // writes rows and recent within one step. Calling it twice with the same number therefore acts
    // as a second download. The JSON must have an order number, as the result of OrderNumber is
    // used unchecked.
    void Write(const std::string& json) {
        const auto order = qlk::download::ParseJson(json);
        ASSERT_TRUE(order) << json;
        OrderStore store(folder_.OrderDb());
        const std::string number = *qlk::download::OrderNumber(*order);
        store.Step([&] {
            auto mapped = qlk::download::MapPddOrder(*order, store.RowsOf(number), receiver_, settings_);
            for (const OrderRow& row : mapped.rows) store.Write(row);
            if (!mapped.recent.Empty()) store.Execute(mapped.recent);
        });
        store.Commit();
    }

    Rows Lines(const std::string& columns) {
        return Query(folder_.OrderDb(), "select " + columns + " from shou order by 订单号,orderno,id");
    }

    qlktest::ProgramFolder folder_;
    MappingSettings settings_;
    Receiver receiver_;
};

// The lines of one order stay one order, as a merge leaves it: the head with the order's amount
// and its goods count, the other lines beneath it; the whole order's contents follow.
TEST_F(PddOrders, ThreeGoodsLinesBecomeOneOrderOfThreeRows) {
    Write(PddOrder("P1", Item("杯", 10, 1) + "," + Item("碗", 5, 2, R"("outer_id":"BW-2")") + "," + Item("勺")));
    const Rows receiver = {{"13800000001", "", "浙江省", "杭州市", "西湖区", "文三路1号", "2023-12-10 09:05:00"}};
    EXPECT_EQ(Lines("手机,固话,省,城市,区,详细地址,paytime"), (Rows{receiver[0], receiver[0], receiver[0]}));
    // The head carries the whole order: 100.0 paid and 1 + 2 + 1 = 4 pieces, with 0.0 and 0 on the
    // lines beneath it. The second line has both an outer_id and an outer_goods_id, and the
    // outer_id BW-2 is the one stored.
    EXPECT_EQ(Lines("订单号,tid,orderno,ordercount,gid,odlb,品名,商家编码,内件信息,channel,statu,姓名,电话,地址,"
                    "付款总额,总数量,refound,num_iid"),
              (Rows{{"P1", "P1", "1", "3", "0", "1", "杯", "CUP-1", "-", "PIN_DUO_DUO", "等待发货", "张三",
                     "13800000001", "浙江省杭州市西湖区文三路1号", "100.0", "4", "0", "310000000001"},
                    {"P1", "P1", "2", "3", "3", "1", "碗", "BW-2", "-", "PIN_DUO_DUO", "等待发货", "已合并", "", "",
                     "0.0", "0", "0", "310000000001"},
                    {"P1", "P1", "3", "3", "3", "1", "勺", "CUP-1", "-", "PIN_DUO_DUO", "等待发货", "已合并", "", "",
                     "0.0", "0", "0", "310000000001"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select tid,tname,phon,addr,addrs from recent"),
              (Rows{{"P1", "~N~", "~P~", "~A~", ""}}));

    settings_.autoMerge = false;
    Write(PddOrder("P1", Item("杯") + "," + Item("碗")));
    // With merging off the two lines still in the reply change to 2. The reply no longer has the
    // third line, and its row keeps the 1 of the first write.
    EXPECT_EQ(Lines("odlb"), (Rows{{"2"}, {"2"}, {"1"}})) << "the third row is no longer the order's";
}

TEST_F(PddOrders, RefundedGoodsLineComesOffThePaymentAndSplitsTheOrder) {
    Write(PddOrder("P2", Item("杯", 10, 1) + "," + Item("碗", 10, 2, R"("refund_status":4)")));
    // The refunded line is 2 pieces at 10, so 100 less 20 leaves 80.0. odlb is 2 on both rows even
    // though merging is switched on.
    EXPECT_EQ(Lines("orderno,付款总额,odlb"), (Rows{{"1", "80.0", "2"}, {"2", "0.0", "2"}}));
}

struct RefundCase {
    int afterSales;
    const char* refundStatus;  // member text, or null for none
    const char* refund;        // 退款 afterwards
};

// Every order starts with 旧 in 退款, which tells three outcomes apart: a new text, a cleared one (6
// and 11), and one left alone (the unknown state 99). With after-sales state 0 the refund_status
// decides, so 3 gives 已申请.
TEST_F(PddOrders, AfterSalesAndRefundStatesGiveTheRefundText) {
    const RefundCase cases[] = {{10, "4", "已退款"},    {6, "1", ""},      {2, nullptr, "已申请"}, {0, "3", "已申请"},
                                {7, nullptr, "已同意"}, {11, nullptr, ""}, {99, nullptr, "旧"}};
    int n = 0;
    for (const RefundCase& c : cases) {
        const std::string sn = "R" + std::to_string(++n);
        qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine(sn, {{"退款", "旧"}}));
        std::string json = PddOrder(sn, Item("杯"));
        // 18 is the length of the member with its comma. The comma goes too, so leaving the member
        // out still gives valid JSON.
        json.replace(json.find(R"("refund_status":1,)"), 18,
                     c.refundStatus ? std::string(R"("refund_status":)") + c.refundStatus + "," : "");
        // 22 is the length of this member without a comma, so the one behind it stays.
        json.replace(json.find(R"("after_sales_status":0)"), 22,
                     R"("after_sales_status":)" + std::to_string(c.afterSales));
        Write(json);
        EXPECT_EQ(Query(folder_.OrderDb(), "select 退款 from shou where 订单号=?", {sn})[0][0], c.refund)
            << c.afterSales << "/" << (c.refundStatus ? c.refundStatus : "-");
    }
}

TEST_F(PddOrders, LandlineGoesToItsOwnColumn) {
    // A number with an area code goes to 固话 and leaves 手机 empty, while 电话 shows whichever number
    // there is.
    receiver_.phone = "0571-88886666";
    Write(PddOrder("P3", Item("杯")));
    EXPECT_EQ(Lines("手机,固话,电话"), (Rows{{"", "0571-88886666", "0571-88886666"}}));
}

TEST_F(PddOrders, ReceiverTextsTheRouterWouldNotDecryptAreNotWritten) {
    qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("P4", {{"姓名", "旧名"}, {"详细地址", "旧址"}}));
    // No value means "not decrypted", which differs from an empty text: the stored name and
    // address stay, and the phone that did arrive is still written.
    receiver_ = {std::nullopt, std::nullopt, std::string("13800000001")};
    Write(PddOrder("P4", Item("杯")));
    EXPECT_EQ(Lines("姓名,详细地址,手机"), (Rows{{"旧名", "旧址", "13800000001"}}));
}

// The platform's address has no town of its own: a town an earlier version of the order kept goes
// with the address it belonged to, on every row of the order (a merged line shows no address).
TEST_F(PddOrders, ANewAddressLeavesNoTownOfTheOldOne) {
    qlktest::InsertOrderRow(folder_.OrderDb(),
                            qlktest::WaitingLine("P8", {{"town", "五常街道"},
                                                        {"详细地址", "五常街道文一西路998号"},
                                                        {"地址", "浙江省杭州市余杭区五常街道文一西路998号"}}));
    Write(PddOrder("P8", Item("杯") + "," + Item("碗")));
    EXPECT_EQ(Lines("orderno,coalesce(town,''),详细地址,地址"),
              (Rows{{"1", "", "文三路1号", "浙江省杭州市西湖区文三路1号"}, {"2", "", "文三路1号", ""}}));
}

// YT1 stays although the platform reports YT2, while a stored "0" counts as no number and gives
// way to YT3. The line added to P5 gets no tracking number, and Z9, which is not in the reply, is
// untouched.
TEST_F(PddOrders, StoredOrderKeepsItsTrackingNumberAndGetsItsMissingLines) {
    qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("P5", {{"快递单号", "YT1"}}));
    qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("P6", {{"快递单号", "0"}}));
    qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("Z9", {{"品名", "别的"}}));
    Write(PddOrder("P5", Item("杯") + "," + Item("碗"), R"("tracking_number":"YT2")"));
    Write(PddOrder("P6", Item("杯"), R"("tracking_number":"YT3")"));
    EXPECT_EQ(
        Lines("订单号,orderno,快递单号,品名"),
        (Rows{{"P5", "1", "YT1", "杯"}, {"P5", "2", "", "碗"}, {"P6", "1", "YT3", "杯"}, {"Z9", "1", "", "别的"}}));
}

// A row an importer gave a line id of its own is no other line's: found by its goods, it is
// updated in place and takes the line's id from then on.
TEST_F(PddOrders, ARowWithAnImportersLineIdIsFoundByItsGoods) {
    // The row's num_iid equals the item's goods_id, 310000000001, and that is what ties them
    // together, as the oid and the name both differ. Afterwards oid holds the sku_id, 1.
    qlktest::InsertOrderRow(
        folder_.OrderDb(),
        qlktest::WaitingLine("P10", {{"oid", "P1001"}, {"num_iid", "310000000001"}, {"品名", "旧杯"}}));
    Write(PddOrder("P10", Item("杯")));
    EXPECT_EQ(Lines("oid,品名"), (Rows{{"1", "杯"}}));
}

// A line 分单 cut in two by its quantity stays two parts, each with its share, whatever the
// platform's line says.
TEST_F(PddOrders, ALineCutInTwoByItsQuantityKeepsItsParts) {
    // The parts share the order number P9 but have tids of their own. Their 2 and 1 pieces make up
    // the platform's 3, and neither part may take the full 3 or the order's payment of 100.
    qlktest::InsertOrderRow(
        folder_.OrderDb(),
        qlktest::WaitingLine(
            "P90",
            {{"订单号", "P9"}, {"oid", "1"}, {"品名", "杯"}, {"数量", "2"}, {"付款总额", "20"}, {"内件信息", "杯*2"}}));
    qlktest::InsertOrderRow(
        folder_.OrderDb(),
        qlktest::WaitingLine(
            "P91", {{"订单号", "P9"}, {"品名", "杯"}, {"数量", "1"}, {"付款总额", "10"}, {"内件信息", "杯*1"}}));
    Write(PddOrder("P9", Item("杯", 10, 3)));
    EXPECT_EQ(Lines("tid,数量,付款总额,内件信息"), (Rows{{"P90", "2", "20.0", "杯*2"}, {"P91", "1", "10.0", "杯*1"}}));
}

TEST_F(PddOrders, ShippedListMarksNewOrdersDoneAndEmptyGoodsListKeepsOneRow) {
    settings_.status = {1, "已发货"};
    Write(PddOrder("P7", ""));
    // printime takes the order's created_time of 09:00:00, not the confirm_time of 09:05:00. An
    // empty goods list still gives a row, but its line columns and channel stay empty.
    EXPECT_EQ(Lines("订单号,outb,printime,gid,orderno,channel,statu"),
              (Rows{{"P7", "2", "2023-12-10 09:00:00", "", "", "", ""}}));
}

TEST_F(PddOrders, LongAddressCiphertextsGoToTheirOwnColumnAndASecondDownloadUpdatesTheRow) {
    // The two tildes count towards the length: 253 + 2 = 255 and 254 + 2 = 256, one text on each
    // side of the limit for addr.
    const std::string a255(253, 'a'), a256(254, 'b');
    std::string json = PddOrder("P8", Item("杯"));
    Write(json.replace(json.find("~A~"), 3, "~" + a256 + "~"));
    json = PddOrder("P8", Item("杯"));
    Write(json.replace(json.find("~A~"), 3, "~" + a255 + "~"));
    // The first write puts 256 characters in addrs, the second 255 in addr. The count of 1 shows
    // that the row was updated, and the second write left the longer text in addrs.
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*),length(addr),length(addrs) from recent"),
              (Rows{{"1", "255", "256"}}));
}

TEST_F(PddOrders, DecryptionRequestsAndRepliesAreReadAsJson) {
    // The "+" stays as it is here; percent-encoding belongs to sending, after the text has been
    // signed.
    EXPECT_EQ(qlk::download::DecryptDataList("123", "a+b/c="), R"([{"data_tag":"123","encrypted_data":"a+b/c="}])");
    // The names around decrypted_data differ from those of a real reply, so the reader must not
    // depend on them. A refusal gives no value, which is what keeps stored receiver texts from
    // being overwritten.
    EXPECT_EQ(qlk::download::ReadDecrypted(R"({"r":{"list":[{"decrypted_data":"O\"Neil"}]}})"), "O\"Neil");
    EXPECT_EQ(qlk::download::ReadDecrypted(R"({"error_response":{"error_msg":"解密失败"}})"), std::nullopt);
}

}  // namespace
