// devserver's seller-centre pages: the login guards the list and the detail pages, and what the
// pages carry is what the web-page order reader reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Devserver.h"
#include "download/domain/SellerPages.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"

namespace {

using devservertest::Devserver;
using namespace qlk::download;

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
        }
        // Each line took its own merchant code.
        EXPECT_EQ(in.goodsIndex, static_cast<int>(list.goodsCodes.size()));
    }
    Control("orders=3");
}

}  // namespace
