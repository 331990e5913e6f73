// What the linked component answers, as the print dialog takes it: printer settings, preview
// pictures, and the notices that mark orders printed, send further parcels and carry a run on.
#include "PrintFixture.h"

#include <filesystem>
#include <fstream>

#include "shops/Unit9.h"
#include "support/LogCapture.h"
#include "waybill/Unit12.h"
#include "printing/Unit28.h"

namespace printtest {
namespace {

using qlktest::Columns;

// The tests put Form5 by hand into the state it has while a request is out, feed frames through
// Reply, then read the form, the stored rows or what the stub component received. What one case
// leaves in Form5 is still there for the next case of the same test.
class ReplyHandling : public PrintFixture {
protected:
    // Several tests show Form5 and do not hide it again; hiding it here also works when a failed
    // ASSERT has left the test early.
    ~ReplyHandling() override {
        Form5->Hide();
        Form14->Hide();
    }
    // The dialog waiting for the configuration reply of printer "P".
    void AskedForConfig(const std::string& vertical, const std::string& horizontal, const std::string& applied) {
        Form5->ComboBox1->Items()->Assign(std::vector<std::string>{"P"});
        Form5->ComboBox1->SetItemIndex(0);
        if (Form5->CheckBox1->Checked()) {
            // The untick sends the logo setting; its answer must not count as the next reply.
            Form5->ReplyArrived = 0;
            Form5->CheckBox1->SetChecked(false);
            ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form5->ReplyArrived == 1; }));
        }
        // Edit1 holds the vertical offset and Edit2 the horizontal one. Edit4 tells with "1" that
        // offsets were already applied, and then the reply must leave both boxes alone.
        Form5->Edit1->SetText(vertical);
        Form5->Edit2->SetText(horizontal);
        Form5->Edit4->SetText(applied);
        // 7 is a count no read reply gives, since the cases expect 0, 1 or 2. If it is still there
        // afterwards, the reply was turned down before its logo keys were counted, as in the
        // "failed" case.
        Form5->Exchange.LogoFlagCount = 7;
        Form5->PrintLinkMode = -2;
    }
    // The order `orderNo` out as print task `taskId` in `mode`.
    void TaskOut(const std::string& orderNo, const std::string& taskId, int mode = 1) {
        // Locate makes the order the current row of ADOQuery1. The run tests depend on that
        // position, because the search for the next ticked order goes on from there.
        ASSERT_TRUE(Form1->ADOQuery1->Locate("订单号", Variant(orderNo)));
        Form5->PrintLinkMode = mode;
        Form5->Exchange.PrintTaskId = taskId;
        // Zero means that no notice of this task has been taken yet. Without the reset, the first
        // notice of a second task in the same test could pass for a repeated one.
        Form5->Exchange.PrintAcknowledged = 0;
    }
    // Both arguments go into the text unescaped, so they must be plain. The documentID is "1"
    // whatever order is out, which means a match can come from the task id alone.
    static std::string Notice(const std::string& taskId, const char* status) {
        return "{\"cmd\":\"notifyPrintResult\",\"printer\":\"P\",\"taskID\":\"" + taskId + "\",\"taskStatus\":\"" +
               status + "\",\"printStatus\":[{\"documentID\":\"1\",\"status\":\"success\"}]}";
    }
};

// Each case sets the boxes, sends one reply and compares. An offset is shown as a tenth with two
// decimals: 6 becomes "0.60", 5 becomes "0.50", -3 becomes "-0.30". With template yto a horizontal
// 12 is ignored and the box stays "0.00", while with ytocn-1 the same 12 replaces "1.30" by
// "1.20".
TEST_F(ReplyHandling, AConfigurationReplySetsTheLogoBoxAndOffsetsTheUserHasNotSet) {
    const struct {
        const char* name;
        // Provider 2 answers with needTopLogo and needBottomLogo, provider 4 with PrintTopLogo and
        // PrintBottomLogo. The other provider's keys count as missing: provider 4 with both need
        // keys true gives a count of 0.
        int provider;
        std::string templateId;
        std::string vertical, horizontal, applied;  // before
        // Kept as raw text because the "no number" case holds horizontalOffset:abc, which is not
        // valid JSON. The horizontal box keeps "0.00" there, yet the -3 after it is still read as
        // "-0.30".
        std::string reply;
        int logoFlags;
        bool ticked;
        std::string verticalAfter, horizontalAfter;
    } cases[] = {
        {"failed", 2, "yto", "0.00", "0.00", "0",
         R"({"cmd":"getPrinterConfig","printer":{"needTopLogo":true,"needBottomLogo":true,"horizontalOffset":6},"status":"failed"})",
         7, false, "0.00", "0.00"},
        {"both logos", 2, "yto", "0.00", "0.00", "0",
         R"({"printer":{"needTopLogo":true,"needBottomLogo":true,"horizontalOffset":0,"verticalOffset":0}})", 2, true,
         "0.00", "0.00"},
        {"one logo", 2, "yto", "0.00", "0.00", "0",
         R"({"printer":{"needTopLogo":false,"needBottomLogo":true,"horizontalOffset":0,"verticalOffset":0}})", 1, false,
         "0.00", "0.00"},
        {"Pinduoduo logos", 4, "pdd", "0.00", "0.00", "0",
         R"({"printer":{"PrintTopLogo":true,"PrintBottomLogo":true,"horizontalOffset":0,"verticalOffset":0}})", 2, true,
         "0.00", "0.00"},
        {"Cainiao keys from Pinduoduo", 4, "pdd", "0.00", "0.00", "0",
         R"({"printer":{"needTopLogo":true,"needBottomLogo":true}})", 0, false, "0.00", "0.00"},
        {"12 mm", 2, "yto", "0.00", "0.00", "0", R"({"printer":{"horizontalOffset":12,"verticalOffset":0}})", 0, false,
         "0.00", "0.00"},
        {"6 mm", 2, "yto", "0.00", "0.00", "0", R"({"printer":{"horizontalOffset":6,"verticalOffset":0}})", 0, false,
         "0.00", "0.60"},
        {"12 mm on cn-1", 2, "ytocn-1", "0.00", "1.30", "0",
         R"({"printer":{"horizontalOffset":12,"verticalOffset":0}})", 0, false, "0.00", "1.20"},
        {"12 mm on cn-1 after applied offsets", 2, "ytocn-1", "0.00", "0.35", "1",
         R"({"printer":{"horizontalOffset":12,"verticalOffset":0}})", 0, false, "0.00", "0.35"},
        {"6 mm after applied offsets", 2, "yto", "0.00", "0.00", "1",
         R"({"printer":{"horizontalOffset":6,"verticalOffset":4}})", 0, false, "0.00", "0.00"},
        {"vertical", 2, "yto", "0.00", "0.00", "0", R"({"printer":{"horizontalOffset":0,"verticalOffset":5}})", 0,
         false, "0.50", "0.00"},
        {"no number", 2, "yto", "0.00", "0.00", "0", R"({"printer":{"horizontalOffset":abc,"verticalOffset":-3}})", 0,
         false, "-0.30", "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseProvider(c.provider, {}, gatewaytest::Courier("圆通", "YTO", c.templateId));
        Link();
        AskedForConfig(c.vertical, c.horizontal, c.applied);
        // Counted after AskedForConfig, so that the untick command it may have sent is not taken
        // for the command the tick sends.
        const size_t sent = Component(c.provider).Received().size();
        Reply(c.reply);
        EXPECT_EQ(Form5->Exchange.LogoFlagCount, c.logoFlags);
        EXPECT_EQ(Form5->CheckBox1->Checked(), c.ticked);
        EXPECT_EQ(Form5->Edit1->Text(), c.verticalAfter);
        EXPECT_EQ(Form5->Edit2->Text(), c.horizontalAfter);
        if (c.ticked) {
            // Ticking the box in code is the user's tick: the logo setting goes to the component.
            ASSERT_TRUE(Component(c.provider).WaitForReceived(sent + 1));
            EXPECT_EQ(Component(c.provider).Received().back(),
                      R"({"cmd":"setPrinterConfig","requestID":"123458976","version":"1.0",)"
                      R"("printer":{"name":"P","needTopLogo":true,"needBottomLogo":true}})");
            EXPECT_EQ(Form5->PrintLinkMode, -1);
            // Its answer must not meet the next case's reply.
            ASSERT_TRUE(qlktest::RunEventsUntil(
                [] { return Form5->Exchange.ComponentReplyText.rfind("{\"cmd\":\"setPrinterConfig\"", 0) == 0; }));
        }
    }
}

TEST_F(ReplyHandling, APreviewPictureIsShownOnlyFromAWebAddress) {
    const std::string browc = Form1->AppDir + "browc.dll";
    const struct {
        const char* name;
        int provider;
        bool viewer;
        std::string address;
        std::string shownIn;  // "page", "viewer", "opened" or ""
    } cases[] = {
        {"Cainiao", 2, false, "http://127.0.0.1:9/preview/T1-1.png", "page"},
        {"Cainiao, not a web address", 2, false, "ftp://x/http.png", ""},
        {"Pinduoduo with its viewer", 4, true, "https://img.example/a.image?x=1", "viewer"},
        {"Pinduoduo without its viewer", 4, false, "https://img.example/a.image?x=1", "opened"},
        {"Pinduoduo, not a picture", 4, false, "https://img.example/a.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseProvider(c.provider);
        Link();
        // The file only has to exist, so one line break is enough content. The other branch
        // deletes what an earlier case may have left.
        if (c.viewer)
            std::ofstream(browc).put('\n');
        else
            std::filesystem::remove(browc);
        Form5->PrintLinkMode = 0;
        // Without this flag the reply would count as unasked and show nothing. An answered preview
        // uses it up, so each case sets it again.
        Form5->Exchange.PreviewOut = true;
        // An aligned browser takes its width from its parent, so the alignment is removed before
        // the width is set to 0. The width found later must then come from the reply.
        Form9->CppWebBrowser1->SetAlign(alNone);
        Form9->CppWebBrowser1->SetWidth(0);
        const size_t loads = Program().Web().Loads().size();
        const size_t starts = Program().Shell().Starts().size();
        const size_t opened = Program().Shell().Opened().size();
        Reply("{\"cmd\":\"print\",\"requestID\":\"1\",\"taskID\":\"T1\",\"previewImage\":[\"" + c.address +
              "\"],\"status\":\"success\"}");
        Program().Web().Settle();
        const std::string kind = c.shownIn;
        EXPECT_EQ(Program().Web().Loads().size() - loads, kind == "page" ? 1u : 0u);
        EXPECT_EQ(Program().Shell().Starts().size() - starts, kind == "viewer" ? 1u : 0u);
        EXPECT_EQ(Program().Shell().Opened().size() - opened, kind == "opened" ? 1u : 0u);
        if (kind == "page") {
            EXPECT_EQ(Program().Web().Loads().back(),
                      "file://" + Form1->AppDir + "prew.html#http://127.0.0.1:9/preview/T1-1.png");
            EXPECT_TRUE(qlk::web::MayLoadNetworkPictures(Program().Web().Loads().back()))
                << "the page may load the component's picture";
            EXPECT_EQ(Form9->CppWebBrowser1->Width(), TCustomForm::s(398));
        } else if (kind == "viewer") {
            const qlk::os::ProgramStart& start = Program().Shell().Starts().back();
            EXPECT_EQ(start.program, browc);
            EXPECT_EQ(start.arguments, std::vector<std::string>{c.address}) << "one argument, no shell";
        } else if (kind == "opened") {
            EXPECT_EQ(Program().Shell().Opened().back(), c.address);
        }
    }
}

// Whatever listens on the component's port may send a preview reply at any time: only the
// answer to a preview asked for opens its picture, and only once.
TEST_F(ReplyHandling, OnlyThePreviewAskedForOpensItsPictureOnce) {
    UseProvider(4);
    std::filesystem::remove(Form1->AppDir + "browc.dll");
    AddOrder("P", {{"快递单号", "N1"}});
    ShowOrders();
    ASSERT_TRUE(Form1->ADOQuery1->Locate("订单号", Variant("P")));
    Link();
    Form5->PrintLinkMode = 0;
    const std::string unasked =
        R"({"cmd":"print","requestID":"1","taskID":"9","previewImage":["https://img.example/a.image"],"status":"success"})";
    const size_t opened = Program().Shell().Opened().size();
    // PreviewOut is not set by hand as in the test above, so the three replies meet a dialog that
    // waits for no preview.
    for (int i = 0; i < 3; ++i) Reply(unasked);
    EXPECT_EQ(Program().Shell().Opened().size(), opened) << "no preview was asked for";

    Form5->ComboBox1->SetText("P");
    Form5->WaybillNo = "N1";
    Form12->EncryptedPrintData = R"("encryptedData":"E","signature":"S","templateURL":"http://t","ver":"v1")";
    // prewcn sends the preview request and the stub component answers it by itself, hence the wait
    // for the opening instead of a call of Reply.
    Form5->prewcn("");
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return Program().Shell().Opened().size() > opened; }));
    EXPECT_NE(Program().Shell().Opened().back().find(".image"), std::string::npos)
        << "the component's own picture of the task";
    Reply(unasked);
    EXPECT_EQ(Program().Shell().Opened().size(), opened + 1) << "the preview asked for was answered";
}

// A notice marks an order when its own task id equals that of the task out, its status is
// "printed" or "rendered" and no notice of the task was taken before. M, M2 and M3 share a tid and
// form one merged order, in which M holds the parcel number.
TEST_F(ReplyHandling, TheNoticeOfTheTaskOutMarksItsOrderOnce) {
    UseProvider(2);
    AddOrder("A", {{"快递单号", "LK1"}, {"outb", "2"}});
    AddOrder("M", {{"tid", "MT"}, {"ordercount", "3"}, {"快递单号", "LK2"}});
    AddOrder("M2", {{"tid", "MT"}, {"ordercount", "3"}, {"gid", "2"}, {"outb", "0"}});
    AddOrder("M3", {{"tid", "MT"}, {"ordercount", "3"}, {"gid", "2"}, {"outb", "3"}});
    ShowOrders();
    Link();
    Form5->Show();

    TaskOut("A", "T1");
    Reply(Notice("T0", "printed"));
    EXPECT_EQ(Stored("A", "快单打印"), "0") << "a notice of an earlier task";
    EXPECT_EQ(Form5->Exchange.PrintAcknowledged, 0);
    Reply(Notice("T1", "rendered"));
    EXPECT_EQ(Stored("A", "快单打印"), "1");
    EXPECT_EQ(Stored("A", "outb"), "2") << "an order archived otherwise keeps its state";
    const std::string printed = Stored("A", "printime");
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(Form5->BitBtn1->Caption(), "完成");
    EXPECT_TRUE(Form5->Panel3->Visible());
    EXPECT_FALSE(Form5->panel86->Visible());
    EXPECT_FALSE(Form5->Panel2->Visible());
    // The stored time is replaced by one long past. A second marking would write the current time
    // over it, which shows even when both notices fall in the same second.
    Form1->ADOConnection2->Execute("update shou set printime='2000-01-01 00:00:00' where 订单号='A'");
    Reply(Notice("T1", "printed"));
    EXPECT_EQ(Stored("A", "printime"), "2000-01-01 00:00:00") << "the second notice of the task marks nothing";

    // Whatever listens on the component's port could write a notice: one that names no task, or
    // one whose task id only starts like the task out's, marks nothing.
    TaskOut("M", "T2");
    // Nor does a notice that the task out failed, whatever its text says, nor one whose own task
    // is another, whatever a document inside it names.
    const std::string failed = R"({"cmd":"notifyPrintResult","printer":"P","taskID":"T2","taskStatus":"failed",)"
                               R"("printStatus":[{"documentID":"1","status":"failed","msg":"not printed"}]})";
    // The nested object names T2 as printed ahead of the outer taskStatus, which says failed. A
    // search of the text for the first taskStatus would mark the order, so the fields of the outer
    // object must decide.
    const std::string failedInside =
        R"({"cmd":"notifyPrintResult","printStatus":[{"taskID":"T2","taskStatus":"printed"}],"taskID":"T2",)"
        R"("taskStatus":"failed"})";
    const std::string anotherTask =
        R"({"cmd":"notifyPrintResult","printStatus":[{"taskID":"T2"}],"taskID":"T9","taskStatus":"printed"})";
    // T21 begins with T2 and catches a comparison by prefix. The true notice follows after the
    // loop and must still mark, which shows that no stray frame has used up the task.
    for (const std::string& stray :
         {std::string(R"({"cmd":"notifyPrintResult","taskStatus":"printed"})"), Notice("T21", "printed"),
          Notice("", "printed"), failed, failedInside, anotherTask}) {
        SCOPED_TRACE(stray);
        Reply(stray);
        EXPECT_EQ(Stored("M", "快单打印"), "0");
        EXPECT_EQ(Form5->Exchange.PrintAcknowledged, 0);
    }
    // The notice of the task out marks a merged order on every row.
    Reply(Notice("T2", "printed"));
    for (const char* row : {"M", "M2", "M3"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Stored(row, "快单打印"), "1");
        EXPECT_EQ(Stored(row, "outb"), "1");
        EXPECT_EQ(Stored(row, "printime"), Stored("M", "printime"));
    }
}

// Some components end a notice with a NUL or a line break, or send two in one frame: the frame's
// first object is the notice, and what follows it is logged, not read.
TEST_F(ReplyHandling, TheFirstObjectOfAFrameIsItsNotice) {
    UseProvider(2);
    for (const char* orderNo : {"A", "B", "C", "D"}) AddOrder(orderNo, {{"快递单号", std::string("LK") + orderNo}});
    ShowOrders();
    Link();
    Form5->Show();
    const qlktest::LogCapture log(Program().Folder().Path());
    const struct {
        const char* what;
        const char* orderNo;
        // A std::string and not a char pointer, because the NUL in the first frame would end a C
        // string there and the byte would be lost.
        std::string frame;
        const char* printed;
    } cases[] = {
        {"a trailing NUL", "A", Notice("TA", "printed") + std::string(1, '\0'), "1"},
        {"a trailing line break", "B", Notice("TB", "printed") + "\r\n", "1"},
        {"two notices", "C", Notice("TC", "rendered") + Notice("TC", "printed"), "1"},
        {"another task's notice first", "D", Notice("T0", "printed") + Notice("TD", "printed"), "0"},
    };
    // In the last case the notice of T0 comes first and is read, the one of TD behind it is not,
    // so order D stays "0".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TaskOut(c.orderNo, std::string("T") + c.orderNo);
        Reply(c.frame);
        EXPECT_EQ(Stored(c.orderNo, "快单打印"), c.printed);
    }
    EXPECT_TRUE(log.Contains("bytes after a notice's object were not read"));
}

// The command that was printed holds the contents of three parcels under one documentID. After its
// first notice, parcels 2 and 3 are taken out of that text and each is sent as a command of its
// own.
TEST_F(ReplyHandling, AllParcelsOfAPinduoduoOrderGoOutAfterTheFirstNotice) {
    UseProvider(4);
    AddOrder("P", {{"快递单号", "N1 N2 N3"}, {"重量", "3"}});
    ShowOrders();
    Link();
    Form28->ComboBox1->SetText("全部");
    // One parcel is two objects, the signed data and the template with its user data. The user
    // data holds a raw line break inside a string, which strict JSON forbids; the commands are
    // compared as whole text, so it has to come through unchanged.
    auto parcel = [](const char* n) {
        return std::string(R"({"encryptedData":"E)") + n + R"(","signature":"S)" + n +
               R"(","addData":{"sender":{"address":{"district":"d"},"mobile":"m","name":"s","phone":""}}},)"
               R"({"templateURL":"https://f.example/c","data":{"userdata":"x)" +
               n + "\r\n\"}}";
    };
    Form5->Exchange.PrintCommandText =
        R"({"cmd":"print","requestID":"1","version":"1.0","task":{"taskID":"1700000001","preview":false,)"
        R"("printer":"P","notifyMode":["print"],"previewType":"image","documents":[{"documentID":"N1","contents":[)" +
        parcel("1") + "," + parcel("2") + "," + parcel("3") + "]}]}}";
    Form5->Exchange.ParcelNumberList = "N1 N2 N3";
    Form5->ComboBox1->Items()->Assign(std::vector<std::string>{"P"});
    Form5->ComboBox1->SetItemIndex(0);
    TaskOut("P", "1700000001");
    const size_t before = pdd_.Received().size();
    Reply(Notice("1700000001", "printed"));
    ASSERT_TRUE(pdd_.WaitForReceived(before + 2));
    const auto received = pdd_.Received();
    // k is appended to the task id of the first command: N2 goes out as 17000000011 and N3 as
    // 17000000012. The requestID is "2" for both, and the documentID is the parcel's number.
    auto further = [&](const char* k, const char* number, const char* n) {
        return std::string(R"({"cmd":"print","requestID":"2","version":"1.0","task":{"taskID":"1700000001)") + k +
               R"(","preview":false,"printer":"P","notifyMode":["print"],"previewType":"image",)"
               R"("documents":[{"documentID":")" +
               number + R"(","contents":[)" + parcel(n) + "]}]}}";
    };
    EXPECT_EQ(received[before], further("1", "N2", "2"));
    EXPECT_EQ(received[before + 1], further("2", "N3", "3"));

    // With one parcel chosen nothing more goes out.
    Form28->ComboBox1->SetText("N2");
    TaskOut("P", "1700000002");
    const size_t after = pdd_.Received().size();
    Reply(Notice("1700000002", "printed"));
    EXPECT_EQ(pdd_.Received().size(), after);
}

// After A's notice the run passes B, whose gid is 0, fetches a number for C and prints it. The
// next notice passes D, which has a refund and no contents, and stops at E, for which the number
// is refused.
TEST_F(ReplyHandling, ANoticeCarriesTheRunToTheNextTickedOrder) {
    UseProvider(2);
    AddOrder("A", {{"gid", "1"}, {"快递单号", "LK1"}, {"目的地", "杭州"}, {"快递", "模板1"}});
    AddOrder("B", {{"gid", "0"}});
    AddOrder("C", {{"gid", "1"}});
    AddOrder("D", {{"gid", "1"}, {"退款", "退款中"}, {"内件信息", ""}});
    AddOrder("E", {{"gid", "1"}});
    ShowOrders();
    Link();
    Form5->ComboBox1->Items()->Assign(std::vector<std::string>{"P"});
    Form5->ComboBox1->SetItemIndex(0);
    Form5->Show();
    Form5->BitBtn2->SetCaption("暂停");
    // Counted are A, C, D and E, the rows with gid 1; the index 1 below stands for A.
    Form5->PrintOrderCount = 4;
    Form5->Exchange.PrintRunIndex = 1;
    cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});

    // B is not ticked; C gets its number from the engine and goes out.
    Server().Rescript(NumberPath(2), NumberReply(2, "LK9"));
    TaskOut("A", "T1", 2);
    Reply(Notice("T1", "printed"));
    EXPECT_EQ(Stored("C", "快递单号"), "LK9");
    const auto prints = [this] { return cainiao_.ReceivedCommands("print"); };
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return prints().size() == 1; }));
    // The component's answer to the print must be taken before the next notice, or it would pass
    // for that notice's arrival.
    ASSERT_TRUE(qlktest::RunEventsUntil(
        [] { return Form5->Exchange.ComponentReplyText.find(R"("cmd":"print")") != std::string::npos; }));
    EXPECT_NE(prints()[0].find(R"("printer":"P")"), std::string::npos);
    EXPECT_NE(prints()[0].find(R"("documentID":"LK9")"), std::string::npos);
    EXPECT_EQ(Form5->WaybillNo, "LK9");
    EXPECT_EQ(Form5->Label7->Caption(), "2 / 4");
    EXPECT_EQ(Form5->Exchange.PrintAcknowledged, 0);
    EXPECT_EQ(Form1->ADOQuery1->FieldByName("订单号")->AsString(), "C");

    // D is skipped by the engine yet counted; E gets no number: the run waits on it.
    Server().Rescript(NumberPath(2), Refusal("收件人电话格式错误"));
    Dialogs().AnswerMessage();
    // The run gave C's task an id of its own, which is overwritten so that the notice can name it.
    // TaskOut would not do here, as it also moves the current row and sets the mode anew.
    Form5->Exchange.PrintTaskId = "T2";
    Reply(Notice("T2", "printed"));
    EXPECT_EQ(Form5->Exchange.PrintTaskId, "T2");
    // C made the index 2 and D, though skipped, makes it 3; E is not counted while the run waits
    // on it.
    EXPECT_EQ(Form5->Exchange.PrintRunIndex, 3);
    EXPECT_EQ(Form1->ADOQuery1->FieldByName("订单号")->AsString(), "E");
    EXPECT_EQ(Form5->BitBtn2->Caption(), "暂停");
    EXPECT_NE(Form5->BitBtn1->Caption(), "完成");
}

// The first half stops because index and count are both 2, although C is still ticked. The second
// half starts at C, the last row, with 3 of 3, so nothing is left to name and no message is
// expected.
TEST_F(ReplyHandling, ARunEndsPastItsCountOrAtTheLastRow) {
    UseProvider(2);
    for (const char* order : {"A", "B", "C"})
        AddOrder(order, {{"gid", "1"}, {"快递单号", std::string("LK") + order}, {"目的地", "杭州"}, {"快递", "模板1"}});
    ShowOrders();
    Link();
    Form5->Show();
    Form5->BitBtn2->SetCaption("暂停");

    // Only two of the three were counted when the run began: the one left is named at the end.
    Form5->PrintOrderCount = 2;
    Form5->Exchange.PrintRunIndex = 2;
    TaskOut("B", "T2", 2);
    Dialogs().AnswerMessage();
    Reply(Notice("T2", "printed"));
    EXPECT_EQ(Form5->Exchange.PrintTaskId, "T2");
    EXPECT_EQ(Form5->BitBtn1->Caption(), "完成");
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"打印结束，1个订单没有打印：C"});

    Form5->BitBtn1->SetCaption("应用");
    Form5->PrintOrderCount = 3;
    Form5->Exchange.PrintRunIndex = 3;
    TaskOut("C", "T3", 2);
    Reply(Notice("T3", "printed"));
    EXPECT_EQ(Form5->Exchange.PrintTaskId, "T3");
    EXPECT_EQ(Form5->BitBtn1->Caption(), "完成");
}

}  // namespace
}  // namespace printtest
