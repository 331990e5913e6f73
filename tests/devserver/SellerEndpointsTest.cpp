// devserver's seller data for an authorisation: the maker's addr.jsp for the sandbox Taobao and
// Tmall shops, and the router's refund addresses of the sandbox Pinduoduo shop.
#include <gtest/gtest.h>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

using devservertest::kClientA;
using devservertest::kSecretA;

// Checks the seller data that two services return: addr.jsp, asked by session, and the router,
// asked by access token. Replies of addr.jsp are converted from GBK before they are searched,
// while router replies are searched as they arrive. The tests look for fragments of the JSON text
// instead of parsing it, so quotes and closing braces in the expected strings matter.
class SellerData : public ::testing::Test {
protected:
    std::string Post(const std::string& path, const std::string& body) {
        return http_.Post(server_.Origin() + path, body);
    }
    std::string Seller(const std::string& session) {
        return qlk::gbk::ToUtf8(Post("/qlkdata/qk/addr.jsp", "sess=" + session + "&sbm=0123456789AB"));
    }
    // RouterBody builds the request from the client id, its secret and the parameters; the
    // timestamp is taken anew for each call.
    std::string Refunds(const std::string& token) {
        return Post("/api/router", devservertest::RouterBody(kClientA, kSecretA,
                                                             {{"type", "pdd.refund.address.list.get"},
                                                              {"timestamp", devservertest::RouterTimestamp()},
                                                              {"access_token", token}}));
    }

    Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    TIdHTTP http_;
};

TEST_F(SellerData, AddrAnswersTheSellerOfAKnownSession) {
    const std::string taobao = Seller("sandbox-taobao-session");
    // The brace after the user_id fixes the end of the number and its place as the last field of
    // its object, so a longer number would not match.
    for (const char* part : {"\"nick\":\"沙箱淘宝店\"", "\"type\":\"C\"", "\"user_id\":2200000001}",
                             "\"country\":\"余杭区\"", "\"town\":\"五常街道\""})
        EXPECT_NE(taobao.find(part), std::string::npos) << part << " in " << taobao;
    // The single-quoted form belongs to the Tmall reply below; a Taobao reply must not carry it.
    EXPECT_EQ(taobao.find("'name'"), std::string::npos);
    // The second sandbox Taobao shop can be authorised again too.
    const std::string second = Seller("sandbox-taobao2-session");
    for (const char* part : {"\"nick\":\"沙箱淘宝二店\"", "\"user_id\":2200000002}",
                             "\"contact_name\":\"沙箱二店掌柜\"", "\"country\":\"滨江区\"", "\"town\":\"西兴街道\""})
        EXPECT_NE(second.find(part), std::string::npos) << part << " in " << second;

    const std::string tmall = Seller("sandbox-tmall-session");
    // Here the address fields stand in single quotes, and even the missing sign is the quoted word
    // null, so the fragments must be matched literally.
    for (const char* part : {"\"type\":\"B\"", "'name':'天猫寄件人'", "'sign':'null'"})
        EXPECT_NE(tmall.find(part), std::string::npos) << part << " in " << tmall;
    // The Tmall reply has no country field, unlike both Taobao replies above.
    EXPECT_EQ(tmall.find("country"), std::string::npos);

    // Pins just that no seller is named for an unknown session, not the wording of the answer.
    EXPECT_EQ(Seller("someone-else").find("\"nick\""), std::string::npos);
}

TEST_F(SellerData, TheRouterListsTheRefundAddressesOfTheSandboxShop) {
    const std::string reply = Refunds("sandbox-pdd-token");
    EXPECT_EQ(reply.rfind("{\"refund_address_list_get_response\"", 0), 0u) << reply;
    EXPECT_NE(reply.find("\"province_name\":\"广东省\""), std::string::npos);
    EXPECT_NE(reply.find("\"mall_id\":100200300}"), std::string::npos);
    // The token named expired must bring a message containing 已过期, which says that it has run out.
    EXPECT_NE(Refunds("expired").find("已过期"), std::string::npos);
}

}  // namespace
