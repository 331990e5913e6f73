// 确定 of the print dialog on a component template: the settings sent, one order or a run of the
// ticked orders, pause and continue, and the refusals before anything is sent; 快递单预览's
// preview through the component.
#include "PrintFixture.h"

#include "core/Settings.h"
#include "platform/os/IniFiles.h"
#include "printing/domain/PrintComponents.h"
#include "download/Unit29.h"
#include "shops/Unit9.h"
#include "support/RestoredData.h"
#include "waybill/Unit12.h"
#include "printing/Unit28.h"

namespace printtest {
namespace {

class PrintRun : public PrintFixture {
protected:
    ~PrintRun() override {
        Form5->Timer2->SetEnabled(false);
        Form5->Hide();
        Form9->Hide();
        Form12->Hide();
        Form28->Hide();
    }
    // `shopCourier`: the courier of the shop's last subscription query; another than the
    // template's makes a print ask for the subscription first.
    void ComponentTemplate(int provider = 2, const std::string& shopCourier = "YTO") {
        UseProvider(provider, {{"type", provider == 4 ? "PIN_DUO_DUO" : "OTHERS"}, {"快递", shopCourier}},
                    gatewaytest::Courier("圆通", "YTO", provider == 4 ? "pdd" : "ytocn-1"));
        ScriptSubscription(provider);
    }
    size_t SubscriptionQueries() {
        size_t n = 0;
        for (const auto& request : Server().RequestsTo(gatewaytest::QueryPath(2)))
            n += Holds(request.body, "TMS_WAYBILL_SUBSCRIPTION_QUERY");
        return n;
    }
    size_t PddPrintDataQueries() {
        size_t n = 0;
        for (const auto& request : Server().RequestsTo("/api/router"))
            n += Holds(request.body, "pdd.waybill.query.by.waybillcode");
        return n;
    }
    // An order that needs no number: it has one, with routing, of the template's courier.
    void NumberedOrder(const std::string& orderNo, const std::string& gid = "0") {
        AddOrder(orderNo, {{"gid", gid},
                           {"快递单号", "LK" + orderNo},
                           {"目的地", "杭州"},
                           {"快递", Form2->MemTableEh1->FieldByName("name")->AsString()}});
    }
    // 快递单打印 with the dialog handed to `drive`, which leaves it as it likes.
    void PrintCommandShowing(std::function<void()> drive) {
        Dialogs().AnswerModal([drive](TCustomForm& form) {
            EXPECT_EQ(&form, Form5);
            drive();
            if (Form5->ModalResult() == mrNone) Form5->Close();
        });
        Form1->SpeedButton5->Click();
    }
    std::vector<std::string> Prints() { return cainiao_.ReceivedCommands("print"); }
    bool PrintsReach(size_t n) {
        return qlktest::RunEventsUntil([&] { return Prints().size() >= n; });
    }
    // The notice of the task out, as the component sends it when it printed, after the
    // component's answers to the settings and the task were taken (or they would pass for it).
    void NoticeOfTaskOut() {
        const std::string task = Form5->Exchange.PrintTaskId;
        ASSERT_TRUE(qlktest::RunEventsUntil([&] {
            const std::string& last = Form5->Exchange.ComponentReplyText;
            return Holds(last, R"("cmd":"print")") && Holds(last, task);
        }));
        qlktest::RunEventsUntil([] { return false; }, 200);
        Reply("{\"cmd\":\"notifyPrintResult\",\"printer\":\"P\",\"taskID\":\"" + task +
              "\",\"taskStatus\":\"printed\"}");
    }
    void ExpectShipPrompt() {
        Dialogs().AnswerModal([](TCustomForm& form) {
            EXPECT_EQ(form.Name(), "Form29");
            EXPECT_EQ(form.Tag(), 0);
            form.Close();
        });
    }
    // 快递单打印 of a run that prints two orders, each noticed, to its end and 完成.
    void RunOfTwoToItsEnd() {
        PrintCommandShowing([this] {
            Form5->BitBtn2->Click();
            ASSERT_TRUE(PrintsReach(1));
            NoticeOfTaskOut();
            ASSERT_TRUE(PrintsReach(2));
            NoticeOfTaskOut();
            EXPECT_EQ(Form5->BitBtn1->Caption(), "完成");
            ExpectShipPrompt();
            Form5->BitBtn1->Click();
        });
    }
    static bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// A run counts and prints orders, as the own engine's batch does: a merged order of three lines
// once by its head, and an order whose lines stand on two ticked rows (as a download writes them
// before any merge) once.
TEST_F(PrintRun, AnOrderOfSeveralRowsCountsAndPrintsOnce) {
    ComponentTemplate();
    NumberedOrder("A", "1");
    NumberedOrder("M", "1");
    for (int line = 2; line <= 3; ++line)
        AddOrder("M", {{"订单号", "M-" + std::to_string(line)},
                       {"orderno", std::to_string(line)},
                       {"ordercount", "3"},
                       {"gid", "3"},
                       {"姓名", "已合并"}});
    Form1->ADOConnection2->Execute("update shou set ordercount=3 where tid='M'");
    NumberedOrder("T", "1");
    NumberedOrder("T", "1");
    ShowOrders();
    cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});
    PrintCommandShowing([this] {
        EXPECT_EQ(Form5->PrintOrderCount, 3);
        EXPECT_EQ(Form5->Label7->Caption(), "1 / 3");
        Form5->BitBtn2->Click();
        for (size_t n = 1; n <= 3; ++n) {
            ASSERT_TRUE(PrintsReach(n));
            NoticeOfTaskOut();
        }
        EXPECT_EQ(Form5->BitBtn1->Caption(), "完成");
        ExpectShipPrompt();
        Form5->BitBtn1->Click();
    });
    std::vector<std::string> printed;
    for (const std::string& print : Prints())
        for (const char* number : {"LKA", "LKM", "LKT"})
            if (Holds(print, std::string(R"("documentID":")") + number + "\"")) printed.push_back(number);
    EXPECT_EQ(printed, (std::vector<std::string>{"LKA", "LKM", "LKT"}));
}

TEST_F(PrintRun, ARunPrintsTheTickedOrdersAndPausesAndContinues) {
    ComponentTemplate();
    NumberedOrder("A", "1");
    NumberedOrder("B");
    NumberedOrder("C", "1");
    NumberedOrder("D", "1");
    ShowOrders();
    cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});
    PrintCommandShowing([this] {
        Form5->BitBtn2->Click();
        EXPECT_EQ(Form5->BitBtn2->Caption(), "暂停");
        EXPECT_FALSE(Form5->BitBtn3->Enabled());
        EXPECT_FALSE(Form5->GroupBox1->Visible());
        EXPECT_FALSE(Form5->Panel3->Visible());
        EXPECT_EQ(Form5->PrintLinkMode, 2);
        ASSERT_TRUE(PrintsReach(1));
        EXPECT_TRUE(Holds(Prints()[0], R"("documentID":"LKA")"));
        const auto settings = cainiao_.ReceivedCommands("setPrinterConfig");
        ASSERT_FALSE(settings.empty());
        EXPECT_TRUE(Holds(settings.back(), R"("name":"打印机二")"));

        // Paused: the order in flight is still marked, nothing more goes out.
        Form5->BitBtn2->Click();
        EXPECT_EQ(Form5->BitBtn2->Caption(), "继续");
        EXPECT_TRUE(Form5->BitBtn3->Enabled());
        NoticeOfTaskOut();
        EXPECT_EQ(Stored("A", "快单打印"), "1");
        EXPECT_EQ(Prints().size(), 1u);

        // Continuing after the notice goes on with the next ticked order, passing B.
        Form5->BitBtn2->Click();
        EXPECT_EQ(Form5->BitBtn2->Caption(), "暂停");
        ASSERT_TRUE(PrintsReach(2));
        EXPECT_TRUE(Holds(Prints()[1], R"("documentID":"LKC")"));
        EXPECT_EQ(Form5->Label7->Caption(), "2 / 3");

        // Paused and continued before the notice: the same order goes out again.
        Form5->BitBtn2->Click();
        Form5->BitBtn2->Click();
        ASSERT_TRUE(PrintsReach(3));
        EXPECT_TRUE(Holds(Prints()[2], R"("documentID":"LKC")"));
        NoticeOfTaskOut();
        ASSERT_TRUE(PrintsReach(4));
        EXPECT_TRUE(Holds(Prints()[3], R"("documentID":"LKD")"));
        NoticeOfTaskOut();
        EXPECT_EQ(Form5->BitBtn1->Caption(), "完成");
        EXPECT_TRUE(Form5->Panel3->Visible());
        // A new shop's print on the 未打印 tab asks whether to ship.
        ExpectShipPrompt();
        Form5->BitBtn1->Click();
        EXPECT_NE(Form5->ModalResult(), mrNone) << "the dialog closes";
    });
    for (const char* order : {"A", "C", "D"}) EXPECT_EQ(Stored(order, "快单打印"), "1") << order;
    EXPECT_NE(Stored("B", "快单打印"), "1");
    EXPECT_EQ(TIniFile(qlk::core::SettingsFile(Form1->AppDir)).ReadInteger("secna", "pnumb", -1), Form1->PrintSerial);
}

// Another program's restore switches the data during a run: the mark of the order printed then is
// refused. The run stops there and its dialog closes, so the program takes the new data and says
// so at once, and once.
TEST_F(PrintRun, ARunWhoseMarkIsRefusedOnSwitchedDataStopsAndTheSwitchIsToldAtOnce) {
    ComponentTemplate();
    for (const char* order : {"A", "B", "C"}) NumberedOrder(order, "1");
    ShowOrders();
    cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});
    Dialogs().AnswerMessage();
    PrintCommandShowing([this] {
        Form5->BitBtn2->Click();
        ASSERT_TRUE(PrintsReach(1));
        qlktest::RestoreUnder(Program().Folder().OrderDb(), qlktest::kRestoredOrders);
        NoticeOfTaskOut();
        EXPECT_TRUE(qlktest::RunEventsUntil([] { return Form5->ModalResult() != mrNone; })) << "the dialog closes";
        EXPECT_NE(Form5->BitBtn2->Caption(), "暂停");
    });
    EXPECT_TRUE(qlktest::RunEventsUntil([this] { return !Dialogs().Messages().empty(); }));
    qlktest::RunEventsUntil([] { return false; }, 200);
    EXPECT_EQ(
        Dialogs().MessageTexts(),
        std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。"
                                 "订单列表已重新读取，请核对后重试！"});
    EXPECT_EQ(Prints().size(), 1u);
    EXPECT_EQ(qlktest::Query(Program().Folder().OrderDb(), "select count(*) from shou where 快单打印=1"),
              (qlktest::Rows{{"0"}}));
}

// A print pressed on a list read before another program's restore prints nothing: the list is
// read again and the seller told.
TEST_F(PrintRun, APrintPressedOnAListReadBeforeAnotherProgramsRestorePrintsNothing) {
    ComponentTemplate();
    NumberedOrder("A");
    ShowOrders();
    qlktest::RestoreUnder(Program().Folder().OrderDb(), qlktest::kRestoredOrders);
    Dialogs().AnswerMessage();
    Form1->SpeedButton5->Click();
    EXPECT_FALSE(Form5->Visible());
    EXPECT_TRUE(Prints().empty());
    EXPECT_EQ(
        Dialogs().MessageTexts(),
        std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。"
                                 "订单列表已重新读取，请核对后重试！"});
}

// An ended print lists the tab's orders anew, whether 完成 closes the dialog or the ship prompt's
// 否 follows it: the order just printed leaves the list of unprinted orders.
TEST_F(PrintRun, PrintedOrdersLeaveTheUnprintedListOnceThePrintEnds) {
    const struct {
        const char* name;
        bool prompt;
    } cases[] = {{"完成", false}, {"完成, then 否 of the ship prompt", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentTemplate();
        Form1->ADOConnection2->Execute("delete from shou");
        NumberedOrder("A");
        NumberedOrder("B");
        Form1->ADOQuery1->Close();
        Form1->ADOQuery1->SQL()->SetText("select * from shou where 快单打印=false order by id");
        qlk::orders::ReloadOrderList(Form1->RunSession());
        Form1->TabControl2->SetTabIndex(1);
        Form29->CheckBox1->SetChecked(!c.prompt);
        PrintCommandShowing([&] {
            Form5->BitBtn2->Click();
            ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form5->BitBtn1->Caption() == "完成"; }));
            if (c.prompt)
                Dialogs().AnswerModal([](TCustomForm& form) {
                    ASSERT_EQ(&form, Form29);
                    Form29->BitBtn3->Click();
                });
            Form5->BitBtn1->Click();
        });
        EXPECT_EQ(Stored("A", "快单打印"), "1");
        std::vector<std::string> listed;
        TMemTableEh& grid = *Form1->MemTableEh1;
        for (grid.First(); !grid.Eof(); grid.Next()) listed.push_back(grid.FieldByName("订单号")->AsString());
        EXPECT_EQ(listed, std::vector<std::string>{"B"});
    }
}

// Orders numbered while another template of the courier was chosen print with their own numbers:
// no number is asked for, none is moved or replaced.
TEST_F(PrintRun, ARunOverOrdersNumberedUnderAnotherTemplateOfTheCourierPrintsTheirOwnNumbers) {
    UseProvider(1, {{"快递", "YTO"}}, gatewaytest::Courier("圆通", "YTO", "ytocn-1"));
    ScriptSubscription(1);
    Form1->ADOConnection2->Execute(
        "insert into report (name,\"group\",id,code,gname,visible,sort) values ('圆通一联','热敏','yto','YTO','圆通',1,9)");
    for (const std::string orderNo : {"A", "B", "C"})
        AddOrder(orderNo, {{"gid", orderNo == "B" ? "0" : "1"},
                           {"快递单号", "LK" + orderNo},
                           {"目的地", "杭州"},
                           {"快递", "圆通一联"}});
    ShowOrders();
    cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});
    RunOfTwoToItsEnd();
    ASSERT_EQ(Prints().size(), 2u);
    EXPECT_TRUE(Holds(Prints()[0], R"("documentID":"LKA")")) << Prints()[0];
    EXPECT_TRUE(Holds(Prints()[1], R"("documentID":"LKC")")) << Prints()[1];
    EXPECT_TRUE(Server().RequestsTo("/qlkdata/qk/update1.jsp").empty());
    EXPECT_TRUE(Server().RequestsTo(NumberPath(1)).empty());
    for (const char* order : {"A", "B", "C"}) EXPECT_EQ(Stored(order, "快递单号"), std::string("LK") + order);
    for (const char* order : {"A", "C"}) EXPECT_EQ(Stored(order, "快单打印"), "1") << order;
}

// An order holding a number of the template's courier prints with it, its print data asked of the
// service for that number; one holding another courier's number gets a new one only when the user
// agrees, on every row of the order and in the grid; declined, it is left out of the run.
TEST_F(PrintRun, ARunAsksBeforeItReplacesANumberOfAnotherCourier) {
    UseProvider(1, {{"快递", "YTO"}}, gatewaytest::Courier("圆通", "YTO", "ytocn-1"));
    ScriptSubscription(1);
    const std::string name = ChangeTemplate("wpid='YTO'");
    AddOrder("A", {{"gid", "1"}, {"快递单号", "YT127543222972"}, {"快递", "圆通速递"}, {"cpcode", "YTO"}});
    AddOrder("M1", {{"gid", "1"},
                    {"tid", "MT"},
                    {"ordercount", "2"},
                    {"快递单号", "ZT1"},
                    {"快递", "中通电子"},
                    {"cpcode", "ZTO"}});
    AddOrder("M2", {{"gid", "3"},
                    {"tid", "MT"},
                    {"ordercount", "2"},
                    {"orderno", "2"},
                    {"快递单号", "ZT1"},
                    {"快递", "中通电子"},
                    {"cpcode", "ZTO"}});
    AddOrder("B", {{"gid", "1"}, {"快递单号", "ZT2"}, {"快递", "中通电子"}, {"cpcode", "ZTO"}});
    ShowOrders();
    Server().Script("/qlkdata/qk/waybgetcode.jsp",
                    R"({"r":{"print_data":"{\"encryptedData\":\"E9\"}","waybill_code":"YT127543222972"}})");
    Server().Script(NumberPath(1), NumberReply(1, "YT2"));
    std::vector<std::string> grid;
    Dialogs().AnswerMessage(IDYES, [&grid] {
        // Asked before anything replaces the number.
        grid.push_back(Form1->MemTableEh1->Locate("订单号", Variant("M1"))
                           ? Form1->MemTableEh1->FieldByName("快递单号")->AsString()
                           : "<none>");
    });
    Dialogs().AnswerMessage(IDNO);
    Dialogs().AnswerMessage();
    cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});
    RunOfTwoToItsEnd();
    ASSERT_EQ(Prints().size(), 2u);
    EXPECT_TRUE(Holds(Prints()[0], R"("documentID":"YT127543222972")")) << Prints()[0];
    EXPECT_TRUE(Holds(Prints()[0], R"("encryptedData":"E9")")) << Prints()[0];
    EXPECT_TRUE(Holds(Prints()[1], R"("documentID":"YT2")")) << Prints()[1];
    EXPECT_EQ(Server().RequestsTo(NumberPath(1)).size(), 1u) << "one new number, for the order that agreed";
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Messages()[0], qlk::printing::ReplaceNumberQuestion("M1", "ZT1", name));
    EXPECT_EQ(Messages()[1], qlk::printing::ReplaceNumberQuestion("B", "ZT2", name));
    EXPECT_EQ(Messages()[2], "打印结束，1个订单没有打印：B") << "the run's count reads 2 / 2 all the same";
    EXPECT_EQ(grid, std::vector<std::string>{"ZT1"});
    const struct {
        const char* order;
        const char* number;
        const char* printed;
    } rows[] = {{"A", "YT127543222972", "1"}, {"M1", "YT2", "1"}, {"M2", "YT2", "1"}, {"B", "ZT2", "0"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.order);
        EXPECT_EQ(Stored(row.order, "快递单号"), row.number);
        EXPECT_EQ(Stored(row.order, "快单打印"), row.printed);
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(row.order)));
        EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递单号")->AsString(), row.number) << "the grid shows it";
    }
}

TEST_F(PrintRun, OneOrderIsRefusedBeforeAnythingIsSent) {
    const struct {
        const char* name;
        int provider;
        std::string printer;
        std::string vertical;
        std::string cpcode;
        const char* message;
    } cases[] = {
        {"virtual printer on Pinduoduo", 4, "Microsoft XPS Document Writer", "0.00", "",
         "拼多多打印组件不支持虚拟打印机，请选择其它打印机！"},
        {"an offset that is no number", 2, "打印机二", "1,5", "", "请输入正确的偏移数值！"},
        {"a number of another template", 2, "打印机二", "0.00", "OTHER",
         "所选模板与已经获取的单号模板不同，请重新选择或先取消已获取的单号！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentTemplate(c.provider);
        Form1->ADOConnection2->Execute("delete from shou");
        AddOrder("A", {{"快递单号", "LK1"}, {"目的地", "杭州"}, {"快递", "模板1"}, {"cpcode", c.cpcode}});
        ShowOrders();
        auto& component = Component(c.provider);
        const size_t prints = component.ReceivedCommands("print").size();
        const std::string settingsBefore =
            TIniFile(qlk::core::PrintSettingsFile(Form1->AppDir))
                .ReadString(Form1->TemplateFile.empty() ? "x" : Form1->TemplateFile, "mmPrintOffsetTop", "");
        PrintCommandShowing([&] {
            Form5->ComboBox1->Items()->Add(c.printer);
            Form5->ComboBox1->SetText(c.printer);
            Form5->Edit1->SetText(c.vertical);
            Dialogs().AnswerMessage();
            Form5->BitBtn2->Click();
            EXPECT_EQ(Messages().back(), c.message);
            EXPECT_EQ(Form5->ModalResult(), mrNone) << "the dialog stays for another choice";
            EXPECT_EQ(Form5->BitBtn2->Caption(), "确定");
        });
        qlktest::RunEventsUntil([] { return false; }, 200);
        EXPECT_EQ(component.ReceivedCommands("print").size(), prints);
    }
    // The offsets were not stored for the box without a number.
    EXPECT_EQ(TIniFile(qlk::core::PrintSettingsFile(Form1->AppDir)).ReadString("ytocn-1.rmf", "mmPrintOffsetTop", ""),
              "0");
}

// A label that names no recipient, phone or address reaches nobody: the print data a Pinduoduo
// shop's number came with carries the platform's recipient, an empty one when its look-up found
// none (an unedited merged order), and a plain label the order's own texts. Such an order is
// named, nothing is sent, given a serial or marked for it, and a run goes on with the next one.
TEST_F(PrintRun, ALabelWithoutItsRecipientIsNeitherSentNorMarked) {
    const std::string printData = R"({"pdd_waybill_query_by_waybillcode_response":{"modules":[)"
                                  R"({"print_data":"{\"encryptedData\":\"E\",\"signature\":\"S\"}"}]}})";
    const struct {
        const char* name;
        int provider;
        bool run;
        enginetest::Columns blank;  // the order's recipient columns
        std::string message;
    } cases[] = {
        {"the platform's print data, alone",
         4,
         false,
         {{"姓名", "唐**"}, {"手机", "158****2571"}},
         "订单M的快递单上没有收件人姓名、联系电话、收货地址，本次没有打印，也没有标记为已打印。请在修改订单中填写完整"
         "的收件人信息，再取消这个订单的电子面单号，重新打印时会用新的收件人获取单号！"},
        {"the platform's print data, in a run",
         4,
         true,
         {{"姓名", "唐**"}, {"手机", "158****2571"}},
         "订单M的快递单上没有收件人姓名、联系电话、收货地址，本次没有打印，也没有标记为已打印。请在修改订单中填写完整"
         "的收件人信息，再取消这个订单的电子面单号，重新打印时会用新的收件人获取单号！"},
        {"a plain label, in a run",
         2,
         true,
         {{"姓名", ""}, {"手机", ""}, {"固话", ""}},
         "订单M的快递单上没有收件人姓名、联系电话，本次没有打印，也没有标记为已打印。请在修改订单中填写完整的收件人"
         "信息后再打印！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseProvider(c.provider, {{"type", c.provider == 4 ? "PIN_DUO_DUO" : "OTHERS"}, {"快递", "YTO"}, {"ver", "2"}},
                    gatewaytest::Courier("圆通", "YTO", c.provider == 4 ? "pdd" : "ytocn-1"));
        ScriptSubscription(c.provider);
        Form1->ADOConnection2->Execute("delete from shou");
        Form1->ADOConnection2->Execute("delete from recent");
        const std::string gid = c.run ? "1" : "0";
        // Plain labels print the number as it stands with its routing; Pinduoduo's without.
        const std::string routed = c.provider == 4 ? "" : "杭州";
        const std::string courier = Form2->MemTableEh1->FieldByName("name")->AsString();
        enginetest::Columns columns = c.blank;
        columns.insert(columns.end(), {{"gid", gid}, {"快递单号", "LKM"}, {"目的地", routed}, {"快递", courier}});
        AddOrder("M", columns);
        if (c.run) {
            AddOrder("N", {{"gid", "1"}, {"快递单号", "LKN"}, {"目的地", routed}, {"快递", courier}});
            Form1->ADOConnection2->Execute("insert into recent (tid,tname,phon,addr) values ('N','~N~','~P~','~A~')");
        }
        ShowOrders();
        if (c.provider == 4) {
            Server().Rescript(gatewaytest::QueryPath(4), gatewaytest::SubscriptionReply(4, {{"100"}}));
            for (int i = 0; i < 2; ++i) Server().Script("/api/router", printData);
        }
        auto& component = Component(c.provider);
        const size_t prints = component.ReceivedCommands("print").size();
        const size_t shown = Messages().size();
        PrintCommandShowing([&] {
            Dialogs().AnswerMessage();
            if (c.run) Dialogs().AnswerMessage();
            Form5->BitBtn2->Click();
            if (!c.run) return;
            // The component notices the task it printed, and the run ends.
            ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form5->BitBtn1->Caption() == "完成"; }));
            Form5->BitBtn1->Click();
        });
        const std::vector<std::string> messages = Messages();
        std::vector<std::string> told{c.message};
        // The run's end names it again among those it did not print.
        if (c.run) told.push_back("打印结束，1个订单没有打印：M");
        EXPECT_EQ(std::vector<std::string>(messages.begin() + shown, messages.end()), told);
        qlktest::RunEventsUntil([] { return false; }, 200);
        const auto sent = component.ReceivedCommands("print");
        ASSERT_EQ(sent.size(), prints + (c.run ? 1 : 0));
        if (c.run) {
            EXPECT_TRUE(Holds(sent.back(), R"("documentID":"LKN")")) << sent.back();
        }
        EXPECT_NE(Stored("M", "快单打印"), "1");
        EXPECT_EQ(Stored("M", "序号"), "") << "no serial for a label that did not print";
        if (c.run) {
            EXPECT_EQ(Stored("N", "快单打印"), "1");
        }
    }
}

// An order whose recipient the platform does not give but which holds its own whole (an imported
// one) took its number with those texts, and its label prints them.
TEST_F(PrintRun, APinduoduoShopsOrderWithAWholeRecipientOfItsOwnPrints) {
    UseProvider(4, {{"type", "PIN_DUO_DUO"}, {"快递", "YTO"}, {"ver", "2"}},
                gatewaytest::Courier("圆通", "YTO", "pdd"));
    ScriptSubscription(4);
    Server().Rescript(gatewaytest::QueryPath(4), gatewaytest::SubscriptionReply(4, {{"100"}}));
    Server().Script("/api/router", R"({"pdd_waybill_query_by_waybillcode_response":{"modules":[)"
                                   R"({"print_data":"{\"encryptedData\":\"E\",\"signature\":\"S\"}"}]}})");
    AddOrder(
        "I1",
        {{"channel", "OTHERS"}, {"快递单号", "LKI"}, {"快递", Form2->MemTableEh1->FieldByName("name")->AsString()}});
    ShowOrders();
    PrintCommandShowing([] { Form5->BitBtn2->Click(); });
    ASSERT_TRUE(qlktest::RunEventsUntil([this] { return !pdd_.ReceivedCommands("print").empty(); }))
        << (Messages().empty() ? "" : Messages().back());
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

TEST_F(PrintRun, FreightValuesFollowTheTemplateKind) {
    ComponentTemplate();
    NumberedOrder("A");
    ShowOrders();
    cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});
    PrintCommandShowing([this] {
        Form5->Edit5->SetText("1.5");
        Form5->Edit6->SetText("");
        Form5->ComboBox5->SetItemIndex(1);
        Form5->ComboBox6->SetText("易碎品");
        Form5->ComboBox7->SetItemIndex(2);
        Form5->BitBtn2->Click();
        EXPECT_EQ(Form12->Freight.weight, "1500");
        EXPECT_EQ(Form12->Freight.volume, "0");
        EXPECT_EQ(Form12->Freight.receipt, R"(,"SVC-YDKY-DELIVERY-RECEIPT":{"value":"SIGNED"})");
        EXPECT_EQ(Form12->Freight.cargo, "易碎品");
        EXPECT_EQ(Form12->Freight.payment, "CASH");
        EXPECT_EQ(Form12->Edit5->Text(), "1.5");
        EXPECT_EQ(Form12->ComboBox6->ItemIndex(), 1);
        EXPECT_EQ(Form5->ComboBox4->ItemIndex(), 1);
        // One order: the button stays 确定 until the notice, and a second press sends it again.
        EXPECT_EQ(Form5->BitBtn2->Caption(), "确定");
        ASSERT_TRUE(PrintsReach(1));
        Form5->BitBtn2->Click();
        ASSERT_TRUE(PrintsReach(2));
        NoticeOfTaskOut();
        EXPECT_EQ(Form5->BitBtn1->Caption(), "完成");
        ExpectShipPrompt();
        Form5->BitBtn1->Click();
    });
    EXPECT_EQ(Stored("A", "快单打印"), "1");
}

TEST_F(PrintRun, APreviewShowsTheComponentsPictureOfTheCurrentOrder) {
    ComponentTemplate();
    NumberedOrder("A");
    NumberedOrder("B");
    ShowOrders(2);
    Form1->TemplatePreview = 1;
    Dialogs().AnswerModal([](TCustomForm& form) {
        EXPECT_EQ(&form, Form5);
        EXPECT_EQ(Form5->Label2->Caption(), "预览");
        Form5->CheckBox1->SetChecked(true);
        Form5->BitBtn2->Click();
        EXPECT_NE(Form5->ModalResult(), mrNone) << "the dialog closes";
    });
    Form1->SpeedButton8->Click();
    EXPECT_EQ(Form1->TemplatePreview, 0);
    EXPECT_EQ(Form5->PreviewMode, 0);
    ASSERT_TRUE(qlktest::RunEventsUntil([this] { return !Prints().empty(); }));
    const auto settings = cainiao_.ReceivedCommands("setPrinterConfig");
    EXPECT_EQ(settings.back(), R"({"cmd":"setPrinterConfig","requestID":"123458976","version":"1.0",)"
                               R"("printer":{"name":"打印机二","needTopLogo":true,"needBottomLogo":true,)"
                               R"("orientation": 0}})");
    EXPECT_TRUE(Holds(Prints().back(), R"("preview":true)"));
    EXPECT_TRUE(Holds(Prints().back(), R"("documentID":"LKB")"));
    EXPECT_EQ(Stored("B", "快单打印"), "0") << "a preview marks nothing";
}

TEST_F(PrintRun, APreviewWithoutAnswerEndsWithTheCancelText) {
    ComponentTemplate();
    NumberedOrder("A");
    ShowOrders();
    Form5->ReplyArrived = 0;
    Form5->PreviewTicksLeft = 3;
    Form5->Timer2->SetInterval(10);  // the count of ticks is what the wait is made of
    Form5->Timer2->SetEnabled(true);
    Dialogs().AnswerMessage();
    ASSERT_TRUE(qlktest::RunEventsUntil([] { return !Form5->Timer2->Enabled(); }));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"请检查打印机是否正常连接或者在屏幕右下角右键点击打印组件退出后重新打开！"});
    EXPECT_TRUE(Prints().empty());
}

TEST_F(PrintRun, TheFirstSubscriptionFailureOfAProgramRunPressesConfirmOnceMore) {
    ComponentTemplate(2, "ZTO");
    NumberedOrder("A");
    ShowOrders();
    Server().Rescript(gatewaytest::QueryPath(2), "<html><body>服务维护中，请稍后再试。服务维护中。</body></html>");
    const char* unreadable = "电子面单订购信息获取失败！服务器的回复无法识别，详情已记入日志，请稍后重试。";
    cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});
    Dialogs().AnswerMessage();  // the command's own query fails as well
    PrintCommandShowing([&] {
        // The press repeats once, settings and query again; then the order prints.
        const size_t settings = cainiao_.ReceivedCommands("setPrinterConfig").size();
        const size_t queries = SubscriptionQueries();
        Dialogs().AnswerMessage().AnswerMessage();
        Form5->BitBtn2->Click();
        EXPECT_EQ(Messages(), (std::vector<std::string>{unreadable, unreadable, unreadable}));
        EXPECT_EQ(SubscriptionQueries() - queries, 2u);
        ASSERT_TRUE(PrintsReach(1));
        EXPECT_TRUE(qlktest::RunEventsUntil(
            [&] { return cainiao_.ReceivedCommands("setPrinterConfig").size() == settings + 2; }));
        EXPECT_TRUE(Form1->PrintRun.SubscriptionRetryUsed);

        // Later in the same program run a failure is not repeated.
        Dialogs().AnswerMessage();
        Form5->BitBtn2->Click();
        EXPECT_EQ(Messages().size(), 4u);
        EXPECT_EQ(SubscriptionQueries() - queries, 3u);
        ASSERT_TRUE(PrintsReach(2));
        NoticeOfTaskOut();
        ExpectShipPrompt();
        Form5->BitBtn1->Click();
    });
}

TEST_F(PrintRun, AShopWithoutAccountForTheCourierGetsTheWaybillDialogInsteadOfAPrint) {
    ComponentTemplate(2, "ZTO");
    NumberedOrder("A");
    ShowOrders();
    Server().Rescript(gatewaytest::QueryPath(2), gatewaytest::SubscriptionReply(2, {}));
    PrintCommandShowing([this] {
        Form5->BitBtn2->Click();
        EXPECT_NE(Form5->ModalResult(), mrNone) << "the print dialog closed";
        EXPECT_TRUE(Form12->Visible());
        EXPECT_TRUE(Form12->Label7->Visible()) << "the no-account notice";
    });
    EXPECT_FALSE(Form1->PrintRun.SubscriptionRetryUsed);
    qlktest::RunEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(Prints().empty());
}

// Pinduoduo numbers of a multi-parcel order are previewed as they are; one parcel's print data
// is asked for first.
TEST_F(PrintRun, APinduoduoPreviewAsksForPrintDataOnlyForASingleParcel) {
    const struct {
        const char* weight;
        const char* numbers;
        size_t printDataQueries;
    } cases[] = {{"1", "PA", 1}, {"3", "PA PB PC", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numbers);
        ComponentTemplate(4);
        Form1->ADOConnection2->Execute("delete from shou");
        // The order's courier is not the template's, so the preview looks at its number.
        AddOrder("P", {{"重量", c.weight}, {"快递单号", c.numbers}, {"目的地", "杭州"}, {"快递", "别的"}});
        ShowOrders();
        Server().Rescript("/api/router", R"({"pdd_waybill_query_by_waybillcode_response":{"modules":[)"
                                         R"({"print_data":"{\"encryptedData\":\"E\",\"signature\":\"S\"}"}]}})");
        const size_t queries = PddPrintDataQueries();
        const size_t previews = pdd_.ReceivedCommands("print").size();
        Dialogs().AnswerModal([](TCustomForm& form) {
            EXPECT_EQ(&form, Form5);
            Form5->BitBtn2->Click();
        });
        Form1->SpeedButton8->Click();
        if (std::string(c.weight) != "1") {
            ASSERT_TRUE(Form28->Visible()) << "the parcels are offered first";
            EXPECT_EQ(Form28->ComboBox1->Text(), "全部");
            Form28->BitBtn2->Click();
        }
        ASSERT_TRUE(qlktest::RunEventsUntil([&] { return pdd_.ReceivedCommands("print").size() > previews; }));
        const std::string preview = pdd_.ReceivedCommands("print").back();
        EXPECT_TRUE(Holds(preview, R"("preview":true)")) << preview;
        EXPECT_TRUE(Holds(preview, R"("documentID":"PA")")) << preview;
        EXPECT_EQ(PddPrintDataQueries() - queries, c.printDataQueries);
        EXPECT_TRUE(Messages().empty()) << Messages().front();
        EXPECT_EQ(Stored("P", "快单打印"), "0");
    }
}

// A send the component did not take links the component in use again and sends once more; a
// component that is gone ends the preview with its own words.
TEST_F(PrintRun, APreviewWhoseSendFailsLinksItsOwnComponentAgain) {
    for (const int provider : {2, 4}) {
        SCOPED_TRACE(provider);
        ComponentTemplate(provider);
        Form1->ADOConnection2->Execute("delete from shou");
        NumberedOrder("A");
        ShowOrders();
        auto& component = Component(provider);
        Link();
        const int port = component.Port();
        const size_t previews = component.ReceivedCommands("print").size();
        const size_t messages = Messages().size();

        // Restarted: the connection is gone, the component listens again.
        component.Stop();
        ASSERT_TRUE(component.Start(port));
        Form1->prewpt();
        ASSERT_TRUE(qlktest::RunEventsUntil([&] { return component.ReceivedCommands("print").size() > previews; }));
        EXPECT_TRUE(Holds(component.ReceivedCommands("print").back(), R"("preview":true)"));
        EXPECT_EQ(Messages().size(), messages);

        // Gone for good.
        component.Stop();
        Dialogs().AnswerMessage();
        Form1->prewpt();
        EXPECT_FALSE(Form5->Timer2->Enabled());
        const auto which =
            provider == 4 ? qlk::printing::PrintComponent::Pinduoduo : qlk::printing::PrintComponent::Cainiao;
        ASSERT_EQ(Messages().size(), messages + 1);
        EXPECT_EQ(Messages().back(), qlk::printing::NotRunningMessage(which));
        ASSERT_TRUE(component.Start(port));
    }
}

// A Pinduoduo order of three parcels, stored without routing as its numbers came, prints every
// parcel with 全部, alone and inside a run: the router is asked for each parcel's print data,
// never for the list of numbers, which it knows as no number.
TEST_F(PrintRun, APinduoduoOrderOfThreeParcelsPrintsEveryParcelAloneAndInARun) {
    auto printData = [](const std::string& number) {
        return R"({"pdd_waybill_query_by_waybillcode_response":{"modules":[{"object_id":"1","print_data":)"
               R"("{\"encryptedData\":\"E)" +
               number + R"(\",\"signature\":\"S\"}","waybill_code":")" + number + R"("}]}})";
    };
    auto askedNumbers = [this] {
        std::vector<std::string> asked;
        for (const auto& request : Server().RequestsTo("/api/router")) {
            const std::string key = R"("waybill_code":")";
            const size_t at = request.body.find(key);
            if (!Holds(request.body, "pdd.waybill.query.by.waybillcode") || at == std::string::npos) continue;
            const size_t from = at + key.size();
            asked.push_back(request.body.substr(from, request.body.find('"', from) - from));
        }
        return asked;
    };
    auto documentsOf = [this](size_t from) {
        std::vector<std::string> documents;
        const auto prints = pdd_.ReceivedCommands("print");
        for (size_t i = from; i < prints.size(); ++i) {
            const std::string key = R"("documentID":")";
            const size_t at = prints[i].find(key) + key.size();
            documents.push_back(prints[i].substr(at, prints[i].find('"', at) - at));
        }
        return documents;
    };
    const struct {
        bool run;
        std::vector<std::string> asked;
        std::vector<std::string> documents;
    } cases[] = {
        {false, {"PA", "PB", "PC"}, {"PA", "PB", "PC"}},
        {true, {"QA", "PA", "PB", "PC", "QC"}, {"QA", "PA", "PB", "PC", "QC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run ? "in a run" : "alone");
        ComponentTemplate(4);
        Form1->ADOConnection2->Execute("delete from shou");
        const std::string gid = c.run ? "1" : "0";
        if (c.run) AddOrder("A", {{"gid", "1"}, {"快递单号", "QA"}});
        AddOrder("P", {{"gid", gid}, {"重量", "3"}, {"快递单号", "PA PB PC"}});
        if (c.run) AddOrder("C", {{"gid", "1"}, {"快递单号", "QC"}});
        ShowOrders();
        // The print command asks for the subscription first, on the same address.
        Server().Rescript(gatewaytest::QueryPath(4), gatewaytest::SubscriptionReply(4, {{"100"}}));
        for (const std::string& number : c.asked) Server().Script("/api/router", printData(number));
        const size_t asked = askedNumbers().size();
        const size_t prints = pdd_.ReceivedCommands("print").size();
        Dialogs().AnswerModal([&](TCustomForm& form) {
            EXPECT_EQ(&form, Form5);
            Form5->BitBtn2->Click();
            ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form5->BitBtn1->Caption() == "完成"; }));
            ASSERT_TRUE(pdd_.WaitForReceived(pdd_.Received().size()));
            ExpectShipPrompt();
            Form5->BitBtn1->Click();
        });
        Form1->SpeedButton5->Click();
        if (!c.run) {
            ASSERT_TRUE(Form28->Visible()) << "the parcels are offered first";
            ASSERT_EQ(Form28->ComboBox1->Text(), "全部");
            Form28->BitBtn2->Click();
        }
        EXPECT_TRUE(Messages().empty()) << Messages().front();
        const auto askedNow = askedNumbers();
        EXPECT_EQ(std::vector<std::string>(askedNow.begin() + asked, askedNow.end()), c.asked);
        // The component's socket may still be taking the last task in.
        ASSERT_TRUE(qlktest::RunEventsUntil(
            [&] { return pdd_.ReceivedCommands("print").size() >= prints + c.documents.size(); }));
        EXPECT_EQ(documentsOf(prints), c.documents);
        const std::string first = pdd_.ReceivedCommands("print")[prints + (c.run ? 1 : 0)];
        for (const char* parcel : {"EPA", "EPB", "EPC"}) EXPECT_TRUE(Holds(first, parcel)) << first;
        EXPECT_EQ(Stored("P", "快单打印"), "1");
    }
}

}  // namespace
}  // namespace printtest
