// Own templates print through the own engine: one order from the print dialog, two or more
// ticked orders in one engine call, delivery notes alike; what was printed is marked, an engine
// failure marks nothing and is said.
#include "PrintFixture.h"

#include <fstream>
#include <set>

#include "core/Settings.h"
#include "platform/os/IniFiles.h"
#include "core/Unit14.h"
#include "shops/Unit4.h"
#include "waybill/Unit12.h"

namespace printtest {
namespace {

// An engine whose prints fail.
class FailingEngine : public RecordingPrintEngine {
public:
    int TaskKeys(int code, const TaskKeyArgs& args) override {
        RecordingPrintEngine::TaskKeys(code, args);
        return -1;
    }
    std::string LastError() const override { return "打印机没有响应"; }
};

class OwnEnginePrint : public PrintFixture {
protected:
    OwnEnginePrint() {
        UseProvider(2, {{"type", "OTHERS"}}, gatewaytest::Courier("圆通", "YTO", "yto7"));
        Form1->ADOConnection2->Execute("update report set \"group\"='多打'");
        Form2->MemTableEh1->Close();
        Form2->ADOQuery1->Close();
        Form2->MemTableEh1->Open();
        std::filesystem::create_directories(Form1->AppDir + "rept");
        std::ofstream(Form1->AppDir + "rept/yto7.rmf") << "layout";
        Form1->CheckBox48->SetChecked(false);
        Form1->PrintSerial = 41;
    }
    ~OwnEnginePrint() override { Form5->Hide(); }
    const std::vector<RecordingPrintEngine::Call>& Calls() {
        return dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine).Calls();
    }
    // 快递单打印 of the ticked orders run to its end, `told` messages answered and the ship prompt
    // declined.
    void PrintTickedToTheEnd(int told) {
        for (int i = 0; i < told; ++i) Dialogs().AnswerMessage();
        Dialogs().AnswerModal([](TCustomForm& form) { form.SetModalResult(mrCancel); });
        Form1->SpeedButton5->Click();
        RunBatch();
    }
    // 快递单打印, with 确定 pressed in the dialog when it opens.
    void PrintConfirmed() {
        Dialogs().AnswerModal([](TCustomForm& form) {
            EXPECT_EQ(&form, Form5);
            Form5->BitBtn2->Click();
        });
        Form1->SpeedButton5->Click();
    }
};

TEST_F(OwnEnginePrint, OneOrderPrintsThroughTheDialogAndIsMarked) {
    AddOrder("A", {{"outb", "2"}});
    AddOrder("M", {{"tid", "MT"}, {"ordercount", "2"}, {"outb", "0"}});
    AddOrder("M2", {{"tid", "MT"}, {"ordercount", "2"}, {"gid", "2"}, {"outb", "3"}});
    ShowOrders(3);
    const size_t before = Calls().size();
    PrintConfirmed();
    ASSERT_EQ(Calls().size(), before + 1);
    const auto& call = Calls().back();
    EXPECT_EQ(call.code, tkPrintWaybill);
    EXPECT_EQ(call.args.id, qlktest::Query(Program().Folder().OrderDb(), "select id from shou where 订单号='M'")[0][0])
        << "a later row of a merged order prints its first row";
    EXPECT_EQ(call.args.serial, 0);
    for (const char* row : {"M", "M2"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Stored(row, "快单打印"), "1");
        EXPECT_EQ(Stored(row, "outb"), "1");
    }
    // A single row keeps an archived state.
    ShowOrders(1);
    PrintConfirmed();
    EXPECT_EQ(Stored("A", "快单打印"), "1");
    EXPECT_EQ(Stored("A", "outb"), "2");
}

TEST_F(OwnEnginePrint, TickedOrdersPrintInOneEngineCallWithTheSerial) {
    AddOrder("A", {{"gid", "1"}});
    AddOrder("B", {{"gid", "1"}, {"姓名", "it's"}});
    AddOrder("C");
    ShowOrders();
    Form1->List.SearchFilter = SqlFragment(" and 姓名<>?", {Variant("o'k")});
    const size_t before = Calls().size();
    // No print dialog for a batch; a new shop's printed orders on 未打印 end in the ship prompt.
    int promptTag = -1;
    Dialogs().AnswerModal([&promptTag](TCustomForm& form) {
        EXPECT_EQ(form.Name(), "Form29");
        promptTag = form.Tag();
        form.SetModalResult(mrCancel);
    });
    Form1->SpeedButton5->Click();
    EXPECT_EQ(promptTag, 0);
    ASSERT_EQ(Calls().size(), before + 1);
    const auto& call = Calls().back();
    EXPECT_EQ(call.code, tkPrintWaybill);
    EXPECT_EQ(call.args.id, "0");
    EXPECT_EQ(call.args.serial, 41);
    EXPECT_EQ(call.args.listOrder, Form1->List.OrderBy);
    EXPECT_FALSE(call.args.listCondition.Empty());
    EXPECT_EQ(Form1->PrintSerial, 41);
    EXPECT_EQ(TIniFile(qlk::core::SettingsFile(Form1->AppDir)).ReadInteger("secna", "pnumb", -1), 41);
}

// The grid and the order query each list the orders; a row another program added is in the
// query once it is read again, while the grid still shows the list as it was.
TEST_F(OwnEnginePrint, TheChosenOrderPrintsAndIsMarkedWhenAnotherProgramAddedOneBeforeIt) {
    AddOrder("B");
    AddOrder("C");
    Form1->ADOQuery1->Close();
    Form1->ADOQuery1->SQL()->SetText("select * from shou order by 订单号");
    qlk::orders::ReloadOrderList(Form1->RunSession());
    Select("C");
    AddOrder("A");
    Form1->ADOQuery1->Close();
    Form1->ADOQuery1->Open();
    const size_t before = Calls().size();
    PrintConfirmed();
    ASSERT_EQ(Calls().size(), before + 1);
    EXPECT_EQ(Calls().back().args.id,
              qlktest::Query(Program().Folder().OrderDb(), "select id from shou where 订单号='C'")[0][0]);
    EXPECT_EQ(Stored("C", "快单打印"), "1");
    EXPECT_EQ(Stored("B", "快单打印"), "0");
    EXPECT_EQ(Stored("A", "快单打印"), "0");
}

// A batch on an own e-waybill template prints only numbers of its courier: an order without one
// gets its number first, another courier's number is replaced only when the user agrees, and an
// order left without one is left out, named in the message, and the rest print.
TEST_F(OwnEnginePrint, ABatchOnAnOwnEwaybillTemplatePrintsOnlyNumbersOfItsCourier) {
    const std::string name = ChangeTemplate("\"group\"='热敏', zjid=0");
    AddOrder("A", {{"gid", "1"}, {"快递单号", "ZT1"}, {"快递", "中通电子"}, {"cpcode", "ZTO"}});
    AddOrder("B", {{"gid", "1"}});
    AddOrder("C", {{"gid", "1"}, {"快递单号", "YT3"}, {"快递", name}, {"目的地", "杭州"}});
    ShowOrders();
    Server().Script(NumberPath(2), NumberReply(2, "YT2"));
    const size_t before = Calls().size();
    Dialogs().AnswerMessage(IDNO);
    Dialogs().AnswerMessage();
    auto shipPrompt = [](TCustomForm& form) {
        EXPECT_EQ(form.Name(), "Form29");
        form.SetModalResult(mrCancel);
    };
    Dialogs().AnswerModal(shipPrompt);
    Form1->SpeedButton5->Click();
    RunBatch();
    ASSERT_EQ(Calls().size(), before + 1) << "the rest print";
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], qlk::printing::ReplaceNumberQuestion("A", "ZT1", name));
    EXPECT_EQ(Messages()[1], "1个订单没有打印，其余2个订单照常打印：\n1个订单已有其他快递的单号，已选不替换：A");
    EXPECT_EQ(Stored("A", "快递单号"), "ZT1");
    EXPECT_EQ(Stored("A", "gid"), "0") << "left out";
    EXPECT_EQ(Stored("B", "快递单号"), "YT2") << "numbered first, as a single order is";
    EXPECT_EQ(Stored("C", "快递单号"), "YT3");

    // Agreed, every order holds a number of the courier and the batch prints.
    Form1->ADOConnection2->Execute("update shou set gid=1");
    ShowOrders();
    Server().Rescript(NumberPath(2), NumberReply(2, "YT1"));
    Dialogs().AnswerMessage(IDYES);
    Dialogs().AnswerModal(shipPrompt);
    Form1->SpeedButton5->Click();
    RunBatch();
    ASSERT_EQ(Calls().size(), before + 2);
    EXPECT_EQ(Calls().back().code, tkPrintWaybill);
    EXPECT_EQ(Stored("A", "快递单号"), "YT1");
    size_t asked = 0;
    for (const auto& request : Server().RequestsTo(NumberPath(2)))
        asked += request.body.find("TMS_WAYBILL_GET") != std::string::npos;
    EXPECT_EQ(asked, 2u) << "C printed with its own number";
}

// The orders of a batch without a number get theirs beside the window: the press returns with the
// run's progress and 取消 showing, a second press is told what runs, and the batch prints once the
// numbers are in, a merged order's on its head row. 取消 stops the run: what came stays, nothing
// prints, and the next press may start.
class OwnEngineNumbersBeforePrint : public OwnEnginePrint {
protected:
    OwnEngineNumbersBeforePrint() {
        // A Taobao account: its numbers and its subscription are asked at addresses of their own.
        UseProvider(1, {{"快递", "YTO"}}, gatewaytest::Courier("圆通", "YTO", "yto7"));
        name_ = ChangeTemplate("\"group\"='热敏', zjid=0");
        ScriptSubscription(1);
        AddOrder("A", {{"gid", "1"}});
        AddOrder("M1", {{"tid", "MT"}, {"ordercount", "2"}, {"gid", "1"}});
        AddOrder("M2", {{"tid", "MT"}, {"ordercount", "2"}, {"orderno", "2"}, {"gid", "3"}});
        AddOrder("C", {{"gid", "1"}});
        ShowOrders();
    }
    size_t NumbersAsked() { return Server().RequestsTo(kBatchNumbers).size(); }
    static constexpr const char* kBatchNumbers = "/qlkdata/qk/waybgeta.jsp";
    bool RunGoing() { return Form12->Timer2->Enabled(); }
    void ScriptNumbers(std::chrono::milliseconds apart) {
        for (const char* number : {"YT1", "YT2", "YT3"})
            Server().Script(kBatchNumbers, {.body = NumberReply(1, number), .delay = apart});
    }
    // 快递单打印 whose three numbers come beside the window, its questions answered as scripted
    // before: the press returns with the run going, its progress and 取消 showing and nothing
    // printed; a second press is told what runs; the batch prints once the numbers are in.
    void PrintOnceTheNumbersAreIn() {
        ScriptNumbers(std::chrono::milliseconds(150));
        const size_t before = Calls().size();
        Form1->SpeedButton5->Click();
        const size_t told = Messages().size();
        ASSERT_TRUE(RunGoing()) << "the numbers were fetched before the press returned";
        EXPECT_TRUE(Form14->Visible());
        EXPECT_TRUE(Form14->Button2->Visible()) << "取消";
        EXPECT_EQ(Calls().size(), before);

        Dialogs().AnswerMessage();
        Form1->SpeedButton5->Click();
        EXPECT_EQ(Messages().back(), "正在获取快递单号，请等这次取号完成后再打印！");
        EXPECT_TRUE(RunGoing());

        Dialogs().AnswerModal([](TCustomForm& form) {
            EXPECT_EQ(form.Name(), "Form29");
            form.SetModalResult(mrCancel);
        });
        RunBatch();
        ASSERT_EQ(Calls().size(), before + 1);
        EXPECT_EQ(Calls().back().code, tkPrintWaybill);
        EXPECT_EQ(NumbersAsked(), 3u) << "one run for the three orders";
        EXPECT_EQ(Messages().size(), told + 1);
        EXPECT_FALSE(Form14->Visible());
    }
    // The same press stopped with 取消 once the first number is asked for: nothing prints, not
    // every number is asked for, and neither job runs on.
    void CancelOnceANumberIsAsked() {
        ScriptNumbers(std::chrono::milliseconds(300));
        const size_t before = Calls().size();
        Form1->SpeedButton5->Click();
        ASSERT_TRUE(RunGoing());
        ASSERT_TRUE(qlktest::RunEventsUntil([&] { return NumbersAsked() >= 1; }, 10000));
        Form14->Button2->Click();
        EXPECT_FALSE(RunGoing());
        RunBatch();
        EXPECT_EQ(Calls().size(), before) << "nothing prints";
        EXPECT_LT(NumbersAsked(), 3u);
        EXPECT_FALSE(Form1->RunSession().Writers.Running(qlk::core::OrderJob::Numbers));
        EXPECT_FALSE(Form1->RunSession().Writers.Running(qlk::core::OrderJob::PrintBatch));
    }
    std::string name_;
};

TEST_F(OwnEngineNumbersBeforePrint, ThePressReturnsAtOnceAndTheBatchPrintsOnceTheNumbersAreIn) {
    ASSERT_NO_FATAL_FAILURE(PrintOnceTheNumbersAreIn());
    EXPECT_EQ(Messages().size(), 1u);
    std::set<std::string> numbers;
    for (const char* order : {"A", "M1", "C"}) {
        SCOPED_TRACE(order);
        EXPECT_EQ(Stored(order, "快递"), name_);
        numbers.insert(Stored(order, "快递单号"));
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"YT1", "YT2", "YT3"}));
    EXPECT_EQ(Stored("M2", "快递单号"), "") << "the number is the head row's";
}

TEST_F(OwnEngineNumbersBeforePrint, CancelStopsTheRunKeepsWhatCameAndPrintsNothing) {
    ASSERT_NO_FATAL_FAILURE(CancelOnceANumberIsAsked());
    EXPECT_TRUE(Form14->Button1->Visible());
    EXPECT_EQ(Form14->Label1->Caption().rfind("已获取单号数量：", 0), 0u) << Form14->Label1->Caption();
    size_t stored = 0;
    for (const char* order : {"A", "M1", "C"}) stored += !Stored(order, "快递单号").empty();
    EXPECT_EQ(stored, NumbersAsked()) << "every number that came is in its order";
    EXPECT_TRUE(Messages().empty());
    Form14->Hide();
}

// The provider's numbers run out at the second order: the seller hears so with the balance the
// subscription gives now, and the order that got its number prints instead of the dialog coming back.
TEST_F(OwnEngineNumbersBeforePrint, NumbersUsedUpPartWayPrintTheOrderNumbered) {
    Server().Script(kBatchNumbers, NumberReply(1, "YT1"));
    Server().Script(kBatchNumbers, Refusal("waybill account not enough"));
    Server().Script(gatewaytest::QueryPath(1), gatewaytest::SubscriptionReply(1, {{"0"}}));
    const size_t before = Calls().size();
    PrintTickedToTheEnd(2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "没有足够的可用单号数量！\n可用数量：0",
                              qlk::printing::LeftOutMessage({.unnumbered = 2, .unnumberedNamed = {"C", "M1"}}, 1)}));
    EXPECT_EQ(Form12->Label6->Caption(), "0");
    ASSERT_EQ(Calls().size(), before + 1) << "A prints";
    EXPECT_EQ(Stored("A", "gid"), "1");
    for (const char* order : {"M1", "C"}) EXPECT_EQ(Stored(order, "gid"), "0") << order << " left out";
    EXPECT_FALSE(Form12->Visible()) << "no second print of the numbers is offered";
    Form14->Hide();
}

// Held numbers the user agrees to replace, of another courier (true) or of the template's courier
// without routing (false), come the same way: in one run beside the window, the new numbers on the
// orders' head rows, the old ones kept aside as replaced.
class OwnEngineHeldNumbersBeforePrint : public OwnEngineNumbersBeforePrint, public ::testing::WithParamInterface<bool> {
protected:
    OwnEngineHeldNumbersBeforePrint() {
        for (const char* order : kOrders)
            Form1->ADOConnection2->Execute(
                "update shou set 快递单号=?, 快递=?, cpcode=? where 订单号=?",
                {Variant(Held(order)), Variant(HeldCourier()), Variant(GetParam() ? "ZTO" : ""), Variant(order)});
        ShowOrders();
    }
    static std::string Held(const std::string& order) { return "H" + order; }
    std::string HeldCourier() const { return GetParam() ? "中通电子" : name_; }
    // The one question the batch asks, for all three orders.
    std::string Question() const {
        std::vector<qlk::printing::NamedNumber> named;
        for (const char* order : kOrders) named.push_back({order, Held(order)});
        return GetParam() ? qlk::printing::ReplaceNumbersQuestion(3, named, name_)
                          : qlk::printing::UnroutedNumbersQuestion(3, named);
    }
    // Each order holds its held number as it was or the whole of a new one, never a part.
    void ExpectWholeOrders() {
        for (const char* order : kOrders) {
            SCOPED_TRACE(order);
            const bool replaced = Stored(order, "快递单号") != Held(order);
            EXPECT_EQ(Stored(order, "快递"), replaced ? name_ : HeldCourier());
            EXPECT_EQ(Stored(order, "目的地"), replaced ? "310" : "");
        }
        EXPECT_EQ(Stored("M2", "快递单号"), "") << "the number is the head row's";
    }
    size_t Replaced() {
        size_t replaced = 0;
        for (const char* order : kOrders) replaced += Stored(order, "快递单号") != Held(order);
        return replaced;
    }
    std::vector<std::string> KeptAsReplaced() {
        std::vector<std::string> kept;
        for (const auto& row : qlktest::Query(Program().Folder().OrderDb(),
                                              "select number from waybill_journal where state='replaced' order by id"))
            kept.push_back(row[0]);
        return kept;
    }
    // In the list's order.
    static constexpr const char* kOrders[] = {"A", "C", "M1"};
};

TEST_P(OwnEngineHeldNumbersBeforePrint, TheWindowStaysFreeWhileTheyComeAndTheBatchPrintsOnceTheyAreIn) {
    Dialogs().AnswerMessage(IDYES);
    ASSERT_NO_FATAL_FAILURE(PrintOnceTheNumbersAreIn());
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], Question());
    std::set<std::string> numbers;
    for (const char* order : kOrders) numbers.insert(Stored(order, "快递单号"));
    EXPECT_EQ(numbers, (std::set<std::string>{"YT1", "YT2", "YT3"}));
    ExpectWholeOrders();
    EXPECT_EQ(KeptAsReplaced(), (std::vector<std::string>{"HA", "HC", "HM1"}));
}

TEST_P(OwnEngineHeldNumbersBeforePrint, CancelStopsTheRunWithNothingPrintedAndNoOrderHalfChanged) {
    Dialogs().AnswerMessage(IDYES);
    ASSERT_NO_FATAL_FAILURE(CancelOnceANumberIsAsked());
    EXPECT_EQ(Replaced(), NumbersAsked()) << "every number that came is in its order";
    EXPECT_EQ(KeptAsReplaced().size(), NumbersAsked());
    ExpectWholeOrders();
    for (const char* order : {"A", "M1", "M2", "C"}) EXPECT_EQ(Stored(order, "快单打印"), "0") << order;
    EXPECT_EQ(Messages().size(), 1u);
    Form14->Hide();
}

TEST_P(OwnEngineHeldNumbersBeforePrint, AnOrderTheServiceRefusesIsNamedLeftOutAndTheRestPrint) {
    for (const std::string& reply : {NumberReply(1, "YT1"), NumberReply(1, "YT2"), Refusal("地址不详")})
        Server().Script(kBatchNumbers, reply);
    const size_t before = Calls().size();
    Dialogs().AnswerMessage(IDYES);
    PrintTickedToTheEnd(2);
    ASSERT_EQ(Calls().size(), before + 1) << "the orders that got their numbers print";
    qlk::printing::LeftOutOrders left{.unnumbered = 1, .unnumberedNamed = {"M1"}};
    if (GetParam()) left = {.otherCourier = 1, .otherCourierNamed = {"M1"}};
    EXPECT_EQ(Messages().back(), qlk::printing::LeftOutMessage(left, 2));
    EXPECT_EQ(Stored("M1", "快递单号"), Held("M1"));
    EXPECT_EQ(Stored("M1", "gid"), "0") << "left out";
    for (const char* order : {"A", "C"}) EXPECT_EQ(Stored(order, "gid"), "1") << order << " printed";
    EXPECT_EQ(Replaced(), 2u);
    ExpectWholeOrders();
    EXPECT_FALSE(Form1->RunSession().Writers.Running(qlk::core::OrderJob::PrintBatch));
    Form14->Hide();
}

INSTANTIATE_TEST_SUITE_P(, OwnEngineHeldNumbersBeforePrint, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("OfAnotherCourier") : std::string("WithoutRouting");
});

// A batch of many such orders asks once per kind, naming the first orders and the count: numbers
// without routing declined print as held, numbers of another courier declined leave their orders
// out, named with why before the rest print.
TEST_F(OwnEnginePrint, ABatchAsksOneQuestionPerKindNamingItsOrders) {
    const std::string name = ChangeTemplate("\"group\"='热敏', zjid=0");
    for (int i = 1; i <= 7; ++i) {
        const std::string n = std::to_string(i);
        AddOrder("U" + n, {{"gid", "1"}, {"快递单号", "YT" + n}, {"快递", name}});
        AddOrder("Z" + n, {{"gid", "1"}, {"快递单号", "ZT" + n}, {"快递", "中通电子"}, {"cpcode", "ZTO"}});
    }
    AddOrder("R", {{"gid", "1"}, {"快递单号", "YT8"}, {"快递", name}, {"目的地", "杭州"}});
    ShowOrders();
    ScriptSubscription(2);
    auto numbersAsked = [this] {
        size_t count = 0;
        for (const auto& request : Server().RequestsTo(NumberPath(2)))
            count += request.body.find("TMS_WAYBILL_GET") != std::string::npos;
        return count;
    };
    const size_t before = Calls().size();
    Dialogs().AnswerMessage(IDNO);
    Dialogs().AnswerMessage(IDNO);
    Dialogs().AnswerMessage();
    Dialogs().AnswerModal([](TCustomForm& form) { form.SetModalResult(mrCancel); });
    Form1->SpeedButton5->Click();
    ASSERT_EQ(Calls().size(), before + 1) << "the rest print";
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Messages()[0], "7个订单（Z1、Z2、Z3、Z4、Z5等）已有单号，不是“" + name +
                                 "”的快递的单号。是否获取新单号替换原单号？替换后原单号不再使用。");
    EXPECT_EQ(Messages()[1],
              "7个订单（U1、U2、U3、U4、U5等）的单号没有分拣码和集包地，自有模板打印的面单上将没有这些信息。"
              "是否重新获取单号？服务给出新单号时原单号不再使用；选“否”按原单号打印。");
    EXPECT_EQ(Messages()[2],
              "7个订单没有打印，其余8个订单照常打印：\n7个订单已有其他快递的单号，已选不替换："
              "Z1、Z2、Z3、Z4、Z5、Z6、Z7");
    EXPECT_EQ(numbersAsked(), 0u) << "declined, the unrouted orders print as held";
    for (int i = 1; i <= 7; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(Stored("U" + n, "gid"), "1") << "printed";
        EXPECT_EQ(Stored("Z" + n, "gid"), "0") << "left out";
        EXPECT_EQ(Stored("Z" + n, "快递单号"), "ZT" + n);
    }
}

// The express-data service runs out part way: the seller hears its words with how many orders
// got their numbers and the balance it gives now, and the orders that got one print.
TEST_F(OwnEnginePrint, NumbersRunningOutPartWayAreToldAndTheOrdersNumberedPrint) {
    const enginetest::ExpressStandIn service(2);
    UseProvider(3, {}, enginetest::ExpressStandIn::Courier());
    std::ofstream(Form1->AppDir + "rept/zto.rmf") << "layout";
    ChangeTemplate("\"group\"='热敏', zjid=0");
    for (const char* order : {"A", "B", "C"}) AddOrder(order, {{"gid", "1"}});
    ShowOrders();
    const size_t before = Calls().size();
    PrintTickedToTheEnd(2);
    ASSERT_EQ(Messages(), (std::vector<std::string>{
                              "单号获取失败！单号余额不足，请联系快递网点充值\n"
                              "已获取单号数量：2/3\n可用数量：0",
                              qlk::printing::LeftOutMessage({.unnumbered = 1, .unnumberedNamed = {"C"}}, 2)}));
    EXPECT_EQ(Form12->Label6->Caption(), "0") << "获取单号 shows the balance the service gave";
    EXPECT_EQ(Form5->Label9->Caption(), "0");
    ASSERT_EQ(Calls().size(), before + 1) << "the numbered orders print";
    for (const char* order : {"A", "B"}) {
        EXPECT_NE(Stored(order, "快递单号"), "") << order;
        EXPECT_EQ(Stored(order, "gid"), "1") << order << " printed";
    }
    EXPECT_EQ(Stored("C", "gid"), "0") << "left out";
    EXPECT_EQ(Stored("C", "快递单号"), "");
    EXPECT_FALSE(Form1->RunSession().Writers.Running(qlk::core::OrderJob::PrintBatch));
}

// The own engine prints the sort code and the hub from the order: a number of the template's
// courier that came without them is asked again of its service when the user agrees, else it
// prints as it is held.
TEST_F(OwnEnginePrint, AHeldNumberWithoutRoutingGetsItWhenTheUserAgrees) {
    const std::string name = ChangeTemplate("\"group\"='热敏', zjid=0");
    AddOrder("U", {{"快递单号", "YT9"}, {"快递", name}});
    ShowOrders();
    // The service gives the order the number it owes it, with its routing.
    Server().Script(NumberPath(2), NumberReply(2, "YT9"));
    auto asked = [this] {
        size_t count = 0;
        for (const auto& request : Server().RequestsTo(NumberPath(2)))
            count += request.body.find("TMS_WAYBILL_GET") != std::string::npos;
        return count;
    };
    const std::string question = qlk::printing::UnroutedNumberQuestion("U", "YT9");
    const size_t before = Calls().size();
    Dialogs().AnswerMessage(IDNO);
    PrintConfirmed();
    ASSERT_EQ(Calls().size(), before + 1) << "declined, the order prints as held";
    EXPECT_EQ(Messages(), std::vector<std::string>{question});
    EXPECT_EQ(asked(), 0u);
    EXPECT_EQ(Stored("U", "目的地"), "");

    Dialogs().AnswerMessage(IDYES);
    PrintConfirmed();
    ASSERT_EQ(Calls().size(), before + 2);
    EXPECT_EQ(Messages().back(), question);
    EXPECT_EQ(asked(), 1u);
    EXPECT_EQ(Stored("U", "快递单号"), "YT9");
    EXPECT_EQ(Stored("U", "目的地"), "310");
    EXPECT_EQ(Stored("U", "集包地"), "杭州");
}

// The new number that replaces a held one reaches the order's other rows in the list and in the
// grid by their ids: the list is not walked for them, however long it is.
TEST_F(OwnEnginePrint, AReplacedNumberReachesTheOrdersOtherRowsWithoutWalkingTheList) {
    const std::string name = ChangeTemplate("\"group\"='热敏', zjid=0");
    constexpr int kOthers = 60;
    for (int i = 0; i < kOthers; ++i) AddOrder("X" + std::to_string(i));
    const qlktest::Columns held = {
        {"tid", "MT"}, {"ordercount", "2"}, {"快递单号", "ZT1"}, {"快递", "中通电子"}, {"cpcode", "ZTO"}};
    AddOrder("M1", held);
    qlktest::Columns second = held;
    second.insert(second.end(), {{"orderno", "2"}, {"gid", "3"}});
    AddOrder("M2", second);
    ShowOrders(kOthers + 1);
    Server().Script(NumberPath(2), NumberReply(2, "YT5"));
    int moves = 0;
    for (TDataSet* rows : std::initializer_list<TDataSet*>{Form1->ADOQuery1, Form1->MemTableEh1}) {
        rows->AfterScroll = [&moves, kept = rows->AfterScroll](TDataSet* dataset) {
            ++moves;
            if (kept) kept(dataset);
        };
    }
    Dialogs().AnswerMessage(IDYES);
    PrintConfirmed();
    EXPECT_EQ(Messages(), std::vector<std::string>{qlk::printing::ReplaceNumberQuestion("M1", "ZT1", name)});
    for (const char* row : {"M1", "M2"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Stored(row, "快递单号"), "YT5");
        for (TDataSet* rows : std::initializer_list<TDataSet*>{Form1->ADOQuery1, Form1->MemTableEh1}) {
            ASSERT_TRUE(rows->Locate("订单号", Variant(row)));
            EXPECT_EQ(rows->FieldByName("快递单号")->AsString(), "YT5")
                << (rows == Form1->ADOQuery1 ? "query" : "grid");
        }
    }
    EXPECT_LT(moves, kOthers) << "the rows were looked for one by one";
}

// A delivery note needs no waybill: under a Pinduoduo shop's e-waybill tab the own engine prints it,
// and the dialog shows nothing that belongs to a waybill.
TEST_F(OwnEnginePrint, ADeliveryNoteUnderAPinduoduoWaybillTabPrintsThroughTheOwnEngine) {
    UseProvider(4, {{"type", "PIN_DUO_DUO"}}, gatewaytest::Courier("圆通", "YTO", "pddyto0"));
    AddOrder("A");
    ShowOrders(1);
    std::vector<std::string> shown;
    Dialogs().AnswerModal([&shown](TCustomForm& form) {
        EXPECT_EQ(&form, Form5);
        for (TControl* control : std::initializer_list<TControl*>{Form5->Label25, Form5->Label26, Form5->Label8,
                                                                  Form5->Label9, Form5->CheckBox1, Form5->SpeedButton2})
            if (control->Visible()) shown.push_back(control->Name());
        Form5->BitBtn2->Click();
    });
    const size_t before = Calls().size();
    Form1->SpeedButton13->Click();
    EXPECT_EQ(shown, std::vector<std::string>{});
    ASSERT_EQ(Calls().size(), before + 1);
    EXPECT_EQ(Calls().back().code, tkPrintNote);
    EXPECT_TRUE(pdd_.ReceivedCommands("print").empty());
    EXPECT_EQ(Stored("A", "货单打印"), "1");
}

TEST_F(OwnEnginePrint, AnEngineFailureMarksNothingAndIsSaid) {
    Form1->PrintEngine = std::make_unique<FailingEngine>();
    AddOrder("A");
    AddOrder("B", {{"gid", "1"}});
    AddOrder("C", {{"gid", "1"}});
    ShowOrders();
    Dialogs().AnswerMessage();
    Form1->SpeedButton5->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"打印失败：打印机没有响应"});
    EXPECT_EQ(Form1->PrintSerial, 41);

    Form1->ADOConnection2->Execute("update shou set gid=0");
    ShowOrders();
    Dialogs().AnswerMessage();
    PrintConfirmed();
    EXPECT_EQ(Stored("A", "快单打印"), "0");
    EXPECT_EQ(Messages().size(), 2u);
}

// A recipient that still holds the platform's mask is never printed by the own engine: the seller
// is told to fill it in 修改订单, no number is taken and nothing is marked; a batch names its
// masked orders and prints none.
TEST_F(OwnEnginePrint, AMaskedRecipientIsRefusedWithWhatToDoAndNothingIsPrinted) {
    AddOrder("A", {{"姓名", "赵**"}, {"手机", "199****8475"}, {"详细地址", "文化路***"}});
    AddOrder("A2", {{"tid", "A"}, {"gid", "3"}, {"姓名", ""}, {"手机", "19900008475"}, {"详细地址", "文化路1号"}});
    const size_t before = Calls().size();
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        ShowOrders(row);  // a later row of the order prints its first row's recipient
        Dialogs().AnswerModal([](TCustomForm&) { Form5->BitBtn2->Click(); });
        Dialogs().AnswerMessage();
        Form1->SpeedButton5->Click();
        EXPECT_EQ(Calls().size(), before);
        EXPECT_EQ(Stored("A", "快单打印"), "0");
        EXPECT_FALSE(Form5->Visible());
    }
    const std::string refusal =
        "自有模板无法打印这个订单：收件人“赵**”、手机“199****8475”、具体地址“文化路***”是平台隐藏的内容，快递单上会照样"
        "印出星号，请在修改订单中填写完整的收件人、手机、具体地址后再打印；打印组件的电子面单模板会印出平台保管的完整收件"
        "人，也可以改用它打印这个订单！";
    EXPECT_EQ(Messages(), (std::vector<std::string>{refusal, refusal}));
    for (const std::string& message : Messages()) EXPECT_EQ(message.find("明文"), std::string::npos);

    // A batch prints none of its orders while one is masked, and names them; an order in clear
    // prints as before.
    Form1->ADOConnection2->Execute("delete from shou");
    AddOrder("B", {{"gid", "1"}, {"姓名", "钱**"}});
    AddOrder("C", {{"gid", "1"}, {"姓名", "孙七"}});
    AddOrder("D", {{"gid", "1"}, {"手机", "138****0000"}});
    ShowOrders();
    Dialogs().AnswerMessage();
    Form1->SpeedButton5->Click();
    EXPECT_EQ(Calls().size(), before);
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Messages()[2].rfind("所选订单中有2个订单（B、D）的收件人是平台隐藏的内容", 0), 0u) << Messages()[2];
    EXPECT_NE(Messages()[2].find("请在修改订单中填写完整的收件人信息"), std::string::npos) << Messages()[2];

    Form1->ADOConnection2->Execute("update shou set 姓名='钱八', 手机='13800000000'");
    ShowOrders();
    Dialogs().AnswerModal([](TCustomForm& form) { form.SetModalResult(mrCancel); });  // the ship prompt
    Form1->SpeedButton5->Click();
    EXPECT_EQ(Calls().size(), before + 1);
}

TEST_F(OwnEnginePrint, DeliveryNotesPrintOneOrderOrTheTickedBatch) {
    AddOrder("A");
    AddOrder("M", {{"tid", "MT"}, {"ordercount", "2"}});
    AddOrder("M2", {{"tid", "MT"}, {"ordercount", "2"}, {"gid", "2"}});
    ShowOrders(3);
    Dialogs().AnswerModal([](TCustomForm& form) {
        EXPECT_EQ(&form, Form5);
        EXPECT_EQ(Form5->Edit3->Text(), "0.00");
        Form5->BitBtn2->Click();
    });
    Form1->SpeedButton13->Click();
    EXPECT_EQ(Form1->PrintRun.PrintKind, 1);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back().code, tkPrintNote);
    EXPECT_EQ(Calls().back().args.row, Form4->ADOQuery1->RecNo());
    for (const char* row : {"M", "M2"}) EXPECT_EQ(Stored(row, "货单打印"), "1") << row;
    EXPECT_EQ(Stored("A", "货单打印"), "0");

    // Two ticked: one call for the batch, and the list's ticks go.
    Form1->ADOConnection2->Execute("update shou set gid=1 where 订单号 in ('A','M')");
    ShowOrders();
    Form1->CheckBox1->SetChecked(true);
    const size_t before = Calls().size();
    Form1->SpeedButton13->Click();
    ASSERT_EQ(Calls().size(), before + 1);
    EXPECT_EQ(Calls().back().code, tkPrintNote);
    EXPECT_EQ(Calls().back().args.id, "0");
    EXPECT_FALSE(Form1->CheckBox1->Checked());

    // 发货单预览 on a later row of a merged order previews its first row.
    ShowOrders(3);
    Form1->SpeedButton14->Click();
    EXPECT_EQ(Calls().back().code, tkPreviewNote);
    EXPECT_EQ(Calls().back().args.id,
              qlktest::Query(Program().Folder().OrderDb(), "select id from shou where 订单号='M'")[0][0]);
}

}  // namespace
}  // namespace printtest
