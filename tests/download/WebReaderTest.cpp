// 下载 in 普通抓取 for a shop without an order interface: the seller-centre reader's list and detail
// pages served by the scripted browser engine, the orders read into the order file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Unit1.h"
#include "devserver/Devserver.h"
#include "download/Unit19.h"
#include "platform/web/WebBrowser.h"
#include "shops/PageLaunch.h"
#include "support/EventLoop.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "support/UserInput.h"

namespace {

const char* kPageChanged = "因网页格式变动无法获取订单信息，请在基础设置中获取授权使用接口下载订单！";

// A list page with `orders` (number, then its merchant codes) and the total the page prints.
std::string ListPage(const std::vector<std::pair<std::string, std::vector<std::string>>>& orders,
                     const std::string& total) {
    std::string page = "<html><head><title>已卖出的宝贝</title><meta content=\"tb-beacon-aplus\">";
    page.resize(30100, ' ');
    page += "<script>var d='\\\"totalNumber\\\":" + total + ",";
    for (const auto& [id, codes] : orders) {
        page += "{\\\"flag\\\":1},\\\"id\\\":\\\"" + id + "\\\",";
        for (const std::string& code : codes) page += "{\\\"itemInfo\\\":{\\\"value\\\":\\\"" + code + "\\\"}},";
    }
    return page + "';</script></head><body>已卖出</body></html>";
}

// The detail page of `order` with one line per entry of `oids`.
std::string DetailPage(const std::string& order, const std::vector<std::string>& oids,
                       const std::string& freight = "8") {
    std::string html = "<html><body><dl><dt>昵称：</dt><dd><a class=\"nick\">nick" + order +
                       "</a></dd></dl><dd><em>(快递:" + freight +
                       "</em>)</dd><dt>创建时间：</dt><dd>2023-12-10 09:00:00</dd><dt>付款时间：</dt><dd>2023-12-10 "
                       "09:05:00</dd>";
    std::string data;
    for (const std::string& oid : oids) {
        html += "<a title=\"宝贝详情\" data-item_id=\"1\">杯子</a><span data-reactid=\".2.$0.$0\">未发货</span>";
        data += "{\\\"priceInfo\\\":\\\"10\\\",\\\"quantity\\\":\\\"1\\\",\\\"t\\\":[],\\\"id\\\":" + oid +
                ",\\\"pic\\\":\\\"//p.jpg_sum.jpg\\\"}";
    }
    return html + "<script>var d='" + data +
           "';</script><dt>实收款</dt><dd><strong class=\"p\">18</strong></dd><dt>收货地址：</dt><dd "
           "class=\"a\"><span class=\"b\">收件人" +
           order + "，86-13800000001，浙江省 杭州市 西湖区 文三路 " + order +
           "号 ，310000</span></dd>"
           "<div id=\"payInfo\"></div></body></html>";
}

class WebReaderTest : public ::testing::Test {
protected:
    WebReaderTest() {
        qlk::shops::SetEmbeddedBrowserProbe([] { return true; });
        program_.Start();
        Form1->RadioGroup1->SetItemIndex(0);
        const SellerCentreSites& sites = Form19->Sites;
        Web().ServePrefix(sites.SoldListAddress(""), [this](const std::string&) {
            return loggedIn_ ? list_
                             : std::string(
                                   "<html><head><link href=\"//g.qlkcdn.localhost/a.css\"></head>"
                                   "<body>登录</body></html>");
        });
        Web().ServePrefix(sites.DetailAddress(""),
                          [this](const std::string& url) { return details_[url.substr(url.rfind('=') + 1)]; });
        Web().Serve(sites.sellerHome + "home.htm", "<html><body>卖家中心</body></html>");
    }
    ~WebReaderTest() override { qlk::shops::SetEmbeddedBrowserProbe({}); }

    qlk::web::ScriptedWeb& Web() { return program_.Web(); }
    // 下载 as the user presses it; a shop without type is told where interfaces are set up first.
    void PressDownload() {
        program_.Dialogs().AnswerMessage();
        Form1->SpeedButton10->Click();
    }
    void WaitForMerge() {
        while (Form1->MergeThread && !Form1->MergeThread->Finished()) Form1->MergeThread->WaitFor();
    }
    qlktest::Rows Orders() {
        return qlktest::Query(folder_.OrderDb(), "select 订单号,orderno,oid,商家编码,creatime from shou order by id");
    }

    bool loggedIn_ = true;
    std::string list_ = ListPage({{"7001", {"A-1", "B-2"}}, {"7002", {"C-3"}}}, "2");
    std::map<std::string, std::string> details_ = {{"7001", DetailPage("7001", {"700101", "700102"})},
                                                   {"7002", DetailPage("7002", {"7002"})}};
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

TEST_F(WebReaderTest, ReadsEveryOrderOnceAndHandsTheListToTheMerge) {
    const qlktest::Rows expected = {{"7001", "1", "700101", "A-1", "2023-12-10 09:00:00"},
                                    {"7001", "2", "700102", "B-2", "2023-12-10 09:00:00"},
                                    {"7002", "1", "7002", "C-3", "2023-12-10 09:00:00"}};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        PressDownload();
        ASSERT_TRUE(Web().Settle());
        EXPECT_FALSE(Form19->Visible());
        EXPECT_EQ(Form1->OrdersChanged, 2);
        WaitForMerge();
        EXPECT_EQ(Orders(), expected);
    }
}

TEST_F(WebReaderTest, TheLoginLeadsBackToTheListAndTheListBrowserThenStaysPut) {
    loggedIn_ = false;
    details_["7001"] = DetailPage("7001", {"7001"});
    list_ = ListPage({{"7001", {"A-1"}}}, "1");
    PressDownload();
    ASSERT_TRUE(Web().Settle());
    EXPECT_FALSE(Form19->Panel1->Visible());  // the seller sees the login page
    EXPECT_TRUE(Orders().empty());

    loggedIn_ = true;
    Form19->CppWebBrowser1->Navigate(Form19->Sites.sellerHome + "home.htm");
    ASSERT_TRUE(Web().Settle());
    EXPECT_EQ(Orders(), (qlktest::Rows{{"7001", "1", "7001", "A-1", "2023-12-10 09:00:00"}}));
    for (const std::string& load : Web().Loads()) EXPECT_EQ(load.find("home.htm"), std::string::npos);
    WaitForMerge();
}

// Whatever the seller browses to from the login page, only the seller centre's own list is read.
TEST_F(WebReaderTest, AListPageOfAnotherSiteIsNotRead) {
    loggedIn_ = false;
    Web().Serve("http://elsewhere.localhost:18080/list_sold_items.htm", list_);
    PressDownload();
    ASSERT_TRUE(Web().Settle());
    Form19->CppWebBrowser1->Navigate("http://elsewhere.localhost:18080/list_sold_items.htm");
    ASSERT_TRUE(Web().Settle());
    EXPECT_TRUE(Orders().empty());
    for (const std::string& load : Web().Loads()) EXPECT_EQ(load.find("trade_order_detail"), std::string::npos);
    Form19->SpeedButton4->Click();
}

TEST_F(WebReaderTest, StopDuringADetailPageThenStartReadsTheListAgainWithoutDuplicates) {
    PressDownload();
    // The list is read and the first detail page requested; 停止下载 before it arrives.
    Web().Settle(1);
    ASSERT_EQ(Web().Loads().size(), 2u);
    Form19->SpeedButton1->Click();
    ASSERT_TRUE(Web().Settle());
    EXPECT_TRUE(Orders().empty());
    EXPECT_TRUE(Form19->SpeedButton2->Visible());
    const size_t loadsWhenStopped = Web().Loads().size();
    Form19->CppWebBrowser1->Navigate(Form19->Sites.SoldListAddress("x"));  // refused while stopped
    EXPECT_EQ(Web().Loads().size(), loadsWhenStopped);

    Form19->SpeedButton2->Click();
    ASSERT_TRUE(Web().Settle());
    EXPECT_EQ(Orders().size(), 3u);
    WaitForMerge();
}

TEST_F(WebReaderTest, ARefusedDetailPageStopsTheReadingAndWritesNothingOfIt) {
    details_["7002"] = DetailPage("7002", {"7002"}, "abc");
    program_.Dialogs().AnswerMessage();
    PressDownload();
    ASSERT_TRUE(Web().Settle());
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), kPageChanged);
    EXPECT_TRUE(Form19->Visible());
    EXPECT_EQ(Orders().size(), 2u);  // the first order stays
    Form19->SpeedButton4->Click();
}

TEST_F(WebReaderTest, AnUnknownFirstPageIsReportedReadablyOverTheWholeList) {
    list_ = "<html><body>系统维护中</body></html>";
    PressDownload();
    ASSERT_TRUE(Web().Settle());
    ASSERT_TRUE(Form19->Panel1->Visible());
    EXPECT_EQ(Form19->Label3->Caption(),
              "因网页格式变动或IE浏览器未正确安装获取失败，请在基础设置中获取授权使用接口下载订单！");
    ASSERT_TRUE(Form19->Label4->Visible());
    // The status wraps within the box, above the download link.
    EXPECT_GT(Form19->Label3->Width(), Form19->Panel3->Width() / 2);
    EXPECT_LE(Form19->Label3->Top() + Form19->Label3->Height(), Form19->Label4->Top());
    // The overlay hides the list browser whole, however large the window became.
    EXPECT_EQ(Form19->Panel1->Width(), Form19->CppWebBrowser1->Width());
    EXPECT_EQ(Form19->Panel1->Height(), Form19->CppWebBrowser1->Height());
    Form19->SpeedButton4->Click();
}

TEST_F(WebReaderTest, ATotalAboveTheOrdersFoundEndsAfterTheLastOneAndSaysSo) {
    list_ = ListPage({{"7001", {"A-1", "B-2"}}, {"7002", {"C-3"}}}, "40");
    program_.Dialogs().AnswerMessage();
    PressDownload();
    ASSERT_TRUE(Web().Settle());
    EXPECT_EQ(Orders().size(), 3u);
    EXPECT_FALSE(Form19->Visible());
    EXPECT_NE(program_.Dialogs().MessageTexts().back().find("（共40个）"), std::string::npos);
    WaitForMerge();
}

// Without one of the reader's addresses in deploy.ini the reader's window cannot be built: the
// start names the key, and so does 下载 in 普通抓取 instead of opening it.
TEST(WebReaderWithoutItsAddress, DownloadNamesTheMissingKeyAsTheStartDid) {
    qlktest::ProgramFolder folder;
    qlktest::StartedProgram program(folder);
    DeploySettings deploy = Deploy();
    deploy.SetValue("web", "login", "");
    SetDeploy(deploy);
    const std::string missing = "软件设置文件deploy.ini中缺少“[web] login”，此功能无法使用，请填写后重新打开软件！";
    program.Dialogs().AnswerMessage();
    program.Start();
    ASSERT_EQ(Form19, nullptr);
    qlk::shops::SetEmbeddedBrowserProbe([] { return true; });
    Form1->RadioGroup1->SetItemIndex(0);
    program.Dialogs().AnswerMessage().AnswerMessage();
    qlktest::ClickAsAUser(Form1->SpeedButton10);
    qlk::shops::SetEmbeddedBrowserProbe({});
    const std::vector<std::string> shown = program.Dialogs().MessageTexts();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.front(), missing);
    EXPECT_EQ(shown.back(), missing);
}

// The program's own browser engine against devserver's seller centre: the login page is shown,
// the seller logs in there, and the list and every detail page are read.
TEST_F(WebReaderTest, RealBrowserLogsInAtTheSellerCentreAndReadsEveryOrder) {
    devservertest::Devserver server({});
    const std::string port = server.Origin().substr(server.Origin().rfind(':') + 1);
    auto host = [&](const char* name) { return "http://" + std::string(name) + ".localhost:" + port; };
    SellerCentreSites& sites = Form19->Sites;
    sites.listBase = sites.detailBase = host("trade") + "/webtrade/";
    sites.login = host("login") + "/weblogin/login.htm";
    sites.sellerHome = host("home") + "/webhome/";
    qlk::web::SetEngineFactory({});

    PressDownload();
    ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form19->ListState == 1; }));
    EXPECT_FALSE(Form19->Panel1->Visible()) << Form19->Label3->Caption();  // the seller sees the login page
    Form19->CppWebBrowser1->ExecScript("document.getElementById('login').click()");
    ASSERT_TRUE(qlktest::RunEventsUntil([] { return !Form19->Visible(); })) << Form19->Label1->Caption();
    WaitForMerge();
    // Three orders of two, three and one lines, each with its recipient's mobile and address.
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(),
                             "select 订单号,count(*),min(手机),min(省) from shou group by 订单号 order by 订单号"),
              (qlktest::Rows{{"3100000001", "2", "13800000002", "浙江省"},
                             {"3100000002", "3", "13800000003", "江苏省"},
                             {"3100000003", "1", "13800000004", "广东省"}}));
}

}  // namespace
