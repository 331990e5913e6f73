// 快递单打印 on a print-component template: the component is linked, the dialog's show asks it
// for the chosen printer's settings and takes over its logo flags.
#include "PrintFixture.h"

#include <fstream>

#include "core/Settings.h"
#include "platform/os/IniFiles.h"
#include "printing/Unit28.h"

namespace printtest {
namespace {

// Each test sets up a template and orders, clicks the main window's print button and checks the
// dialog from inside a prepared modal answer. The answer must be queued before the click, and it
// must also close the dialog.
class PrintCommand : public PrintFixture {
protected:
    // The forms are globals, so one left open by a failed test is hidden before the fixture
    // beneath is taken down.
    ~PrintCommand() override {
        Form5->Hide();
        Form28->Hide();
    }
    // A component template ("cn") on the selected tab, with orders ticked or not.
    void ComponentTemplate() {
        // The courier's template name becomes the file ytocn-1.rmf, and the "cn-1" in it decides
        // both the component and the starting offset that later tests expect.
        UseProvider(2, {{"type", "OTHERS"}}, gatewaytest::Courier("圆通", "YTO", "ytocn-1"));
        ScriptSubscription(2);
    }
    // 快递单打印; `drive` gets the dialog, then 取消 closes it.
    void PrintCommandShowing(std::function<void()> drive) {
        // The click returns once the answer has closed the dialog, so `drive` may capture the
        // test's locals by reference, and checks after the call see the finished command.
        Dialogs().AnswerModal([drive](TCustomForm& form) {
            EXPECT_EQ(&form, Form5);
            drive();
            Form5->BitBtn3->Click();
        });
        Form1->SpeedButton5->Click();
    }
    // Reads the query's current row, which is the order the dialog stands on.
    std::string Ordered() { return Form1->ADOQuery1->FieldByName("订单号")->AsString(); }
    TIniFile PrintSettings() { return TIniFile(qlk::core::PrintSettingsFile(Form1->AppDir)); }
};

TEST_F(PrintCommand, TheDialogAsksTheComponentForThePrintersSettings) {
    UseProvider(2, {{"type", "OTHERS"}}, gatewaytest::Courier("圆通", "YTO", "ytocn-1"));
    ScriptSubscription(2);
    AddOrder("A");
    ShowOrders();
    // Cleared before the dialog opens, so the wait below ends on a reply to this show and not on
    // an earlier one.
    Form5->ReplyArrived = 0;
    Dialogs().AnswerModal([this](TCustomForm& form) {
        EXPECT_EQ(&form, Form5);
        // The request travels over a real connection, so its text is compared only after the
        // component has it.
        ASSERT_TRUE(cainiao_.WaitForReceived(1));
        EXPECT_EQ(cainiao_.ReceivedCommands("getPrinterConfig"),
                  std::vector<std::string>{
                      R"({"cmd":"getPrinterConfig","requestID":"123458976","version":"1.0","printer":"打印机二"})"});
        // The reply is handled by the event loop. Until it has run, the logo box does not yet show
        // the component's flags.
        ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form5->ReplyArrived == 1; }));
        EXPECT_TRUE(Form5->CheckBox1->Checked()) << "the component prints both logos";
        EXPECT_EQ(Form5->ComboBox1->Items()->Count(), 2);
        Form5->BitBtn3->Click();
    });
    Form1->SpeedButton5->Click();
    EXPECT_EQ(Form1->TemplateFile, "ytocn-1.rmf");
}

// The printer group's boxes and their arrows lie inside the group's frame.
TEST_F(PrintCommand, ThePrinterSettingsLieInsideTheirGroup) {
    QWidget* group = Form5->GroupBox1->Widget();
    // The contents rectangle and the children's geometry are both in the group's own coordinates,
    // so they compare without mapping.
    const QRect inside = group->contentsRect();
    // Only direct children: a deeper widget's geometry is relative to its own parent and would be
    // compared in the wrong coordinates.
    for (QWidget* control : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isHidden()) {
            // The filter above uses isHidden() because the dialog is not shown in this test.
            // isVisible() would be false for every control and the loop would check nothing.
            EXPECT_TRUE(inside.contains(control->geometry())) << control->objectName().toStdString();
        }
}

TEST_F(PrintCommand, TickedOrdersMakeARunFromTheFirstTickedOne) {
    ComponentTemplate();
    AddOrder("A");
    for (const char* order : {"B", "C", "D", "E", "F"}) AddOrder(order, {{"gid", "1"}});
    // The grid stands on A, which is not ticked, yet the run has to begin at B: five ticked
    // orders, shown as "1 / 5".
    ShowOrders(1);
    PrintCommandShowing([this] {
        EXPECT_EQ(Form5->PrintOrderCount, 5);
        EXPECT_EQ(Form5->Label7->Caption(), "1 / 5");
        EXPECT_EQ(Ordered(), "B");
        EXPECT_TRUE(Form5->CheckBox1->Visible());
    });
    // The command leaves the printers in the settings, joined by a comma, with the default one as
    // the printer in use.
    EXPECT_EQ(PrintSettings().ReadString("printer", "item", ""), "打印机一,打印机二");
    EXPECT_EQ(PrintSettings().ReadString("printer", "use", ""), "打印机二");

    // None ticked: the grid's own row alone.
    Form1->ADOConnection2->Execute("update shou set gid=0");
    // The update went past the grid straight to the database, so the orders are shown again. Row 4
    // is D, and a count of 0 with an empty label means a print of that row alone.
    ShowOrders(4);
    PrintCommandShowing([this] {
        EXPECT_EQ(Form5->PrintOrderCount, 0);
        EXPECT_EQ(Form5->Label7->Caption(), "");
        EXPECT_EQ(Ordered(), "D");
    });
}

TEST_F(PrintCommand, AMultiParcelOrderOffersItsParcelsFirst) {
    ComponentTemplate();
    // One order holds three waybill numbers separated by spaces, which is what brings up the
    // parcel window before the print dialog.
    AddOrder("P", {{"重量", "3"}, {"快递单号", "A B C"}});
    ShowOrders();
    Form1->SpeedButton5->Click();
    ASSERT_TRUE(Form28->Visible());
    const std::vector<std::string> offered = {"全部", "A", "B", "C"};
    std::vector<std::string> items;
    for (int i = 0; i < Form28->ComboBox1->Items()->Count(); ++i)
        items.push_back(Form28->ComboBox1->Items()->Strings(i));
    EXPECT_EQ(items, offered);

    // A listed number goes through as it is, "全部" becomes the marker "nall", and a number typed by
    // hand that is not in the list, X9, is also taken.
    const struct {
        const char* typed;
        const char* waybillNo;
    } choices[] = {{"B", "B"}, {"全部", "nall"}, {"X9", "X9"}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.typed);
        // The parcel window is shown directly for each choice, without the print command, and must
        // hide itself once the choice is confirmed.
        Form28->Show();
        Form28->ComboBox1->SetText(c.typed);
        Dialogs().AnswerModal([&c](TCustomForm& form) {
            EXPECT_EQ(&form, Form5);
            EXPECT_EQ(Form5->WaybillNo, c.waybillNo);
            Form5->BitBtn3->Click();
        });
        Form28->BitBtn2->Click();
        EXPECT_FALSE(Form28->Visible());
    }
    // 取消 prints nothing and keeps the last choice.
    Form28->Show();
    Form28->ComboBox1->SetText("A");
    Form28->BitBtn3->Click();
    EXPECT_FALSE(Form28->Visible());
    // X9 is the last choice the loop confirmed; the cancelled A must not replace it.
    EXPECT_EQ(Form5->WaybillNo, "X9");
}

TEST_F(PrintCommand, SavedOffsetsFollowThePrinter) {
    ComponentTemplate();
    AddOrder("A");
    ShowOrders();
    {
        // The block ends this object's life before the dialog opens the same settings file.
        TIniFile settings = PrintSettings();
        // The section is the template file and the key is the printer's name plus y, x or m.
        // Values are ten-thousandths of a centimetre, so -2500 comes back as -0.25 in Edit1 and
        // 3500 as 0.35 in Edit2.
        settings.WriteInteger("ytocn-1.rmf", "打印机一y", -2500);
        settings.WriteInteger("ytocn-1.rmf", "打印机一x", 3500);
        settings.WriteInteger("ytocn-1.rmf", "打印机一m", 1);
    }
    PrintCommandShowing([this] {
        // The default printer has none saved: a "cn-1" template starts 1.30 cm to the right.
        EXPECT_EQ(Form5->ComboBox1->Text(), "打印机二");
        EXPECT_EQ(Form5->Edit1->Text(), "0.00");
        EXPECT_EQ(Form5->Edit2->Text(), "1.30");
        EXPECT_EQ(Form5->Edit4->Text(), "0");
        Form5->ComboBox1->SetText("打印机一");
        // Setting the text does not count as a pick from the list, so the handler that loads the
        // printer's offsets is called by hand.
        Form5->ComboBox1->OnCloseUp(Form5->ComboBox1);
        EXPECT_EQ(Form5->Edit1->Text(), "-0.25");
        EXPECT_EQ(Form5->Edit2->Text(), "0.35");
        EXPECT_EQ(Form5->Edit4->Text(), "1");
        // The ask for the first printer's settings may reach the component after this one, so wait for
        // the new printer's ask rather than counting them.
        EXPECT_TRUE(qlktest::RunEventsUntil([&] {
            for (const std::string& sent : cainiao_.ReceivedCommands("getPrinterConfig"))
                if (sent.find("打印机一") != std::string::npos) return true;
            return false;
        }));
    });
    // The printer last applied for the template is offered first.
    PrintSettings().WriteString("ytocn-1.rmf", "PrinterName", "打印机一");
    // The name saved for the template wins over the default printer, 打印机二.
    PrintCommandShowing([] { EXPECT_EQ(Form5->ComboBox1->Text(), "打印机一"); });
}

TEST_F(PrintCommand, ApplyStoresTheOffsetsOrRefusesWhatIsNoNumber) {
    ComponentTemplate();
    AddOrder("A");
    ShowOrders();
    PrintCommandShowing([this] {
        // Only the target printer changes here. OnCloseUp is not called, so the boxes keep the
        // 0.00 and 1.30 they opened with: two steps up give -0.20 and one to the right gives 1.40.
        Form5->ComboBox1->SetText("打印机一");
        Form5->UpDown1->Press(btNext);  // up: the print moves up
        Form5->UpDown1->Press(btNext);
        Form5->UpDown2->Press(btNext);  // right
        EXPECT_EQ(Form5->Edit1->Text(), "-0.20");
        EXPECT_EQ(Form5->Edit2->Text(), "1.40");
        Form5->Edit1->SetText("0.15");
        Form5->Edit2->SetText("-0.25");
        // Applying writes each offset twice, under the template's general key and under the
        // printer's own key: 0.15 is stored as 1500 and -0.25 as -2500.
        Form5->BitBtn1->Click();
        TIniFile settings = PrintSettings();
        EXPECT_EQ(settings.ReadInteger("ytocn-1.rmf", "mmPrintOffsetTop", 0), 1500);
        EXPECT_EQ(settings.ReadInteger("ytocn-1.rmf", "mmPrintOffsetLeft", 0), -2500);
        EXPECT_EQ(settings.ReadInteger("ytocn-1.rmf", "打印机一y", 0), 1500);
        EXPECT_EQ(settings.ReadInteger("ytocn-1.rmf", "打印机一x", 0), -2500);
        EXPECT_EQ(settings.ReadInteger("ytocn-1.rmf", "打印机一m", 0), 1);
        EXPECT_EQ(settings.ReadString("ytocn-1.rmf", "PrinterName", ""), "打印机一");
        EXPECT_EQ(Form5->Edit4->Text(), "1") << "later component replies leave the boxes alone";

        Form5->Edit1->SetText("m");
        Dialogs().AnswerMessage();
        Form5->BitBtn1->Click();
        EXPECT_EQ(Messages().back(), "请输入正确的偏移数值！");
        // The refused text leaves the stored 1500 as it was.
        EXPECT_EQ(PrintSettings().ReadInteger("ytocn-1.rmf", "mmPrintOffsetTop", 0), 1500);
    });
}

TEST_F(PrintCommand, CancelWarnsOnlyOfATaskWithoutNotice) {
    ComponentTemplate();
    AddOrder("A");
    ShowOrders();
    // With 2 here the task counts as acknowledged, so closing the dialog brings no message.
    PrintCommandShowing([] { EXPECT_EQ(Form5->Exchange.PrintAcknowledged, 2); });
    EXPECT_TRUE(Messages().empty());
    Dialogs().AnswerModal([](TCustomForm&) {
        // These two lines imitate a running print the component has not confirmed: nothing
        // acknowledged, and the button reading 暂停. Only then does cancelling warn, and the button
        // goes back to 确定.
        Form5->Exchange.PrintAcknowledged = 0;
        Form5->BitBtn2->SetCaption("暂停");
        Form5->SpeedButton4->Click();
    });
    Dialogs().AnswerMessage();
    Form1->SpeedButton5->Click();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"请检查打印机是否正常连接或者在屏幕右下角右键点击打印组件退出后重新打开！"});
    EXPECT_EQ(Form5->BitBtn2->Caption(), "确定");
}

TEST_F(PrintCommand, AnOwnTemplateIsFetchedOnceAndPrintsWithoutTheComponent) {
    UseProvider(2, {{"type", "OTHERS"}}, gatewaytest::Courier("圆通", "YTO", "yto7"));
    // The template's group is changed in the database. The grid's table and its query are both
    // closed before the reopening, so that the new group is read.
    Form1->ADOConnection2->Execute("update report set \"group\"='多打'");
    Form2->MemTableEh1->Close();
    Form2->ADOQuery1->Close();
    Form2->MemTableEh1->Open();
    AddOrder("A");
    ShowOrders();
    const std::string file = Form1->AppDir + "rept/yto7.rmf";

    // The first fetch fails. It must leave no file behind, or the next print would take the
    // template as already there.
    Server().Script("/rept/yto7.zip", qlktest::FakeReply{.status = 404});
    Dialogs().AnswerMessage();
    Form1->SpeedButton5->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"模板下载失败！请检查网络是否已连接？"});
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Form14->Caption(), "处理中，请稍等...") << "the print's busy window rests at its own caption";

    // The same address now answers with a body, which has to be stored byte for byte.
    Server().Rescript("/rept/yto7.zip", "layout");
    PrintCommandShowing([] {});
    EXPECT_EQ(Form1->TemplateFile, "yto7.rmf");
    std::ifstream stored(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "layout");
    PrintCommandShowing([] {});
    // The two requests are the failed fetch and the successful one; the third print adds none.
    EXPECT_EQ(Server().RequestsTo("/rept/yto7.zip").size(), 2u) << "a template that is there is not fetched";
    EXPECT_TRUE(cainiao_.ReceivedCommands("getPrinterConfig").empty());
}

// The list read again after a print (a year's list may be hundreds of megabytes) is never held
// beside the grid's copy of the old one.
TEST_F(PrintCommand, TheListReadAgainAfterAPrintIsNotHeldBesideTheOldRows) {
    AddOrder("A");
    AddOrder("B");
    AddOrder("C");
    ShowOrders();
    Form1->MemTableEh1->SetRecNo(2);
    std::vector<bool> gridHeldRows;
    // Runs just before the query reads the list again and records whether the grid's table is
    // still open at that moment.
    Form1->ADOQuery1->BeforeOpen = [&](TDataSet*) { gridHeldRows.push_back(Form1->MemTableEh1->Active()); };
    TForm5::RefreshOrderList();
    // The handler refers to a local of this test while Form1 lives on, so it is taken off before
    // the local goes.
    Form1->ADOQuery1->BeforeOpen = nullptr;
    // Exactly one entry, false: the list was read once, with the grid's table already closed.
    EXPECT_EQ(gridHeldRows, std::vector<bool>{false});
    EXPECT_EQ(Form1->MemTableEh1->RecordCount(), 3);
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), 2) << "the cursor stays on its row";
}

}  // namespace
}  // namespace printtest
