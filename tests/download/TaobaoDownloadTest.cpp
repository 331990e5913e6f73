// 下载 for Taobao shops against the fake maker's server: the requests byte for byte, the rows and
// the shop's watermark it leaves, the flags and the messages of every way a run ends.
#include <QApplication>

#include "DownloadFixture.h"
#include "shops/Unit31.h"
#include "support/EventLoop.h"
#include "support/RestoredData.h"

namespace {

using downloadtest::kRangeEnd;
using downloadtest::kRangeStart;
using downloadtest::Page;
using downloadtest::Trade;
using qlktest::Rows;

// Adds only a suite name to the shared fixture; StatusDownload, TokenRenewal and AllTaobaoShops
// build on it. A test scripts the server's replies before the run that asks for them, opens the
// program with Start(), and afterwards compares the request bodies, the order rows, the shop's
// columns and the state of the windows.
class TaobaoDownload : public downloadtest::DownloadFixture {};

// The two halves depend on each other: the first run reads orderth.jsp over the chosen range and
// leaves a watermark, and the second reads orderih.jsp from that watermark.
TEST_F(TaobaoDownload, FirstDownloadTakesTheRangeThenRefreshesFromTheWatermark) {
    // Three recipients: orders of one recipient would be merged.
    const std::string toLi = R"("receiver_name":"李四")";
    // The first page announces a further one and the second does not, so the run has to ask for
    // page 2 and then stop.
    Script("orderth.jsp", Page({Trade("T1"), Trade("T2", toLi)}, true));
    Script("orderth.jsp", Page({Trade("T3", R"("receiver_name":"王五")")}));
    Start();
    EXPECT_EQ(Form1->SpeedButton10->Caption(), "下载");
    Download();

    EXPECT_EQ(Bodies("orderth.jsp"),
              (std::vector<std::string>{Body("WAIT_SELLER_SEND_GOODS", kRangeStart, kRangeEnd, "1"),
                                        Body("WAIT_SELLER_SEND_GOODS", kRangeStart, kRangeEnd, "2")}));
    EXPECT_EQ(Orders("订单号,店铺,statu,channel"), (Rows{{"T1", "淘宝店", "等待发货", "TB"},
                                                         {"T2", "淘宝店", "等待发货", "TB"},
                                                         {"T3", "淘宝店", "等待发货", "TB"}}));
    EXPECT_EQ(Orders("内件信息")[0][0].rfind("杯", 0), 0u);
    EXPECT_EQ(ShopColumn("淘宝店", "firsttime"), kRangeStart);
    // The watermark lies ten minutes behind the server's clock, which stands at 16:00:00 here, so
    // the next refresh reads those ten minutes again.
    EXPECT_EQ(ShopColumn("淘宝店", "lasttime"), "2023-12-11 15:50:00");
    EXPECT_EQ(ShopColumn("淘宝店", "down"), "1");
    EXPECT_EQ(Form1->SpeedButton10->Caption(), "刷新");
    EXPECT_EQ(Form1->SpeedButton10->Hint(), "订单同步刷新");
    // Cleared by the finished run, which lets the next 下载 refresh. Tests that need the whole range
    // a second time set it back to 1.
    EXPECT_EQ(Form1->Download.FullDownloadStart, 0);
    EXPECT_EQ(Form1->MemTableEh1->RecordCount(), 3) << "the merge run lists the downloaded orders";

    // One minute in milliseconds: the refresh ends its span at 16:01:00 and leaves 15:51:00, again
    // ten minutes back.
    ticks_.Advance(60'000);
    Script("orderih.jsp",
           Page({Trade("T2", toLi + R"(,"payment":"12.00")")}, false, "trades_sold_increment_get_response"));
    Download();
    // A refresh asks twice over the same span, for the waiting orders as page 1 and for the closed
    // ones with page 0. A trade closed since the last run no longer has the waiting status, so the
    // first question alone would miss it.
    EXPECT_EQ(
        Bodies("orderih.jsp"),
        (std::vector<std::string>{Body("WAIT_SELLER_SEND_GOODS", "2023-12-11 15:50:00", "2023-12-11 16:01:00", "1"),
                                  Body("ALL_CLOSED", "2023-12-11 15:50:00", "2023-12-11 16:01:00", "0")}));
    EXPECT_EQ(Bodies("orderth.jsp").size(), 2u);
    // T2 is updated in place and gets no second row; T1 and T3, which the refresh did not mention,
    // keep their amounts.
    EXPECT_EQ(Orders("订单号,付款总额"), (Rows{{"T1", "10.0"}, {"T2", "12.0"}, {"T3", "10.0"}}));
    EXPECT_EQ(ShopColumn("淘宝店", "lasttime"), "2023-12-11 15:51:00");
}

// At midnight of 11 November the watermark is 23:30:00 of the day before: thirty minutes back
// where an ordinary day has ten.
TEST_F(TaobaoDownload, OnSinglesDayTheWatermarkStaysHalfAnHourBack) {
    Script("orderth.jsp", Page({}));
    SetServerClock(1699632000);  // 2023-11-11 00:00:00 in the server's zone
    // A retime too far from the clock, in either direction, brings a token renewal (see
    // TokenRenewal), so it is moved along with the clock to four hours before it.
    SetShop("淘宝店", "retime='2023-11-10 20:00:00'");
    Start();
    Download();
    EXPECT_EQ(ShopColumn("淘宝店", "lasttime"), "2023-11-10 23:30:00");
}

// One choice of order status. With an index of 0 or more the entry is picked by its position and
// text is not used; with -1 the text is typed into the box.
struct StatusCase {
    const char* name;
    int index;
    const char* text;
    const char* status;
    const char* type;
    const char* statu;  // of the downloaded order
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of the struct's bytes.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusDownload : public TaobaoDownload, public ::testing::WithParamInterface<StatusCase> {};

// A download of another status stores its order but sets neither lasttime nor down. A watermark
// left by it would make the next refresh start after waiting orders that this run did not ask for.
TEST_P(StatusDownload, AsksForTheStatusOverTheRangeAndLeavesTheWatermark) {
    const StatusCase& c = GetParam();
    Script("orderth.jsp", Page({Trade("S1")}));
    Start();
    if (c.index >= 0)
        Form1->ComboBox5->SetItemIndex(c.index);
    else
        Form1->ComboBox5->SetText(c.text);
    Download();
    EXPECT_EQ(Bodies("orderth.jsp"), std::vector<std::string>{Body(c.status, kRangeStart, kRangeEnd, "1", c.type)});
    // The stored text follows the choice: the same scripted trade becomes 已发货, 等待发货 or 全部.
    EXPECT_EQ(Orders("statu"), (Rows{{c.statu}}));
    EXPECT_EQ(ShopColumn("淘宝店", "lasttime"), "");
    EXPECT_EQ(ShopColumn("淘宝店", "down"), "0");
    // 查询 after the merge lists a typed status its own way.
    if (c.index >= 0) {
        EXPECT_EQ(Form1->DBGridEh1->Columns()->Items(3)->Title()->Caption(), "创建时间");
    }
}

// CashOnDelivery asks for the same status as the plain download and differs only in its type, yet
// it must leave the watermark alone too. The names become part of the test names, so they have to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, StatusDownload,
                         ::testing::Values(StatusCase{"Shipped", 1, "", "WAIT_BUYER_CONFIRM_GOODS", "", "已发货"},
                                           StatusCase{"CashOnDelivery", 3, "", "WAIT_SELLER_SEND_GOODS", "cod",
                                                      "等待发货"},
                                           StatusCase{"Everything", -1, "全部", "", "", "全部"}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// has_next is true in this reply, but the padding in x pushes it behind the part that is searched,
// so the run sends one request and still reads H1.
TEST_F(TaobaoDownload, NextPageIsAnnouncedOnlyAtTheHeadOfTheReply) {
    // The announcement past character 60 does not count.
    Script("orderth.jsp", R"({"trades_sold_get_response":{"total_results":1, "x":"            ","has_next":true,)"
                          R"("trades":{"trade":[)" +
                              Trade("H1") + "]}}}");
    Start();
    Download();
    EXPECT_EQ(Bodies("orderth.jsp").size(), 1u);
    EXPECT_EQ(Orders("订单号"), (Rows{{"H1"}}));
}

TEST_F(TaobaoDownload, ThreeFailedRequestsAreRepeatedAndAFourthEndsTheRun) {
    for (int i = 0; i < 3; ++i) Server().Script("/qlkdata/qk/orderth.jsp", qlktest::FakeReply{.status = 500});
    Script("orderth.jsp", Page({Trade("R1")}));
    Start();
    Download();
    EXPECT_EQ(Bodies("orderth.jsp").size(), 4u);
    EXPECT_EQ(Orders("订单号"), (Rows{{"R1"}}));

    // From here on the server fails throughout: one request and its three repeats bring the count
    // from 4 to 8, and then the run gives up with its message.
    Server().Rescript("/qlkdata/qk/orderth.jsp", qlktest::FakeReply{.status = 500});
    // Without this the second run would be a refresh and would go to orderih.jsp.
    Form1->Download.FullDownloadStart = 1;
    Download();
    EXPECT_EQ(Bodies("orderth.jsp").size(), 8u);
    EXPECT_EQ(ProgressLine(), "数据获取失败！请检查网络是否已连接？");
    EXPECT_TRUE(Form14->Button1->Visible());
}

// The platform's refusal of the span is not shown as an error. The run ends quietly, leaves the
// watermark as it was, and sets both flags so that the next 下载 takes the whole range.
TEST_F(TaobaoDownload, RefreshLongerThanADayIsRefusedAndTheNextDownloadTakesTheRange) {
    Script("orderih.jsp",
           R"({"error_response":{"code":15,"msg":"Remote service error","sub_msg":"时间跨度不能超过一天"}})");
    Start();
    // Downloaded to a watermark two days back in this run of the program.
    SetShop("淘宝店", "lasttime='2023-12-09 10:00:00',down=1");
    Form1->Download.FullDownloadStart = 0;
    Download();
    // The refusal is final for this run: the request is not repeated, and the question for closed
    // orders does not follow.
    EXPECT_EQ(Bodies("orderih.jsp").size(), 1u);
    EXPECT_EQ(Form1->Download.FullDownload, 1);
    EXPECT_EQ(Form1->Download.FullDownloadStart, 1);
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(ShopColumn("淘宝店", "lasttime"), "2023-12-09 10:00:00");
}

// The refusal leaves the shop unmarked as downloaded, keeps the progress window open with the
// reason, and opens Form31 behind it.
TEST_F(TaobaoDownload, RefusedAuthorisationIsShownAndOpensShopManagement) {
    Script("orderth.jsp", R"({"error_response":{"code":27,"msg":"Invalid session"}})");
    Start();
    Download();
    EXPECT_EQ(ProgressLine(), "首次使用或使用期限已到，请在基础设置-店铺管理中获取授权！");
    EXPECT_TRUE(Form14->Visible());
    EXPECT_TRUE(Form31->Visible());
    // The box with the reason stands in front of the window it sends the user to: its OK goes on
    // to the re-authorisation.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), Form14->Widget());
    EXPECT_EQ(ShopColumn("淘宝店", "down"), "0");
}

TEST_F(TaobaoDownload, WatermarkPastTheRangeEndEndsARefreshWithoutARequest) {
    Start();
    // Each pass sets the watermark, the mode and the flags anew, so the second does not lean on
    // what the first left.
    for (int mode : {1, 2}) {
        SetShop("淘宝店", "lasttime='2023-12-12 00:00:00',down=1");
        Form1->RadioGroup1->SetItemIndex(mode);
        Form1->Download.FullDownload = Form1->Download.FullDownloadStart = 0;
        // Any text other than 全部 serves here: the check below is that the run puts the filter
        // back.
        Form1->ComboBox7->SetText("某值");
        Download();
        EXPECT_TRUE(Server().RequestsTo("/qlkdata/qk/orderih.jsp").empty()) << mode;
        EXPECT_TRUE(Server().RequestsTo("/qlkdata/qk/orderth.jsp").empty()) << mode;
        EXPECT_EQ(Form1->ComboBox7->Text(), "全部") << mode;
        EXPECT_FALSE(Form14->Visible()) << mode;
    }
}

// Only D4 carries a flag, so its details are asked of orderfu.jsp, and the dropped connection
// stops the run there. D3 from the same page is already stored and D5 is not reached. Since the
// watermark stays unset, a later download covers the range again and can still fetch both.
TEST_F(TaobaoDownload, DetailFailureKeepsTheWatermarkAndTheMessageOutlivesTheMerge) {
    Script("orderth.jsp", Page({Trade("D1")}, true));
    Script("orderth.jsp", Page({Trade("D2")}, true));
    Script("orderth.jsp", Page({Trade("D3"), Trade("D4", R"("seller_flag":1)"), Trade("D5")}, true));
    Server().Script("/qlkdata/qk/orderfu.jsp", qlktest::FakeReply{.drop = true});
    Start();
    Download();
    EXPECT_EQ(Bodies("orderth.jsp").size(), 3u) << "the shop's pages end at the unread trade";
    EXPECT_EQ(Orders("订单号"), (Rows{{"D1"}, {"D2"}, {"D3"}}));
    EXPECT_EQ(ShopColumn("淘宝店", "lasttime"), "");
    EXPECT_EQ(ShopColumn("淘宝店", "down"), "0");
    EXPECT_TRUE(Form14->Visible());
    EXPECT_EQ(ProgressLine(), "数据获取失败！请检查网络是否已连接？");
}

// A trade whose number or flags cannot be read is passed over and named after the merge; the
// others are read and the watermark moves, so the next refresh does not stop at it again.
TEST_F(TaobaoDownload, AnUnreadableTradeIsSkippedAndNamedAndTheRestAreRead) {
    // X gets a tid that is an object, and S2 a flag of 2^64-1, which no signed 64-bit integer can
    // hold.
    Script("orderth.jsp", Page({Trade("S1"), Trade("X", R"("tid":{})"),
                                Trade("S2", R"("seller_flag":18446744073709551615)"), Trade("S3")}));
    Start();
    Download();
    EXPECT_EQ(Orders("订单号"), (Rows{{"S1"}, {"S3"}}));
    EXPECT_EQ(ShopColumn("淘宝店", "lasttime"), "2023-12-11 15:50:00");
    EXPECT_TRUE(Form14->Visible());
    // Both skipped trades are counted, but only S2 is named, as X has no readable number to show.
    EXPECT_EQ(ProgressLine(), "有2个订单的数据无法读取，未能下载（订单号：S2），其余订单已下载。");
}

// 下载 takes its turn among the jobs that write orders: pressed while a merge runs it is refused
// naming the merge and asks nothing; while its store goes, a print batch or an import waits for it.
TEST_F(TaobaoDownload, ADownloadTakesItsTurnAmongTheWritersOfOrders) {
    Script("orderth.jsp", Page({Trade("S1")}));
    Start();
    Form1->OrdersChanged = 1;
    // The run waits for the window's thread, which the test holds.
    Form1->StartMergeRun();
    program_.Dialogs().AnswerMessage();
    Form1->SpeedButton10->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              (std::vector<std::string>{"正在合并订单，请等这次合并完成后再下载订单！"}));
    // The refused click must not reach the server; S1 arrives through the second click, after the
    // merge thread has ended.
    EXPECT_TRUE(Bodies("orderth.jsp").empty());
    Form1->MergeThread->WaitFor();

    Form1->SpeedButton10->Click();
    // The run hands its store's end to the window's thread, which the test holds.
    qlk::core::OrderWriters& writers = Form1->RunSession().Writers;
    // Blocker names the job that stands in the way. The download keeps its turn until the window's
    // thread has dealt with the end of its store, so both jobs are told to wait for it.
    EXPECT_EQ(writers.Blocker(qlk::core::OrderJob::PrintBatch), qlk::core::OrderJob::Download);
    EXPECT_EQ(writers.Blocker(qlk::core::OrderJob::Import), qlk::core::OrderJob::Download);
    WaitForRun();
    EXPECT_FALSE(writers.Blocker(qlk::core::OrderJob::PrintBatch));
    EXPECT_EQ(Orders("订单号"), (Rows{{"S1"}}));
}

// A download whose merge waits behind another job (the start's purge, still going) keeps its word
// on the orders it could not read: the merge that waited says it at its end, once.
TEST_F(TaobaoDownload, TheMergeThatWaitsSaysTheDownloadsMessageAtItsEnd) {
    Script("orderth.jsp", Page({Trade("S1"), Trade("X", R"("tid":{})"),
                                Trade("S2", R"("seller_flag":18446744073709551615)"), Trade("S3")}));
    Start();
    qlk::core::OrderWriters& writers = Form1->RunSession().Writers;
    // While this hold lives, the merge that follows the download cannot begin and is only noted as
    // waiting.
    qlk::core::OrderWriters::Hold purge = writers.TryBegin(qlk::core::OrderJob::Purge);
    Form1->SpeedButton10->Click();
    // Waits for the download's thread alone and not for the whole run, whose merge cannot start
    // before the purge is released.
    Form1->Download.DownloadThread->WaitFor();
    ASSERT_TRUE(writers.Waiting(qlk::core::OrderJob::Merge));
    // The waiting merge starts in a new thread object, so a changed pointer is the sign that it
    // has begun.
    TThread* before = Form1->MergeThread;
    purge.Release();
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return Form1->MergeThread != before; }));
    Form1->MergeThread->WaitFor();
    QApplication::processEvents();
    EXPECT_EQ(Orders("订单号,ordercount"), (Rows{{"S1", "2"}, {"S3", "2"}})) << "the merge joined 张三's orders";
    EXPECT_TRUE(Form14->Visible());
    EXPECT_EQ(ProgressLine(), "有2个订单的数据无法读取，未能下载（订单号：S2），其余订单已下载。");
}

// The same nick comes once as GBK bytes and once as UTF-8, and the reader has to tell them apart.
// In GBK 乗 is 0x81 0x5C, so looking for escapes before the conversion would take its second half
// for a backslash.
TEST_F(TaobaoDownload, RepliesInGbkAndInUtf8BothKeepTheirCharacters) {
    // 乗 ends with the byte of "\" in GBK.
    const std::string page = Page({Trade("G1", R"("buyer_nick":"乗客")")});
    Server().Script("/qlkdata/qk/orderth.jsp", qlktest::FakeReply{.body = qlk::gbk::FromUtf8(page)});
    // Another recipient than in G1, as the merge would otherwise join the two orders.
    Server().Script("/qlkdata/qk/orderth.jsp",
                    qlktest::FakeReply{.body = Page({Trade("G2", R"("buyer_nick":"乗客","receiver_name":"李四")")})});
    Start();
    Download();
    Form1->Download.FullDownloadStart = 1;
    Download();
    EXPECT_EQ(Orders("订单号,昵称"), (Rows{{"G1", "乗客"}, {"G2", "乗客"}}));
}

// The reply breaks off after a colon. A single trade that cannot be read is skipped, but a page
// that is not JSON ends the run.
TEST_F(TaobaoDownload, UnreadableReplyEndsTheRunWithItsMessage) {
    Script("orderth.jsp", R"({"trades_sold_get_response":{"trades":)");
    Start();
    Download();
    EXPECT_EQ(ProgressLine(), "结构错误或订单信息含有特殊字符需要处理！");
}

TEST_F(TaobaoDownload, OrderFileFailureEndsTheRunInTheProgramsWords) {
    // The trigger makes every insert into shou fail with the text "full"; the user must see the
    // program's own sentence and not the database's.
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger no_rows before insert on shou begin select raise(abort, 'full'); end");
    Script("orderth.jsp", Page({Trade("F1")}));
    Start();
    Download();
    EXPECT_EQ(ProgressLine(), "订单下载出错，已停止！");
    EXPECT_TRUE(Form14->Button1->Visible());
}

// Another program's restore switches the data while a page is on its way: the run writes none of
// it and leaves no failure of its own beside what the program says of the switch.
TEST_F(TaobaoDownload, ARunSwitchedUnderItLeavesOnlyTheSwitchToldOnce) {
    // The reply is held back until Release(), so the restore is sure to fall between the request
    // and the first write.
    Server().Script("/qlkdata/qk/orderth.jsp",
                    qlktest::FakeReply{.body = qlk::gbk::FromUtf8(Page({Trade("X1")})), .held = true});
    Start();
    Form1->SpeedButton10->Click();
    ASSERT_TRUE(qlktest::RunEventsUntil([this] { return Server().Held() > 0; })) << "the run's request is out";
    qlktest::RestoreUnder(folder_.OrderDb(), "select 1");
    program_.Dialogs().AnswerMessage();
    Server().Release();
    WaitForRun();
    EXPECT_TRUE(qlktest::RunEventsUntil([this] { return !program_.Dialogs().Messages().empty(); }));
    // The condition never comes true, so events simply run on for a while: a second message would
    // turn up here and fail the comparison below.
    qlktest::RunEventsUntil([] { return false; }, 200);
    EXPECT_EQ(
        program_.Dialogs().MessageTexts(),
        std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。"
                                 "订单列表已重新读取，请核对后重试！"});
    EXPECT_FALSE(Form14->Visible()) << ProgressLine();
    EXPECT_TRUE(Orders("订单号").empty());
}

// The first run is still held at the server when the second click comes. One message and one
// request together show that this click started nothing.
TEST_F(TaobaoDownload, SecondDownloadDuringARunIsRefused) {
    Server().Script("/qlkdata/qk/orderth.jsp",
                    qlktest::FakeReply{.body = Page({}), .delay = std::chrono::milliseconds(1500), .held = true});
    Start();
    Form1->SpeedButton10->Click();
    program_.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton10->Click();
    EXPECT_TRUE(qlktest::RunEventsUntil([this] { return Server().Held() > 0; })) << "the run's request is out";
    Server().Release();
    WaitForRun();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{"订单正在下载中，请等这次下载完成后再试！"});
    EXPECT_EQ(Bodies("orderth.jsp").size(), 1u);
}

// While a run reads its pages the list stays as the user chose it: the shop's printed, shipped
// and finished orders, which the run looks up by their numbers, never stand in 未打印.
TEST_F(TaobaoDownload, TheUnprintedListShowsNoOtherOrdersWhileAPageIsOnItsWay) {
    // Of the stored orders only U1 belongs in the unprinted list; the rest are there to become
    // visible if the run's lookups reached the grid.
    StoreOrdersOfEveryStanding("淘宝店", "TB");
    Server().Script("/qlkdata/qk/orderth.jsp",
                    qlktest::FakeReply{.body = qlk::gbk::FromUtf8(Page({Trade("X1")})), .held = true});
    Start();
    ASSERT_EQ(Form1->TabControl2->TabIndex(), 1);
    ASSERT_EQ(ListedOrders(), std::vector<std::string>{"U1"});
    Form1->SpeedButton10->Click();
    ASSERT_TRUE(qlktest::RunEventsUntil([this] { return Server().Held() > 0; })) << "the run's request is out";
    EXPECT_EQ(ListedOrders(), std::vector<std::string>{"U1"});
    EXPECT_EQ(Form1->ADOQuery1->RecordCount(), 1) << "the orders query and the grid stay row for row";
    Server().Release();
    WaitForRun();
    EXPECT_EQ(ListedOrders(), (std::vector<std::string>{"U1", "X1"}));
}

// The first page announces another and a second one is scripted, so a run that outlived the forms
// would betray itself by a second request or a stored order.
TEST_F(TaobaoDownload, ClosingTheProgramWhileAPageIsOnItsWayEndsTheRunWithoutIt) {
    Server().Script("/qlkdata/qk/orderth.jsp", qlktest::FakeReply{.body = qlk::gbk::FromUtf8(Page({Trade("X1")}, true)),
                                                                  .delay = std::chrono::milliseconds(300)});
    Script("orderth.jsp", Page({Trade("X2")}));
    Start();
    Form1->SpeedButton10->Click();
    ASSERT_TRUE(qlktest::RunEventsUntil([this] { return Server().InFlight() > 0; })) << "the run's request is out";
    // The program's exit, while the reply is still on its way.
    qlk::app::DestroyForms();
    // The forms are gone from here on, so the remaining checks use only the server's log and the
    // order file.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Bodies("orderth.jsp").size(), 1u);
    EXPECT_TRUE(Orders("订单号").empty());
}

struct RenewalCase {
    const char* name;
    const char* retime;
    const char* reply;  // of token.jsp; null: none is sent
    const char* sess;   // afterwards
    // Expected in the progress line; null means that the run goes on to the orders.
    const char* message;
};

void PrintTo(const RenewalCase& c, std::ostream* out) { *out << c.name; }

class TokenRenewal : public TaobaoDownload, public ::testing::WithParamInterface<RenewalCase> {};

// A renewal comes before the order request and replaces the stored token. If it fails, the shop's
// row keeps its token and retime, no orders are asked for, and Form31 opens for a new
// authorisation.
TEST_P(TokenRenewal, RenewsAnOldTokenBeforeTheOrders) {
    const RenewalCase& c = GetParam();
    SetShop("淘宝店", std::string("retime='") + c.retime + "'");
    if (c.reply) Script("token.jsp", c.reply);
    Script("orderth.jsp", Page({}));
    Start();
    Download();
    EXPECT_EQ(Bodies("token.jsp"), c.reply ? std::vector<std::string>{"resess=refresh-A"} : std::vector<std::string>{});
    EXPECT_EQ(ShopColumn("淘宝店", "sess"), c.sess);
    if (c.message) {
        EXPECT_EQ(ProgressLine(), c.message);
        EXPECT_TRUE(Bodies("orderth.jsp").empty());
        EXPECT_EQ(ShopColumn("淘宝店", "retime"), c.retime);
        EXPECT_TRUE(Form31->Visible());
    } else {
        const std::vector<std::string> orders = Bodies("orderth.jsp");
        ASSERT_EQ(orders.size(), 1u);
        // "sess=" has five characters, so with token-B the first twelve are compared: the order
        // request must already carry the renewed token.
        EXPECT_EQ(orders[0].substr(0, 5 + std::string(c.sess).size()), std::string("sess=") + c.sess);
        if (c.reply) {
            // The new token's age counts from the server's clock, not from a time in the reply.
            EXPECT_EQ(ShopColumn("淘宝店", "retime"), "2023-12-11 16:00:00");
        }
    }
}

// With the clock at 2023-12-11 16:00:00 the limit is 71 hours 30 minutes. A retime of 12-08
// 16:30:00 is exactly that old and is kept; 16:29:00 is a minute over and is renewed. The distance
// counts forwards too: 12-14 15:31:00 lies 71 hours 31 minutes ahead. That case also has spaces
// and another member order in its reply, which must not matter. An empty refresh token counts as a
// failure even beside a new access token.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenRenewal,
    ::testing::Values(RenewalCase{"RenewedAtTheLimit", "2023-12-08 16:30:00", nullptr, "token-A", nullptr},
                      RenewalCase{"OneMinuteOlder", "2023-12-08 16:29:00",
                                  R"({"access_token":"token-B","r2_expires_in":259200,"refresh_token":"refresh-B"})",
                                  "token-B", nullptr},
                      RenewalCase{
                          "FarInTheFuture", "2023-12-14 15:31:00",
                          R"({ "refresh_token" : "refresh-B", "r2_expires_in" : 1, "access_token" : "token-B" })",
                          "token-B", nullptr},
                      RenewalCase{"ReplyWithoutARefreshToken", "2023-12-01 00:00:00",
                                  R"({"access_token":"token-B","r2_expires_in":259200,"refresh_token":""})", "token-A",
                                  "淘宝店使用期限已到，需在基础设置-多店铺管理中重新授权！"},
                      RenewalCase{"ExpiredAuthorisation", "2023-12-01 00:00:00", R"({"error":"invalid_grant"})",
                                  "token-A", "淘宝店使用期限已到，需在基础设置-多店铺管理中重新授权！"}),
    [](const ::testing::TestParamInfo<RenewalCase>& info) { return info.param.name; });

class AllTaobaoShops : public TaobaoDownload {
protected:
    // The fixture's own shop gives way to the pseudo-shop 淘系店铺, which has no token of its own;
    // each test adds the real shops it needs.
    AllTaobaoShops() {
        qlktest::Execute(folder_.OrderDb(), "delete from tuser where 用户名='淘宝店'");
        AddShop("淘系店铺", "", "", "TB", "全部");
    }
};

TEST_F(AllTaobaoShops, EveryTaobaoShopInTurnThenOneMergeAndTheListOfThemAll) {
    for (const char* shop : {"店一", "店二", "店三"}) AddShop(shop, std::string("tok-") + shop, "r");
    AddShop("天猫店", "tok-tm", "r", "TM", "天猫");
    Script("orderth.jsp", Page({Trade("A1")}));
    Script("orderth.jsp", Page({Trade("A2")}));
    Script("orderth.jsp", Page({Trade("A3")}));
    Start("淘系店铺");
    Download();
    const auto bodies = Bodies("orderth.jsp");
    ASSERT_EQ(bodies.size(), 3u) << "the Tmall shop is not among them";
    // Each shop is asked with its own token and name, not with those of the pseudo-shop the run
    // was started from.
    EXPECT_EQ(bodies[2], Body("WAIT_SELLER_SEND_GOODS", kRangeStart, kRangeEnd, "1", "", "tok-店三", "店三"));
    EXPECT_EQ(Orders("订单号,店铺"), (Rows{{"A1", "店一"}, {"A2", "店二"}, {"A3", "店三"}}));
    EXPECT_EQ(Form1->DBLookupComboboxEh1->Text(), "淘系店铺");
    EXPECT_EQ(ShopColumn("淘系店铺", "down"), "1");
    EXPECT_EQ(ShopColumn("店二", "down"), "1");
    EXPECT_EQ(Form1->MemTableEh1->RecordCount(), 3);
}

// One run mixes both ways: 店一 has a watermark and is refreshed with the two requests of a refresh,
// while 店二, whose token is ten days old, is renewed first and then read over the range. Both end
// at the same watermark.
TEST_F(AllTaobaoShops, ARefreshedShopAndARenewedOneBothMoveTheirWatermarks) {
    AddShop("店一", "tok-1", "r1");
    AddShop("店二", "tok-2", "r2");
    Script("orderih.jsp", Page({Trade("A1")}, false, "trades_sold_increment_get_response"));
    Script("token.jsp", R"({"access_token":"tok-2b","r2_expires_in":1,"refresh_token":"r2b"})");
    Script("orderth.jsp", Page({Trade("A2")}));
    Start("淘系店铺");
    SetShop("店一", "lasttime='2023-12-11 15:00:00',down=1");
    SetShop("店二", "retime='2023-12-01 00:00:00'");
    Form1->Download.FullDownloadStart = 0;
    Download();
    EXPECT_EQ(Bodies("orderih.jsp").size(), 2u);
    EXPECT_EQ(Bodies("orderth.jsp").size(), 1u);
    EXPECT_EQ(ShopColumn("店一", "lasttime"), "2023-12-11 15:50:00");
    EXPECT_EQ(ShopColumn("店二", "lasttime"), "2023-12-11 15:50:00");
    EXPECT_EQ(ShopColumn("淘系店铺", "down"), "1");
    EXPECT_EQ(Form1->DBLookupComboboxEh1->Text(), "淘系店铺");
}

// A single shop must not take the pseudo-shop's place in the selection when the run ends.
TEST_F(AllTaobaoShops, WithOneShopTheRunStillEndsOnThePseudoShop) {
    AddShop("店一", "tok-1", "r");
    Script("orderth.jsp", Page({Trade("A1")}));
    Start("淘系店铺");
    Download();
    EXPECT_EQ(Bodies("orderth.jsp").size(), 1u);
    EXPECT_EQ(Form1->DBLookupComboboxEh1->Text(), "淘系店铺");
    EXPECT_EQ(ShopColumn("淘系店铺", "down"), "1");
}

// With no shop to ask, the pseudo-shop is not marked as downloaded and no progress window stays
// behind.
TEST_F(AllTaobaoShops, WithoutTaobaoShopsOnlyTheListIsQueried) {
    Start("淘系店铺");
    Download();
    EXPECT_TRUE(Bodies("orderth.jsp").empty());
    EXPECT_EQ(ShopColumn("淘系店铺", "down"), "0");
    EXPECT_FALSE(Form14->Visible());
}

}  // namespace
