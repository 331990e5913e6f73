// devserver's goods lists: the maker server's pages for the sandbox Taobao shop and the
// router's pdd.goods.list.get by pages.
#include <gtest/gtest.h>

#include <fstream>

#include "Devserver.h"
#include "platform/net/Deploy.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

using devservertest::kClientA;

class GoodsLists : public ::testing::Test {
protected:
    std::string Post(const std::string& path, const std::string& body) {
        return http_.Post(server_.Origin() + path, body);
    }

    std::string Router(const std::string& page, const std::string& pageSize) {
        return Post("/api/router", devservertest::RouterBody(kClientA, SecretA(),
                                                             {{"type", "pdd.goods.list.get"},
                                                              {"timestamp", devservertest::RouterTimestamp()},
                                                              {"access_token", "sandbox-pdd-token"},
                                                              {"is_onsale", "1"},
                                                              {"page", page},
                                                              {"page_size", pageSize}}));
    }

    static std::string SecretA() {
        return DeploySettings::Load(qlktest::DevelopmentDeployFile()).Key("PddClientSecretA");
    }

    Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    TIdHTTP http_;
};

TEST_F(GoodsLists, TaobaoListsComeInGbkForTheSandboxSessionOnly) {
    const std::string onSale = qlk::gbk::ToUtf8(Post("/qlkdata/qk/itemon.jsp", "sess=sandbox-taobao-session"));
    EXPECT_NE(onSale.find(R"({"num_iid":520000000001,"title":"夏季纯棉短袖T恤男宽松圆领"})"), std::string::npos)
        << onSale;
    EXPECT_EQ(onSale.find("帆布双肩包"), std::string::npos);
    const std::string offShelf = qlk::gbk::ToUtf8(Post("/qlkdata/qk/itemin.jsp", "sess=sandbox-taobao-session"));
    EXPECT_NE(offShelf.find("帆布双肩包"), std::string::npos);

    const std::string refused = Post("/qlkdata/qk/itemon.jsp", "sess=other");
    EXPECT_EQ(refused.rfind(R"({"error_response")", 0), 0u) << refused;
}

TEST_F(GoodsLists, TheRouterPagesThePinduoduoGoods) {
    const std::string first = Router("1", "2");
    EXPECT_NE(first.find(R"("goods_list":[{"goods_id":310000000001,"goods_name":"保温杯316不锈钢大容量")"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find(R"("total_count":3)"), std::string::npos);
    const std::string second = Router("2", "2");
    EXPECT_NE(second.find("杯刷长柄海绵"), std::string::npos) << second;
    EXPECT_EQ(second.find("保温杯"), std::string::npos);
}

}  // namespace
