// 取消电子面单号: one request per number (and the parent of a parcel family), every refusal
// shown, and the order cleared in the working store and the archive whatever the provider says.
#include <gtest/gtest.h>

#include <QTimer>

#include "CommandFixture.h"
#include "ProviderPaths.h"
#include "devserver/Devserver.h"
#include "platform/net/Deploy.h"
#include "support/EventLoop.h"
#include "support/HeldReplies.h"
#include "support/RestoredData.h"

namespace {

using waybilltest::kLinkGatewayPath;
const char* const kNotice =
    "快件已揽收或超过每月最大取消量等其它原因都可能导致取消无效，如果已获取的单号没有揽收和实际使用，30日后仍然可以自动回充。";
const char* const kDataSwitched =
    "订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。订单列表已重新读取，"
    "请核对后重试！";

class CancelWaybill : public ::testing::Test, protected waybilltest::CommandFixture {
protected:
    CancelWaybill() { UseAccount({{"type", "OTHERS"}, {"sess", "tok"}, {"sesst", "prov"}}); }
    void OrderWith(const std::string& numbers, const std::string& templateId, waybilltest::Columns more = {}) {
        UseTab("快运", "热敏", {{"id", templateId}, {"code", "YDKY"}, {"numbo", ""}});
        more.emplace("快递", "快运");
        more["快递单号"] = numbers;
        more.emplace("集包地", "上海转运");
        more.emplace("目的地", "沪中");
        more.emplace("cpcode", "YDKY-ID");
        more.emplace("重量", "3");
        AddOrder("C1", more);
        ShowOrders(1);
    }
    // The numbers the link gateway was asked to give back, in order.
    std::vector<std::string> Discarded() {
        std::vector<std::string> numbers;
        for (const auto& request : Server().RequestsTo(kLinkGatewayPath)) {
            const size_t at = request.body.find("\"waybillCode\":\"");
            if (at == std::string::npos) continue;
            const size_t start = at + 15;
            numbers.push_back(request.body.substr(start, request.body.find('"', start) - start));
        }
        return numbers;
    }
    // 取消电子面单号 with 是 to its question.
    void CancelConfirmed() {
        Dialogs().AnswerMessage(IDYES);
        Form1->N10Click(nullptr);
    }
    // What followed the question.
    std::vector<std::string> AfterQuestion() {
        std::vector<std::string> texts = Dialogs().MessageTexts();
        std::erase_if(texts, [](const std::string& t) { return t.rfind("确定取消订单", 0) == 0; });
        return texts;
    }
    void ExpectCleared() {
        for (const char* column : {"快递", "快递单号", "cpcode", "集包地", "目的地"})
            EXPECT_EQ(Stored("C1", column), "") << column;
        EXPECT_EQ(Stored("C1", "重量"), "3.0") << "the order's weight stays";
        EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递单号")->AsString(), "");
    }
};

TEST_F(CancelWaybill, EveryNumberGoesBackAndAParcelFamilysParentToo) {
    const struct {
        const char* numbers;
        const char* templateId;
        std::vector<std::string> discarded;
    } cases[] = {
        {"YT1 YT2 YT3", "yto", {"YT1", "YT2", "YT3"}},
        {"P0001 P0002", "ydky0", {"P0001", "P0002", "P"}},
        {"P0001 P0002", "ky0yd", {"P0001", "P0002"}},  // the family mark must follow the first character
        {"P0001 P0003", "ydkycn-2", {"P0001", "P0003"}},
    };
    Server().Rescript(kLinkGatewayPath, R"({"success":"true","discardResult":"true"})");
    Form1->ProviderMode = 2;
    for (const auto& c : cases) {
        Form1->ADOConnection2->Execute("delete from shou");
        Form1->ADOConnection2->Execute("delete from report where name='快运'");
        const size_t before = Server().RequestsTo(kLinkGatewayPath).size();
        OrderWith(c.numbers, c.templateId);
        Dialogs().AnswerMessage(IDYES);
        Form1->N10->Click();
        const auto all = Discarded();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.discarded)
            << c.numbers << " " << c.templateId;
        ExpectCleared();
    }
    EXPECT_TRUE(AfterQuestion().empty());
}

TEST_F(CancelWaybill, EachRefusalAndFailureIsShownThenTheNoticeAndTheOrderIsClearedAnyway) {
    Form1->ProviderMode = 1;
    OrderWith("YT1 YT2 YT3", "yto");
    const char* const cancelled = R"({"cainiao_waybill_ii_cancel_response":{"cancel_result":true}})";
    const char* const refused = R"({"error_response":{"sub_msg":"快件已揽收，不能取消"}})";
    Server().Script("/qlkdata/qk/cancel1.jsp", cancelled);
    Server().Script("/qlkdata/qk/cancel1.jsp", refused);
    Server().Script("/qlkdata/qk/cancel1.jsp", qlktest::FakeReply{.status = 500});
    Dialogs().AnswerMessage(IDYES).AnswerMessage().AnswerMessage().AnswerMessage();
    Form1->N10Click(nullptr);
    EXPECT_EQ(AfterQuestion(), (std::vector<std::string>{refused, "请检查网络是否已连接？", kNotice}));
    EXPECT_EQ(Dialogs().Messages()[3].caption, "提示信息");
    const auto asked = Server().RequestsTo("/qlkdata/qk/cancel1.jsp");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].body, "sess=tok&cp=YDKY&outid=YT2");
    ExpectCleared();
}

TEST_F(CancelWaybill, ADirectCourierAccountAsksNobodyAndAdvancesTheOrderCode) {
    Form1->ProviderMode = 3;
    UseTab("直连", "热敏", {{"id", "zto"}, {"code", "ZTO"}, {"numbo", "KT"}});
    AddOrder("C1", {{"快递", "直连"}, {"快递单号", "ZT9"}, {"付款方式", "4"}});
    AddOrder("C2", {{"快递", "直连"}, {"快递单号", "ZT8"}, {"付款方式", ""}});
    ShowOrders(1);
    Dialogs().AnswerMessage(IDYES).AnswerMessage().AnswerMessage(IDYES).AnswerMessage();
    Form1->N10Click(nullptr);
    ShowOrders(2);
    Form1->N10Click(nullptr);
    EXPECT_EQ(Stored("C1", "付款方式"), "5");
    EXPECT_EQ(Stored("C2", "付款方式"), "0");
    EXPECT_EQ(Stored("C1", "快递单号"), "");
    EXPECT_EQ(AfterQuestion(), (std::vector<std::string>{kNotice, kNotice}));
    EXPECT_TRUE(Server().RequestsTo(kLinkGatewayPath).empty());
    EXPECT_TRUE(Server().RequestsTo("/qlkdata/qk/cancel1.jsp").empty());
}

TEST_F(CancelWaybill, APinduoduoCancelOfAnotherShopIsSignedWithPairB) {
    Form1->ProviderMode = 4;
    OrderWith("PDD1", "pddyto");
    Server().Rescript("/api/router", R"({"pdd_waybill_cancel_response":{"cancel_result":true}})");
    CancelConfirmed();
    const auto asked = Server().RequestsTo("/api/router");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].body.find("type=pdd.waybill.cancel&"), std::string::npos);
    EXPECT_NE(asked[0].body.find("&client_id=" + Deploy().Key("PddClientIdB") +
                                 "&access_token=tok&waybill_code=PDD1&wp_code=YDKY&sign="),
              std::string::npos);
    EXPECT_EQ(Form1->Link.PddClientId, Deploy().Key("PddClientIdB"));
    ExpectCleared();
}

TEST_F(CancelWaybill, AnArchivedOrderIsClearedInTheArchiveToo) {
    Form1->ProviderMode = 2;
    Server().Rescript(kLinkGatewayPath, R"({"success":"true"})");
    OrderWith("YT1", "yto", {{"outb", "2"}});
    qlktest::Execute(Program().Folder().BackupDb(),
                     "insert into shou (tid,订单号,快递单号,快递,outb) values ('C1','C1','YT1','快运',2)");
    CancelConfirmed();
    const auto archived =
        qlktest::Query(Program().Folder().BackupDb(), "select 快递单号, 快递, 集包地 from shou where tid='C1'");
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0], (std::vector<std::string>{"", "", ""}));
}

// A printed label whose number went back is void: the order leaves 已打未发货 and waits for a new
// number and print, its lines with it; an order that keeps another number stays printed.
TEST_F(CancelWaybill, AnOrderWithoutANumberLeftIsPrintedNoLonger) {
    Form1->ProviderMode = 2;
    Server().Rescript(kLinkGatewayPath, R"({"success":"true"})");
    const waybilltest::Columns printed = {{"快单打印", "1"}, {"退款", ""}, {"refound", "0"}};
    waybilltest::Columns head = printed, line = printed, other = printed;
    head.insert({{"ordercount", "2"}});
    line.insert({{"tid", "C1"}, {"gid", "3"}, {"ordercount", "2"}, {"orderno", "2"}});
    other.insert({{"快递", "快运"}, {"快递单号", "YT1 YT9"}, {"ordercount", "1"}});
    OrderWith("YT1", "yto", head);
    AddOrder("C1b", line);
    AddOrder("D1", other);
    Form1->ADOQuery1->Close();
    Form1->ADOQuery1->SetSQL("select * from shou where 1=1" + TForm1::StatusTabFilter(3) + " order by id");
    qlk::orders::ReloadOrderList(Form1->RunSession());
    ASSERT_EQ(Form1->MemTableEh1->RecordCount(), 3);
    CancelConfirmed();
    EXPECT_EQ(Stored("C1", "快单打印") + Stored("C1b", "快单打印"), "00");
    EXPECT_EQ(Stored("D1", "快单打印") + "|" + Stored("D1", "快递单号"), "1|YT9");
    EXPECT_EQ(Form1->MemTableEh1->RecordCount(), 1) << "only the order that keeps a number stays listed";
}

// Against the stand-in, which takes a number back unless its parcel was collected: only an
// accepted cancel of an order not shipped voids its label. A refused cancel leaves the label
// standing, and a shipped order's parcel is on its way: each stays printed, with its number
// cleared as always.
TEST_F(CancelWaybill, OnlyAnAcceptedCancelOfAnOrderNotShippedTakesItsLabelBack) {
    devservertest::Devserver server{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    UseAccount({{"type", "OTHERS"}, {"sess", "sandbox-taobao-session"}});
    Form1->ProviderMode = 1;
    Form1->Label61->SetCaption(server.Origin() + "/qlkdata/qk/");
    const struct {
        const char* number;
        const char* shipped;
        const char* printedAfter;
        std::vector<std::string> told;
    } cases[] = {
        {"YT800001", "0", "0", {}},
        {"LS800002", "0", "1", {"快件已揽收，不能取消", kNotice}},
        {"YT800003", "1", "1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Form1->ADOConnection2->Execute("delete from shou");
        Form1->ADOConnection2->Execute("delete from report where name='快运'");
        OrderWith(c.number, "yto", {{"快单打印", "1"}, {"已发货", c.shipped}});
        const std::size_t shown = Dialogs().MessageTexts().size();
        Dialogs().AnswerMessage(IDYES);
        for (std::size_t i = 0; i < c.told.size(); ++i) Dialogs().AnswerMessage();
        Form1->N10Click(nullptr);
        const std::vector<std::string> all = Dialogs().MessageTexts();
        std::vector<std::string> told(all.begin() + static_cast<long>(shown) + 1, all.end());
        if (!told.empty() && told[0].find(c.told[0]) != std::string::npos) told[0] = c.told[0];
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(Stored("C1", "快递单号"), "");
        EXPECT_EQ(Stored("C1", "快单打印"), c.printedAfter);
    }
}

// Another program restores its data: on a list read before, the command asks nothing about an
// order of the old data and gives nothing back; the list is read again and the seller told.
TEST_F(CancelWaybill, OnAListReadBeforeARestoreNothingIsAskedOrGivenBack) {
    Form1->ProviderMode = 2;
    Server().Rescript(kLinkGatewayPath, R"({"success":"true"})");
    OrderWith("YT1", "yto");
    qlktest::RestoreUnder(Program().Folder().OrderDb(), qlktest::kRestoredOrders);
    Dialogs().AnswerMessage();
    Form1->N10Click(nullptr);
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{kDataSwitched});
    EXPECT_TRUE(Discarded().empty());
    EXPECT_EQ(qlktest::Query(Program().Folder().OrderDb(), "select 快递单号 from shou"), (qlktest::Rows{{"YT1"}}));
}

// The restore comes while the provider takes the number back: the provider has it, yet no order
// was written, and a restored order may still hold it. The seller hears which number went back,
// then that the list was read again.
TEST_F(CancelWaybill, ANumberGivenBackWhileARestoreSwitchesTheDataIsNamed) {
    Form1->ProviderMode = 2;
    OrderWith("YT1", "yto");
    Server().Rescript(kLinkGatewayPath,
                      qlktest::FakeReply{.body = R"({"success":"true","discardResult":"true"})", .held = true});
    qlktest::ReleaseWhen answer(Server(), [&] {
        qlktest::RestoreUnder(Program().Folder().OrderDb(), qlktest::kRestoredOrders);
        return true;
    });
    Dialogs().AnswerMessage(IDYES).AnswerMessage().AnswerMessage();
    Form1->N10Click(nullptr);
    qlktest::RunEventsUntil([&] { return AfterQuestion().size() >= 2; }, 5000);
    EXPECT_EQ(AfterQuestion(), (std::vector<std::string>{
                                   "单号YT1已退回快递公司，不能再用于打印和发货。但订单数据已被另一个程序恢复为备份中的"
                                   "数据，没有清除任何订单中的这些单号：订单列表重新读取后，如仍有订单填有这些单号，"
                                   "请为其重新获取单号！",
                                   kDataSwitched}));
    EXPECT_EQ(Discarded(), std::vector<std::string>{"YT1"});
    EXPECT_EQ(qlktest::Query(Program().Folder().OrderDb(), "select 订单号 like 'R%', 快递单号 from shou"),
              (qlktest::Rows{{"1", "YT1"}}));
}

// On a line of a merged order the command gives back its order's number, which the head holds.
TEST_F(CancelWaybill, ALineOfAMergedOrderCancelsItsOrdersNumber) {
    Form1->ProviderMode = 2;
    Server().Rescript(kLinkGatewayPath, R"({"success":"true"})");
    OrderWith("YT1", "yto", {{"ordercount", "2"}});
    AddOrder("C1b", {{"tid", "C1"}, {"gid", "3"}, {"ordercount", "2"}, {"orderno", "2"}});
    ShowOrders(2);
    CancelConfirmed();
    EXPECT_EQ(Discarded(), (std::vector<std::string>{"YT1"}));
    ExpectCleared();
    EXPECT_TRUE(AfterQuestion().empty());
}

TEST_F(CancelWaybill, NothingToCancelOnAnOrderWithoutANumberOrOnAPlainTemplate) {
    UseTab("普通", "多打");
    AddOrder("C1", {{"快递", "普通"}, {"快递单号", ""}});
    AddOrder("C2", {{"快递", "普通"}, {"快递单号", "YT5"}});
    ShowOrders(1);
    Dialogs().AnswerMessage().AnswerMessage();
    Form1->N10Click(nullptr);
    ShowOrders(2);
    Form1->N10Click(nullptr);
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{"尚未获取单号，无需取消！", "普通面单无需取消！"}));
    EXPECT_EQ(Stored("C2", "快递单号"), "YT5");
}

// A provider that answers slowly leaves the window painting: the program's event loop keeps
// running through the exchange.
TEST_F(CancelWaybill, TheWindowKeepsPaintingWhileTheProviderIsSlow) {
    OrderWith("YT1", "yto");
    Form1->ProviderMode = 2;
    Server().Rescript(kLinkGatewayPath, {.body = R"({"success":"true","discardResult":"true"})",
                                         .delay = std::chrono::milliseconds(600),
                                         .held = true});
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (Server().Held() > 0) ++ticks;
    });
    beat.start(10);
    qlktest::ReleaseWhen answer(Server(), [&ticks] { return ticks >= 5; });
    CancelConfirmed();
    EXPECT_GE(ticks, 5);
    ExpectCleared();
}

// The seller is asked first, 否 the default, and told how many numbers go and which other orders
// hold them; 是 clears the numbers from every row that holds one, so no order ships or prints a
// number given back.
TEST_F(CancelWaybill, TheSellerIsAskedFirstAndEveryRowHoldingTheNumberIsClearedToo) {
    Form1->ProviderMode = 2;
    Server().Rescript(kLinkGatewayPath, R"({"success":"true"})");
    OrderWith("YT1 YT2", "yto");
    AddOrder("S2", {{"tid", "S2T"}, {"快递", "快运"}, {"快递单号", "YT1"}, {"集包地", "上海转运"}, {"outb", "2"}});
    AddOrder("S3", {{"tid", "S3T"}, {"快递", "快运"}, {"快递单号", "YT2 YT7"}, {"集包地", "上海转运"}});
    AddOrder("C1b", {{"tid", "C1"}, {"gid", "3"}, {"快递", "快运"}, {"快递单号", "YT1 YT2"}});
    AddOrder("S4", {{"tid", "S4T"}, {"快递", "快运"}, {"快递单号", "YT11"}});
    qlktest::Execute(Program().Folder().BackupDb(),
                     "insert into shou (tid,订单号,快递单号,快递,outb) values ('S2T','S2','YT1','快运',2)");
    ShowOrders(1);

    Dialogs().AnswerMessage(IDNO);
    Form1->N10Click(nullptr);
    ASSERT_EQ(Dialogs().Messages().size(), 1u);
    const qlktest::ShownMessage& asked = Dialogs().Messages()[0];
    EXPECT_EQ(asked.text,
              "确定取消订单C1的2个电子面单号吗？订单S2、S3也填有此单号，将一并清除。取消后单号退回快递公司，"
              "不能再用于打印和发货。");
    EXPECT_EQ(asked.flags & 0xF, MB_YESNO);
    EXPECT_TRUE(asked.flags & MB_DEFBUTTON2) << "否 is the default";
    EXPECT_TRUE(Discarded().empty()) << "否 gives nothing back";
    EXPECT_EQ(Stored("C1", "快递单号"), "YT1 YT2");

    CancelConfirmed();
    EXPECT_EQ(Discarded(), (std::vector<std::string>{"YT1", "YT2"}));
    ExpectCleared();
    const auto rows =
        qlktest::Query(Program().Folder().OrderDb(), "select 订单号, 快递单号, 快递, 集包地 from shou order by id");
    EXPECT_EQ(rows, (qlktest::Rows{{"C1", "", "", ""},
                                   {"S2", "", "", ""},
                                   {"S3", "YT7", "快运", "上海转运"},
                                   {"C1b", "", "", ""},
                                   {"S4", "YT11", "快运", ""}}));
    EXPECT_EQ(qlktest::Query(Program().Folder().BackupDb(), "select 快递单号 from shou where tid='S2T'"),
              (qlktest::Rows{{""}}))
        << "an archived order that held it is cleared in the archive too";
    EXPECT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("S2")));
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递单号")->AsString(), "") << "the list shows it";
}

}  // namespace
