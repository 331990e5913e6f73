// devserver's Taobao order download: the sandbox shops' trades page by page, in GBK or UTF-8, the
// refresh window's limit, a trade's memo, the token renewal and the faults the control path asks for.
#include <gtest/gtest.h>

#include <ctime>

#include "Devserver.h"
#include "SandboxAccounts.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"

namespace {

using devservertest::Devserver;

// A server-zone time `days` from now.
std::string ServerTime(int days) {
    const std::time_t at = std::time(nullptr) + 8 * 3600 + days * 24 * 3600;
    std::tm parts{};
    gmtime_r(&at, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

class DownloadEndpoints : public ::testing::Test {
protected:
    std::string Post(const std::string& endpoint, const std::string& body) {
        return http_.Post(server_.Origin() + "/qlkdata/qk/" + endpoint, qlk::gbk::FromUtf8(body));
    }
    std::string Orders(const std::string& endpoint, const std::string& session, const std::string& start,
                       const std::string& end, int page, const std::string& status = "") {
        return Post(endpoint, "sess=" + session + "&type=&status=" + status + "&start=" + start + "&end=" + end +
                                  "&page=" + std::to_string(page) + "&userid=x&userati=00000000");
    }
    void Fault(const std::string& mode) { http_.Get(server_.Origin() + "/devserver/download?fault=" + mode); }

    Devserver server_{{}};
    TIdHTTP http_;
};

TEST_F(DownloadEndpoints, TradesComePageByPageInTheShopsOwnEncoding) {
    const std::string first = Orders("orderth.jsp", qlksandbox::kTaobaoSession, ServerTime(-7), ServerTime(1), 1);
    EXPECT_FALSE(qlk::gbk::IsValidUtf8(first)) << "the first shop answers in GBK";
    const std::string text = qlk::gbk::ToUtf8(first);
    EXPECT_EQ(text.rfind(R"({"trades_sold_get_response":{"has_next":true,)", 0), 0u);
    int pages = 1;
    std::string page = text, all = text;
    while (page.find("\"has_next\":true") != std::string::npos && pages < 10) {
        page =
            qlk::gbk::ToUtf8(Orders("orderth.jsp", qlksandbox::kTaobaoSession, ServerTime(-7), ServerTime(1), ++pages));
        all += page;
    }
    EXPECT_EQ(pages, 4);
    for (const char* kind : {"\"type\":\"cod\"", "WAIT_SELLER_AGREE", "TRADE_CLOSED", "\"seller_flag\":3",
                             "\"has_buyer_message\":true", "},{\"oid\"", "儿童卡通杯"})
        EXPECT_NE(all.find(kind), std::string::npos) << kind;

    const std::string second =
        Orders("orderth.jsp", qlksandbox::kTaobaoSecondSession, ServerTime(-7), ServerTime(1), 1);
    EXPECT_TRUE(qlk::gbk::IsValidUtf8(second));
    EXPECT_NE(second.find("\"total_results\":30"), std::string::npos);

    // A refresh window may span a day at most.
    EXPECT_NE(qlk::gbk::ToUtf8(Orders("orderih.jsp", qlksandbox::kTaobaoSession, ServerTime(-2), ServerTime(0), 1))
                  .find("跨度不能超过一天"),
              std::string::npos);
    EXPECT_EQ(Orders("orderth.jsp", "unknown", ServerTime(-7), ServerTime(1), 1).rfind("{\"error_response\"", 0), 0u);
}

TEST_F(DownloadEndpoints, MemoTokenAndFaults) {
    const std::string page =
        qlk::gbk::ToUtf8(Orders("orderth.jsp", qlksandbox::kTaobaoSession, ServerTime(-7), ServerTime(1), 1));
    const size_t flagged = page.find("\"seller_flag\":");
    ASSERT_NE(flagged, std::string::npos);
    const size_t tid = page.find("\"tid\":\"");
    const std::string number = page.substr(tid + 7, page.find('"', tid + 7) - tid - 7);
    const std::string memo =
        qlk::gbk::ToUtf8(Post("orderfu.jsp", std::string("sess=") + qlksandbox::kTaobaoSession + "&tid=" + number));
    EXPECT_NE(memo.find("\"seller_memo\":"), std::string::npos) << memo;

    const std::string renewed = Post("token.jsp", std::string("resess=") + qlksandbox::kTaobaoSecondRefresh);
    EXPECT_NE(renewed.find(std::string("\"access_token\":\"") + qlksandbox::kTaobaoSecondSession + "\""),
              std::string::npos);
    EXPECT_NE(renewed.find("r2_expires_in"), std::string::npos);

    Fault("expire");
    EXPECT_EQ(Post("token.jsp", std::string("resess=") + qlksandbox::kTaobaoSecondRefresh).find("r2_expires_in"),
              std::string::npos);
    Fault("refuse");
    EXPECT_EQ(Orders("orderth.jsp", qlksandbox::kTaobaoSession, ServerTime(-7), ServerTime(1), 1)
                  .rfind("{\"error_response\"", 0),
              0u);
    Fault("detail");
    EXPECT_THROW(Post("orderfull.jsp", std::string("sess=") + qlksandbox::kTaobaoSession + "&tid=" + number),
                 std::exception);
    Fault("none");
    EXPECT_NE(Orders("orderth.jsp", qlksandbox::kTaobaoSession, ServerTime(-7), ServerTime(1), 1).find("trades_sold"),
              std::string::npos);
}

}  // namespace

namespace {

TEST(PddOrderEndpoints, OrderListsByConfirmTimeTheirReceiversDecryptedAndTheRoutersRefusals) {
    Devserver server{{}};
    TIdHTTP http;
    auto call = [&](std::vector<std::pair<std::string, std::string>> pairs) {
        pairs.insert(pairs.begin(),
                     {{"timestamp", devservertest::RouterTimestamp()}, {"access_token", qlksandbox::kPddToken}});
        return http.Post(server.Origin() + "/api/router",
                         devservertest::RouterBody(devservertest::kClientA, devservertest::kSecretA, pairs));
    };
    const std::time_t now = std::time(nullptr);
    std::string orders;
    for (std::time_t start = now - 7 * 86400; start < now; start += 86401)
        orders += call({{"type", "pdd.order.list.get"},
                        {"order_status", ""},
                        {"refund_status", "5"},
                        {"start_confirm_at", std::to_string(start)},
                        {"end_confirm_at", std::to_string(start + 86400)},
                        {"page", "1"},
                        {"page_size", "100"}});
    EXPECT_NE(orders.find(R"({"order_list_get_response":{"total_count":)"), std::string::npos);
    for (const char* kind : {"\"refund_status\":3", "},{\"goods_count\""})
        EXPECT_NE(orders.find(kind), std::string::npos) << kind;
    // Every receiver text is a stand-in ciphertext; one address is longer than 255 characters.
    const size_t at = orders.find("\"receiver_name\":\"~");
    ASSERT_NE(at, std::string::npos);
    const std::string cipher = orders.substr(at + 17, orders.find('"', at + 17) - at - 17);
    bool longAddress = false;
    for (size_t a = 0; (a = orders.find("\"receiver_address\":\"", a)) != std::string::npos; ++a)
        longAddress = longAddress || orders.find('"', a + 20) - a - 20 > 255;
    EXPECT_TRUE(longAddress);
    const std::string decrypted = call({{"type", "pdd.open.decrypt.mask.batch"},
                                        {"data_list", R"([{"data_tag":"1","encrypted_data":")" + cipher + R"("}])"}});
    EXPECT_NE(decrypted.find("\"decrypted_data\":\""), std::string::npos) << decrypted;

    EXPECT_NE(call({{"type", "pdd.order.number.list.increment.get"},
                    {"start_confirm_at", std::to_string(now - 1801)},
                    {"end_confirm_at", std::to_string(now)}})
                  .find("error_response"),
              std::string::npos);
    http.Get(server.Origin() + "/devserver/download?fault=expire");
    EXPECT_NE(call({{"type", "pdd.order.list.get"}, {"start_confirm_at", "0"}, {"end_confirm_at", "1"}}).find("已过期"),
              std::string::npos);
}

}  // namespace
