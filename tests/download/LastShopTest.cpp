// 下载 straight after a start that brought back the shop of the last run: the requests carry that
// shop's token, not the token of the shop list's first row.
#include "DownloadFixture.h"
#include "platform/os/IniFiles.h"

namespace {

class LastShopDownload : public downloadtest::DownloadFixture {
protected:
    LastShopDownload() {
        // Before the shops of the tests, so theirs are not the list's first rows.
        AddShop("拼多多店", "pdd-token", "", "PIN_DUO_DUO", "拼多多");
        AddShop("淘宝二店", "token-B", "refresh-B");
    }
    // Starts as after a run that ended on `shop`, choosing nothing.
    void StartOn(const std::string& shop) {
        TIniFile(folder_.File("daviz.dba").string()).WriteString("secna", "lcomi", shop);
        program_.Start();
        ASSERT_EQ(Form1->DBLookupComboboxEh1->KeyValue().ToString(), shop);
    }
};

TEST_F(LastShopDownload, APinduoduoShopAsksTheRouterWithItsOwnToken) {
    Server().Script("/api/router", qlktest::FakeReply{.body = R"({"order_list_get_response":{"total_count":0,)"
                                                              R"("order_list":[]}})",
                                                      .contentType = "application/json"});
    StartOn("拼多多店");
    Download();
    const auto requests = Server().RequestsTo("/api/router");
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests)
        EXPECT_NE(request.body.find("&access_token=pdd-token&"), std::string::npos) << request.body;
    EXPECT_TRUE(Bodies("orderth.jsp").empty());
    EXPECT_EQ(ShopColumn("拼多多店", "down"), "1");
}

TEST_F(LastShopDownload, ATaobaoShopSendsItsOwnSession) {
    Script("orderth.jsp", downloadtest::Page({}));
    StartOn("淘宝二店");
    Download();
    const std::vector<std::string> bodies = Bodies("orderth.jsp");
    ASSERT_FALSE(bodies.empty());
    for (const std::string& body : bodies) EXPECT_EQ(body.rfind("sess=token-B&", 0), 0u) << body;
    EXPECT_TRUE(Server().RequestsTo("/api/router").empty());
}

}  // namespace
