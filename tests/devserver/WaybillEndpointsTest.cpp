// devserver's waybill services: each checks a request as its provider does and refuses a bad
// one in that provider's own failure shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "Devserver.h"
#include "SandboxAccounts.h"
#include "platform/net/IdHTTP.h"
#include "platform/printengine/PrintEngine.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;
using devservertest::ExpressDataBody;
using devservertest::RouterBody;

// The stand-in's placeholder keys (tools/devserver/development.ini).
using devservertest::kApiKey;
using devservertest::kClientB;
using devservertest::kLinkSecret;
using devservertest::kMerchant;
using devservertest::kSecretB;

// GoogleTest builds a new fixture for each test, so every test talks to a freshly started server
// whose balances nobody has drawn on. The provider helpers join their fields into a form body and
// leave the credentials to the caller, so a test can spoil one of them and keep the rest right.
class WaybillServices : public ::testing::Test {
protected:
    std::string Post(const std::string& path, const std::string& body) {
        return http_.Post(server_.Origin() + path, body);
    }

    // The digest is passed in rather than worked out here, so a test can pair any content with any
    // signature. The content goes into the body unencoded.
    std::string Link(const std::string& provider, const std::string& content, const std::string& digest) {
        return Post("/gateway/link.do", "logistic_provider_id=" + provider +
                                            "&msg_type=TMS_WAYBILL_SUBSCRIPTION_QUERY&logistics_interface=" + content +
                                            "&data_digest=" + digest);
    }
    std::string Express(const std::string& data, const std::string& merchant, const std::string& key) {
        return Post("/api/Eorderservice", ExpressDataBody(data, "1127", key, merchant));
    }
    // The default timestamp is evaluated anew at each call, so a test that names none sends the
    // current time.
    std::string Router(const std::string& token, const std::string& secret,
                       const std::string& timestamp = devservertest::RouterTimestamp()) {
        return Post("/api/router", RouterBody(kClientB, secret,
                                              {{"type", "pdd.waybill.search"},
                                               {"timestamp", timestamp},
                                               {"access_token", token},
                                               {"wp_code", "YTO"}}));
    }

    // Declared before http_, so the server is up before the client exists and outlives it on
    // teardown.
    Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    TIdHTTP http_;
};

// Moves on by one character after a hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(WaybillServices, TheLinkGatewayAnswersSignedQueriesOfItsAccount) {
    const std::string one = "{\"cpCode\":\"YTO\"}";
    const std::string reply = Link("sandbox-cainiao-provider", one, CainiaoLinkDigest(one, kLinkSecret));
    // rfind from position 0 can match at the start alone, which pins the opening of the reply.
    // This service sends success as the string "true", not as a JSON boolean.
    EXPECT_EQ(reply.rfind("{\"success\":\"true\",\"waybillApplySubscriptionCols\":[{\"cpCode\":\"YTO\"", 0), 0u)
        << reply;
    EXPECT_EQ(Count(reply, "\"branchName\""), 4u);
    EXPECT_NE(reply.find("\"quantity\":\"" + std::to_string(qlksandbox::kYtoBranchAvailable) + "\""),
              std::string::npos);

    const std::string all = Link("sandbox-cainiao-provider", "{}", CainiaoLinkDigest("{}", kLinkSecret));
    EXPECT_EQ(Count(all, "\"cpCode\""), 3u) << "an account check lists every subscribed courier";

    // Each request spoils one thing: the first is signed with the wrong secret, the second is
    // signed correctly but names an unknown provider.
    for (const auto& refused : {Link("sandbox-cainiao-provider", one, CainiaoLinkDigest(one, "wrong")),
                                Link("someone-else", one, CainiaoLinkDigest(one, kLinkSecret))}) {
        EXPECT_EQ(refused.rfind("{\"success\":\"false\"", 0), 0u) << refused;
        EXPECT_NE(refused.find("鉴权失败"), std::string::npos);
    }
}

TEST_F(WaybillServices, TheExpressDataServiceChecksMerchantSignatureAndAccount) {
    const std::string good =
        "{'ShipperCode':'ZTO','CustomerName':'sandbox-zto','CustomerPwd':'sandbox-zto-pwd',"
        "'StationCode':'S','StationName':'S'}";
    const std::string reply = Express(good, kMerchant, kApiKey);
    EXPECT_NE(reply.find("\"Success\":true"), std::string::npos) << reply;
    // The comma after 7 closes the number, so a balance of 70 would not pass.
    EXPECT_NE(reply.find("\"AvailableNum\":7,"), std::string::npos) << reply;

    std::string wrongPassword = good;
    // 15 is the length of "sandbox-zto-pwd". The search passes over the CustomerName value, which
    // stops at "sandbox-zto".
    wrongPassword.replace(wrongPassword.find("sandbox-zto-pwd"), 15, "guess");
    // Wrong key, wrong merchant, wrong account password. The last one is signed correctly over the
    // changed data, so the password alone causes its refusal.
    for (const auto& refused : {Express(good, kMerchant, "another-key"), Express(good, "7654321", kApiKey),
                                Express(wrongPassword, kMerchant, kApiKey)}) {
        EXPECT_NE(refused.find("\"Success\":false"), std::string::npos) << refused;
        EXPECT_NE(refused.find("\"Reason\":"), std::string::npos) << refused;
    }
}

TEST_F(WaybillServices, TheRouterChecksItsSignatureTheTokenAndTheTime) {
    const std::string reply = Router("sandbox-pdd-token", kSecretB);
    EXPECT_EQ(reply.rfind("{\"pdd_waybill_search_response\"", 0), 0u) << reply;
    EXPECT_EQ(Count(reply, "\"branch_name\""), 4u);
    // Swaps the first character for "f", keeping the secret's length. This needs a kSecretB that
    // does not itself begin with "f".
    EXPECT_NE(Router("sandbox-pdd-token", "f" + kSecretB.substr(1)).find("\"error_response\""), std::string::npos);
    EXPECT_NE(Router("expired", kSecretB).find("access_token已过期"), std::string::npos);
    // A minute's margin either side: the server reads its clock a moment after this one.
    const long long now = std::stoll(devservertest::RouterTimestamp());
    // 660 seconds is eleven minutes, one past the limit, and is tried on both sides of the clock.
    // The 540 seconds below are nine minutes, still inside it.
    for (long long off : {-660LL, 660LL})
        EXPECT_NE(Router("sandbox-pdd-token", kSecretB, std::to_string(now + off)).find("\"error_code\":10020"),
                  std::string::npos)
            << "a call more than ten minutes off the platform's clock is refused: " << off;
    EXPECT_NE(Router("sandbox-pdd-token", kSecretB, std::to_string(now - 540)).find("pdd_waybill_search_response"),
              std::string::npos);
}

TEST_F(WaybillServices, TheMakerProxyAnswersTheTaobaoShopsSubscriptions) {
    const std::string one = Post("/qlkdata/qk/waybserch1.jsp", "sess=sandbox-taobao-session&argu=SF");
    EXPECT_EQ(one.rfind("{\"cainiao_waybill_ii_search_response\"", 0), 0u) << one;
    EXPECT_NE(one.find("\"brand_code\":\"SF\""), std::string::npos);
    // The account dialog posts the whole code text and reads every courier.
    EXPECT_EQ(Count(Post("/qlkdata/qk/waybserch1.jsp", "sess=sandbox-taobao-session&x"), "\"cp_code\""), 3u);
    // Zero hits means the quantity key is absent from the reply, not that a balance of 0 is shown.
    EXPECT_EQ(Count(Post("/qlkdata/qk/waybserch1.jsp", "sess=sandbox-taobao-session&argu=ZTO"), "\"quantity\""), 0u);
    EXPECT_NE(Post("/qlkdata/qk/waybserch1.jsp", "sess=stolen&argu=YTO").find("Invalid session"), std::string::npos);
}

TEST_F(WaybillServices, ApplicationPagesAreServed) {
    // Looking for the closing tag shows that the page arrived to its end.
    for (const char* page :
         {"/taobao/login/member/login.jhtml", "/taobao/waybill/activateServiceProviders.htm", "/cainiao/login/login",
          "/cainiao/member/login2.htm", "/cainiao/site/miandan/subscribe/subscribe.htm", "/pdd/mms/logistics/open",
          "/pdd/waybill/logistics/open-service"})
        EXPECT_NE(http_.Get(server_.Origin() + page).find("</html>"), std::string::npos) << page;
}

}  // namespace
