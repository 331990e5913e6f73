// devserver's commands on issued numbers: giving numbers back through each provider, with the
// refusals for collected and already returned numbers, and the area service's sorting marks.
#include <gtest/gtest.h>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"
#include "platform/printengine/PrintEngine.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

using devservertest::kClientB;
using devservertest::kLinkSecret;
using devservertest::kSecretB;

// Gives waybill numbers back through three providers and asks the area service for sorting marks.
// Proxy, Link and Router wrap one number in their provider's request format and share a signature,
// so one loop can run the same three steps on all of them. The server remembers returned numbers,
// which is why the steps within the loop must keep their order.
class WaybillCommandServices : public ::testing::Test {
public:
    // The helpers are public because the test takes their addresses through this class's name; C++
    // does not allow that for protected members from the derived class that TEST_F creates.
    std::string Post(const std::string& path, const std::string& body) {
        return http_.Post(server_.Origin() + path, body);
    }

    std::string Proxy(const std::string& number) {
        return Post("/qlkdata/qk/cancel1.jsp", "sess=sandbox-taobao-session&cp=YTO&outid=" + number);
    }
    std::string Link(const std::string& number) {
        // One string serves both as the parameter and as the input of the digest, so the two
        // cannot differ.
        const std::string content = "{\"cpCode\":\"YTO\",\"waybillCode\":\"" + number + "\"}";
        return Post("/gateway/link.do",
                    "logistic_provider_id=sandbox-cainiao-provider&msg_type=TMS_WAYBILL_DISCARD"
                    "&logistics_interface=" +
                        content + "&data_digest=" + CainiaoLinkDigest(content, kLinkSecret));
    }
    // Uses the second client's id and secret, which must belong together.
    std::string Router(const std::string& number) {
        return Post("/api/router", devservertest::RouterBody(kClientB, kSecretB,
                                                             {{"type", "pdd.waybill.cancel"},
                                                              {"timestamp", devservertest::RouterTimestamp()},
                                                              {"access_token", "sandbox-pdd-token"},
                                                              {"waybill_code", number},
                                                              {"wp_code", "YTO"}}));
    }

protected:
    Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    TIdHTTP http_;
};

TEST_F(WaybillCommandServices, ANumberGoesBackOnceAndACollectedOneNever) {
    // Pairs each way of sending with the text that marks success there; Link reports it as a
    // quoted string, the other two as a plain true.
    const struct {
        std::string (WaybillCommandServices::*send)(const std::string&);
        const char* accepted;
    } providers[] = {{&WaybillCommandServices::Proxy, "\"cancel_result\":true"},
                     {&WaybillCommandServices::Link, "\"discardResult\":\"true\""},
                     {&WaybillCommandServices::Router, "\"cancel_result\":true"}};
    int n = 0;
    for (const auto& p : providers) {
        // A new number per provider, YT9001 to YT9003, keeps one provider's cancel from causing
        // the next one's refusal.
        const std::string number = "YT900" + std::to_string(++n);
        EXPECT_NE((this->*p.send)(number).find(p.accepted), std::string::npos) << n;
        const std::string again = (this->*p.send)(number);
        EXPECT_NE(again.find("该单号已取消"), std::string::npos) << again;
        // The word true must be missing altogether, so that a refusal cannot also carry a success
        // flag.
        EXPECT_EQ(again.find("true"), std::string::npos) << again;
        // The prefix LS makes a number count as collected: LSYT9001 was never given back, yet it
        // is refused, and with a different message from the repeat.
        const std::string collected = (this->*p.send)("LS" + number);
        EXPECT_NE(collected.find("快件已揽收，不能取消"), std::string::npos) << collected;
    }
    EXPECT_NE(Post("/qlkdata/qk/cancel1.jsp", "sess=other&cp=YTO&outid=YT1").find("Invalid session"),
              std::string::npos);
}

TEST_F(WaybillCommandServices, TheAreaServiceAnswersAMarkPerRegionCode) {
    // The mark joins a name with the code's first three and last two digits: 310101 gives 310-01,
    // and 640100 below gives 640-00. The printed mark adds -1.
    const std::string shanghai = Post("/zto/api_utf8/baseArea?msg_type=GET_AREA&data=310101", "");
    EXPECT_NE(shanghai.find("\"mark\":\"沪中 310-01\""), std::string::npos) << shanghai;
    EXPECT_NE(shanghai.find("\"printMark\":\"沪中 310-01-1\""), std::string::npos) << shanghai;
    EXPECT_NE(Post("/zto/api_utf8/baseArea?msg_type=GET_AREA&data=640100", "").find("\"mark\":\"中转 640-00\""),
              std::string::npos);
    // A code that is not a number gets a reply without either mark field.
    const std::string unknown = Post("/zto/api_utf8/baseArea?msg_type=GET_AREA&data=abc", "");
    EXPECT_EQ(unknown.find("mark"), std::string::npos) << unknown;
}

}  // namespace
