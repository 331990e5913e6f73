// devserver's services behind the order-detail window and the order editor: the messenger state
// of a buyer.
#include <gtest/gtest.h>

#include "Devserver.h"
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
    EXPECT_EQ(Post("/muliuserstatus.aw", "beginnum=0&site=cntaobao&uids=a%26a"), "1") << "the escaped name is read whole";
    EXPECT_EQ(Post("/muliuserstatus.aw", "beginnum=0&site=cntaobao&uids="), "0");
}

}  // namespace
