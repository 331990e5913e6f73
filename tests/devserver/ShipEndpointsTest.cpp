// devserver's shipping: the maker's ship endpoints with the orders they refuse, the router's
// pdd.logistics.online.send, and the faults the control path asks for.
#include <gtest/gtest.h>

#include "Devserver.h"
#include "SandboxAccounts.h"
#include "SandboxOrders.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"

namespace {

using devservertest::Devserver;

class ShipEndpoints : public ::testing::Test {
protected:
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
    void Control(const std::string& query) { http_.Get(server_.Origin() + "/devserver/ship?" + query); }

    Devserver server_{{}};
    TIdHTTP http_;
};

TEST_F(ShipEndpoints, TheMakersEndpointsRefuseOtherShopsOrdersReusedNumbersAndUnshippedCancels) {
    const std::string a = qlksandbox::TaobaoTid(0), b = qlksandbox::TaobaoTid(1), c = qlksandbox::TaobaoTid(2);
    EXPECT_EQ(Ship("send", "YTO,W1," + a + ",;", "unknown").rfind("error_", 0), 0u);
    EXPECT_EQ(Ship("send", "YTO,W1," + a + ",;YTO,W1," + b + ",;YTO,W2,NOT-OURS,;"), b + ",NOT-OURS#ok");
    EXPECT_EQ(Ship("send", "YTO,W1," + a + ",;"), "") << "the same order again with its number";
    EXPECT_EQ(Ship("sendonca", "YTO,," + c + ",;YTO,," + a + ",;"), c + "#ok");
    EXPECT_EQ(Ship("consign", "YTO,W1," + b + ",;"), "") << "the number is free after the cancel";
    EXPECT_EQ(Ship("dum", "YTO,," + c + ",;"), "");

    Control("orders=" + a);
    EXPECT_EQ(Ship("sendone", "YTO,," + a + ",;"), a + "#ok");
    Control("fault=refuse");
    EXPECT_EQ(Ship("send", "YTO,W9," + c + ",;").rfind("error_", 0), 0u);
    Control("fault=drop");
    EXPECT_THROW(Ship("send", "YTO,W9," + c + ",;"), std::exception);
    Control("fault=none");
    EXPECT_EQ(Ship("send", "YTO,W9," + c + ",;"), "");
}

TEST_F(ShipEndpoints, TheRouterShipsAnOrderOnceAndRefusesWhatItCannotShip) {
    EXPECT_EQ(Router("231211-1", "ZT1"),
              R"({"logistics_online_send_response":{"is_success":true,"request_id":"sandbox"}})");
    const std::string repeat = Router("231211-1", "ZT1");
    EXPECT_NE(repeat.find("error_response"), std::string::npos);
    EXPECT_NE(repeat.find("已发货"), std::string::npos);
    for (const std::string& refused :
         {Router("231211-2", ""), Router("231211-2", "ZT2", "999999"), Router("231211-2", "ZT2", "")}) {
        EXPECT_NE(refused.find("error_response"), std::string::npos) << refused;
        EXPECT_EQ(refused.find("已发货"), std::string::npos) << refused;
    }
    Control("orders=231211-3");
    EXPECT_EQ(Router("231211-3", "ZT3").find("is_success"), std::string::npos);
}

}  // namespace
