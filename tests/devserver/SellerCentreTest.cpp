// devserver's seller-centre pages: the login guards the list and the detail pages, and what the
// pages carry is what the web-page order reader reads.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Devserver.h"
#include "download/domain/SellerPages.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"

namespace {

using devservertest::Devserver;
using namespace qlk::download;

// The seller centre's goods by merchant code.
const std::map<std::string, std::string> kGoodsOfCode = {
    {"CUP-01", "儿童卡通杯"}, {"BOWL-02", "陶瓷饭碗"}, {"SPOON-03", "不锈钢勺"}};

class SellerCentrePages : public ::testing::Test {
protected:
    std::string Trade() { return "http://" + server_.Origin().substr(7) + "/webtrade/trade/"; }
    std::string Get(const std::string& address) { return qlk::gbk::FromUtf8(http_.Get(address)); }
    void Control(const std::string& query) { http_.Get(server_.Origin() + "/devserver/web?" + query); }
    void LogIn() {
        http_.Get(server_.Origin() + "/weblogin/enter");
        http_.Request()->SetCustomHeader("Cookie", "qlkweb=s1");
    }

    Devserver server_{{}};
    TIdHTTP http_;
};

TEST_F(SellerCentrePages, WithoutTheSessionTheListLeadsToTheLogin) {
    http_.Get(Trade() + "itemlist/list_sold_items.htm?auctionStatus=PAID&tabCode=waitSend");
    EXPECT_EQ(http_.ResponseCode(), 302);
    const std::string login = Get(server_.Origin() + "/weblogin/login.htm");
    EXPECT_EQ(RecognisePage(login, "qlkcdn"), ListPageKind::Login);
}

// The cookies a step of the login sets, as a browser's cookie store keeps them (Netscape lines:
// host, subdomains, path, secure, expiry, name, value; expiry 0 for a session cookie).
std::vector<std::string> CookiesSetBy(const std::string& address) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << address;
    curl_slist* list = nullptr;
    curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list);
    std::vector<std::string> cookies;
    for (curl_slist* at = list; at; at = at->next) cookies.emplace_back(at->data);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return cookies;
}

TEST_F(SellerCentrePages, TheLoginIsKeptAsASellerWhoStaysLoggedInKeepsIt) {
    for (const char* step : {"/weblogin/enter", "/webtrade/enter"}) {
        SCOPED_TRACE(step);
        const std::vector<std::string> cookies = CookiesSetBy(server_.Origin() + step);
        ASSERT_EQ(cookies.size(), 1u);
        std::vector<std::string> fields;
        for (size_t from = 0, tab;; from = tab + 1) {
            tab = cookies[0].find('\t', from);
            fields.push_back(cookies[0].substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
        }
        ASSERT_EQ(fields.size(), 7u) << cookies[0];
        EXPECT_EQ(fields[5] + "=" + fields[6], "qlkweb=s1");
        // Kept for days, not for the browser's session alone.
        EXPECT_GT(std::stoll(fields[4]), static_cast<long long>(std::time(nullptr)) + 7 * 24 * 3600) << cookies[0];
    }
}

TEST_F(SellerCentrePages, TheListAndEveryDetailPageReadWhole) {
    LogIn();
    for (int orders : {0, 1, 3, 16}) {
        SCOPED_TRACE(orders);
        Control("orders=" + std::to_string(orders));
        const std::string html = Get(Trade() + "itemlist/list_sold_items.htm?auctionStatus=PAID&tabCode=waitSend");
        ASSERT_EQ(RecognisePage(qlk::gbk::Sub(html, 1, 20000), "qlkcdn"), ListPageKind::List);
        const SoldList list = ReadSoldList(html);
        EXPECT_EQ(list.total, std::to_string(orders));
        ASSERT_EQ(list.orderIds.size(), static_cast<size_t>(std::min(orders, kMaxListOrders)));
        DetailInputs in{"", 0, &list.goodsCodes, 0};
        for (size_t i = 0; i < list.orderIds.size(); ++i) {
            in.orderNo = list.orderIds[i];
            const DetailPage page =
                ParseDetailPage(Get(Trade() + "detail/trade_order_detail.htm?biz_order_id=" + in.orderNo), in);
            EXPECT_EQ(page.refusal, "") << in.orderNo;
            // Each line is named by its own goods, the goods its merchant code stands for.
            for (const DetailRow& row : page.rows) {
                std::map<std::string, std::string> values;
                for (const auto* written : {&row.beforeContents, &row.afterContents})
                    for (const auto& [column, value] : *written) values[column] = value.ToString();
                EXPECT_EQ(kGoodsOfCode.at(values["商家编码"]), values["品名"]) << row.oid;
            }
        }
        // Each line took its own merchant code.
        EXPECT_EQ(in.goodsIndex, static_cast<int>(list.goodsCodes.size()));
    }
    Control("orders=3");
}

}  // namespace
