// devserver's shipping: the maker's ship endpoints with the orders they refuse, the router's
// pdd.logistics.online.send, and the faults the control path asks for.
#include <gtest/gtest.h>

#include "Devserver.h"
#include "SandboxAccounts.h"
#include "SandboxOrders.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

// Ships sandbox orders through the maker's endpoints and through the router, and checks which
// orders are refused and why. The server remembers shipped orders and their numbers, so the
// expectations within a test build on one another and their order matters. The control path
// changes how later requests are answered. Each test starts with a fresh server, so nothing
// shipped in one is seen by the other.
class ShipEndpoints : public ::testing::Test {
protected:
    // The sn text holds entries ended by a semicolon, each with carrier, number and order:
    // YTO,W1,<order>,; is one entry. An empty reply means that all went through, refused orders
    // come back as a comma-separated list before #ok, and a reply starting with error_ refuses the
    // whole request.
    std::string Ship(const std::string& endpoint, const std::string& sn,
                     const std::string& session = qlksandbox::kTaobaoSession) {
        return qlk::gbk::ToUtf8(http_.Post(server_.Origin() + "/qlkdata/qk/" + endpoint + ".jsp",
                                           qlk::gbk::FromUtf8("sess=" + session + "&sn=" + sn)));
    }
    std::string Router(const std::string& order, const std::string& waybill, const std::string& logistics = "115") {
        return http_.Post(server_.Origin() + "/api/router",
                          devservertest::RouterBody(devservertest::kClientA, devservertest::kSecretA,
                                                    {{"type", "pdd.logistics.online.send"},
                                                     {"timestamp", devservertest::RouterTimestamp()},
                                                     {"access_token", qlksandbox::kPddToken},
                                                     {"logistics_id", logistics},
                                                     {"order_sn", order},
                                                     {"tracking_number", waybill}}));
    }
    // A setting stays in force for the requests that follow, so a fault has to be ended with
    // fault=none.
    void Control(const std::string& query) { http_.Get(server_.Origin() + "/devserver/ship?" + query); }

    Devserver server_{{}};
    TIdHTTP http_;
};

TEST_F(ShipEndpoints, TheMakersEndpointsRefuseOtherShopsOrdersReusedNumbersAndUnshippedCancels) {
    const std::string a = qlksandbox::TaobaoTid(0), b = qlksandbox::TaobaoTid(1), c = qlksandbox::TaobaoTid(2);
    // This refusal must leave the order unshipped, since the next request ships it with the same
    // number.
    EXPECT_EQ(Ship("send", "YTO,W1," + a + ",;", "unknown").rfind("error_", 0), 0u);
    // The first entry takes W1, so the second is refused for reusing it and the third for an order
    // the shop does not have. One bad entry does not stop the good one.
    EXPECT_EQ(Ship("send", "YTO,W1," + a + ",;YTO,W1," + b + ",;YTO,W2,NOT-OURS,;"), b + ",NOT-OURS#ok")
        << "another buyer's order takes no number an order went with";
    EXPECT_EQ(Ship("send", "YTO,W1," + a + ",;"), "") << "the same order again with its number";
    EXPECT_EQ(Ship("sendon", "YTO,W5," + a + ",;"), a + "#ok") << "a shipped parcel keeps its number";
    // The third order was never shipped, so its cancel is refused, while the first order's cancel
    // succeeds and releases W1 for the next request.
    EXPECT_EQ(Ship("sendonca", "YTO,," + c + ",;YTO,," + a + ",;"), c + "#ok");
    EXPECT_EQ(Ship("consign", "YTO,W1," + b + ",;"), "") << "the number is free after the cancel";
    // An entry without a number is accepted here, and the order can still be sent with W9 further
    // down.
    EXPECT_EQ(Ship("dum", "YTO,," + c + ",;"), "");

    // One buyer's two orders leave in one parcel under one number.
    const std::vector<qlksandbox::MergedPair> pairs =
        qlksandbox::MergedPairs(qlksandbox::Shops()[0].user, qlksandbox::ReadRegions(qlktest::DataDir()));
    ASSERT_FALSE(pairs.empty());
    // Both entries carry W3 and are accepted, where two different buyers sharing W1 were refused
    // above.
    EXPECT_EQ(Ship("send", "YTO,W3," + pairs[0].head + ",;YTO,W3," + pairs[0].partner + ",O1,;"), "");

    // The first order was cancelled above, so it is not refused as already shipped; the refusal
    // follows from naming it on the control path.
    Control("orders=" + a);
    EXPECT_EQ(Ship("sendone", "YTO,," + a + ",;"), a + "#ok");
    // The same request is sent under three settings: refuse brings an error text, drop an
    // exception in the client, and none lets it through.
    Control("fault=refuse");
    EXPECT_EQ(Ship("send", "YTO,W9," + c + ",;").rfind("error_", 0), 0u);
    Control("fault=drop");
    EXPECT_THROW(Ship("send", "YTO,W9," + c + ",;"), std::exception);
    Control("fault=none");
    EXPECT_EQ(Ship("send", "YTO,W9," + c + ",;"), "");
    // The order already left with W9, so send refuses W8 for it; consign then accepts the very
    // same entry.
    EXPECT_EQ(Ship("send", "YTO,W8," + c + ",;"), c + "#ok");
    EXPECT_EQ(Ship("consign", "YTO,W8," + c + ",;"), "") << "重新发货 changes the number";
}

// The router ships an order of the shop once; one number ships several orders to one recipient,
// never an order to another; what it shipped, with which number, it lists.
TEST_F(ShipEndpoints, TheRouterShipsAnOrderOnceAndOneNumberOnlyToOneRecipient) {
    const std::vector<qlksandbox::MergedPair> pairs =
        qlksandbox::MergedPairs(qlksandbox::Shops()[1].user, qlksandbox::ReadRegions(qlktest::DataDir()));
    // Two pairs are needed: the first gives two orders for one recipient, the second an order for
    // somebody else.
    ASSERT_GE(pairs.size(), 2u);
    const std::string head = pairs[0].head, partner = pairs[0].partner, other = pairs[1].head;
    const std::string shipped = R"({"logistics_online_send_response":{"is_success":true,"request_id":"sandbox"}})";
    EXPECT_EQ(Router(head, "ZT1"), shipped);
    EXPECT_EQ(Router(partner, "ZT1"), shipped) << "merged: one parcel to one recipient";
    EXPECT_EQ(Ship("send", "YTO,ZT1," + qlksandbox::TaobaoTid(3) + ",;"), "")
        << "another platform knows nothing of the number";
    // The router refuses a repeat even with the same number, whereas the maker's send accepts one.
    const std::string repeat = Router(head, "ZT1");
    EXPECT_NE(repeat.find("error_response"), std::string::npos);
    EXPECT_NE(repeat.find("已发货"), std::string::npos);
    // Each row has one thing wrong: a number in use, no number, an unknown or empty logistics id,
    // or an unknown order. The order from the second pair must stay unshipped through all of them,
    // or a later row would meet a different refusal.
    const struct {
        std::string order, waybill, logistics, said;
    } refusals[] = {
        {other, "ZT1", "115", "运单号已被使用"},    {other, "", "115", "运单号不能为空"},
        {other, "ZT2", "999999", "物流公司不存在"}, {other, "ZT2", "", "物流公司不存在"},
        {"231211-1", "ZT2", "115", "订单不存在"},
    };
    for (const auto& r : refusals) {
        const std::string refused = Router(r.order, r.waybill, r.logistics);
        EXPECT_NE(refused.find("error_response"), std::string::npos) << refused;
        EXPECT_NE(refused.find(r.said), std::string::npos) << refused;
    }
    Control("orders=" + other);
    // ZT3 is a number not used so far, so the refusal can come only from the order's state.
    EXPECT_NE(Router(other, "ZT3").find("订单状态不可发货"), std::string::npos);
    // The list is compared whole, so a refused order that slipped in would show. Lines are
    // expected sorted by order number; min and max put the pair in that order whichever of the two
    // is smaller.
    EXPECT_EQ(http_.Get(server_.Origin() + "/devserver/ship/shipped"), std::min(head, partner) + "\tZT1\n" +
                                                                           std::max(head, partner) + "\tZT1\n" +
                                                                           qlksandbox::TaobaoTid(3) + "\tZT1\n");
}

}  // namespace
