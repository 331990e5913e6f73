// devserver's services behind the order-detail window and the order editor: the messenger state
// of a buyer.
#include <gtest/gtest.h>

#include "Devserver.h"
#include "SandboxOrders.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

class DetailServices : public ::testing::Test {
protected:
    std::string Post(const std::string& path, const std::string& body) {
        return http_.Post(server_.Origin() + path, qlk::gbk::FromUtf8(body));
    }

    Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    TIdHTTP http_;
};

TEST_F(DetailServices, TheMessengerStateDependsOnTheBuyer) {
    // "ac" adds up to an even number, "ab" to an odd one.
    EXPECT_EQ(Post("/muliuserstatus.aw", "beginnum=0&site=cntaobao&uids=ac"), "1");
    EXPECT_EQ(Post("/muliuserstatus.aw", "beginnum=0&site=cntaobao&uids=ab"), "0");
    EXPECT_EQ(Post("/muliuserstatus.aw", "beginnum=0&site=cntaobao&uids=a%26a"), "1")
        << "the escaped name is read whole";
    EXPECT_EQ(Post("/muliuserstatus.aw", "beginnum=0&site=cntaobao&uids="), "0");
}

TEST_F(DetailServices, ReachabilityAndRevealStandIns) {
    EXPECT_EQ(Post("/qlkdata/qk/reacha.jsp", "adr=深圳市南山区粤海街道&sn=zhongtong,1,;tiantian,0,;"),
              "zhongtong,1,;tiantian,0,;");
    EXPECT_EQ(Post("/qlkdata/qk/reacha.jsp", "adr=深圳市南山区西丽镇新村&sn=zhongtong,1,;tiantian,0,;"),
              "zhongtong,1,;")
        << "some couriers do not reach villages";

    // Base64 of "王五" and of the long address hold "+" and "/": the program sends "+" as "%2B".
    const std::string name = "~546L5LqU~", address = "~5bm/5Lic55yB5rex5Zyz5biC~";
    EXPECT_EQ(Post("/pdd/control/decrypt/v1/receiverName/", "sess=sandbox-pdd-token&order=P1&cryp=" + name),
              R"({"success":true,"decrypted_data":"王五"})")
        << "the service answers in UTF-8";
    EXPECT_NE(Post("/pdd/control/decrypt/v1/receiverAddress/", "sess=sandbox-pdd-token&order=P1&cryp=" + address)
                  .find("decrypted_data"),
              std::string::npos);
    EXPECT_EQ(
        Post("/pdd/control/decrypt/v1/receiverPhone/", "sess=sandbox-pdd-token&order=P1&cryp=").find("decrypted_data"),
        std::string::npos);

    // A Taobao receiver id carries name|mobile|phone|address.
    const std::string oaid = "~546L5LqUfDEzODAwMDAwMDA1fHznp5HmioDlm63ot68x5Y+3~";
    const std::string reply =
        qlk::gbk::ToUtf8(Post("/qlkdata/qk/oaiddecrypt.jsp",
                              "sess=sandbox-taobao-session&argu=[{\"oaid\":\"" + oaid + "\",\"tid\":\"T1\"}]"));
    EXPECT_NE(reply.find(R"("name":"王五","mobile":"13800000005","phone":"","address_detail":"科技园路1号")"),
              std::string::npos)
        << reply;
    EXPECT_EQ(
        qlk::gbk::ToUtf8(Post("/qlkdata/qk/oaiddecrypt.jsp", "sess=sandbox-taobao-session&argu=[{\"oaid\":\"x\"}]"))
            .find("\"name\":"),
        std::string::npos);
    // A sandbox order is revealed by its number, without an address.
    const std::string sandboxReply = qlk::gbk::ToUtf8(
        Post("/qlkdata/qk/oaiddecrypt.jsp",
             "sess=sandbox-taobao-session&argu=[{\"oaid\":\"oaid12\",\"tid\":\"" + qlksandbox::TaobaoTid(0) + "\"}]"));
    EXPECT_NE(sandboxReply.find("\"name\":\"" + qlksandbox::TaobaoRecipient(0).name + "\""), std::string::npos)
        << sandboxReply;
    EXPECT_EQ(sandboxReply.find("address_detail"), std::string::npos);
}

TEST_F(DetailServices, CourierPagesAndTheSearch) {
    const std::string page = http_.Get(server_.Origin() + "/couriers/zto/GuestService/SiteQuery?Province=x");
    EXPECT_NE(page.find("中通"), std::string::npos);
    EXPECT_NE(page.find("left:calc(50% + 26px);top:447px"), std::string::npos) << "the input where the step clicks";
    EXPECT_NE(
        http_.Get(server_.Origin() + "/couriers/sto/Service/CustomerService?active_li=2").find("/couriers/sto-img/wd"),
        std::string::npos);
    EXPECT_NE(http_.Get(server_.Origin() + "/search/s?wd=%E4%B8%AD%E9%80%9A").find("<p id=\"wd\">中通</p>"),
              std::string::npos);
}

}  // namespace
