// The stock-up list window: the listed orders' goods summed, shown full-screen, designed,
// previewed and printed through the own engine, and exported as a workbook or as book.xls.
#include <QAbstractItemModel>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <thread>
#include <condition_variable>

#include "PrintFixture.h"
#include "core/Settings.h"
#include "platform/os/IniFiles.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SpreadsheetProgram.h"
#include "printing/EngineRows.h"
#include "printing/Unit13.h"
#include "support/StatementWatch.h"
#include "support/TabStrip.h"

namespace printtest {
namespace {

using Texts = std::vector<std::string>;

// The four orders give three lines: A and B agree in name, code and 规格, so their 2 and 3 add up to
// 5; C differs in 规格, and D stands apart. D's name holds markup characters and an emoji, which the
// export to book.xls must write in another form.
class StockList : public PrintFixture {
protected:
    StockList() {
        AddOrder("A", {{"品名", "毛巾"}, {"商家编码", "007"}, {"规格", "红"}, {"数量", "2"}});
        AddOrder("B", {{"品名", "毛巾"}, {"商家编码", "007"}, {"规格", "红"}, {"数量", "3"}});
        AddOrder("C", {{"品名", "毛巾"}, {"商家编码", "007"}, {"规格", "蓝"}, {"数量", "1"}});
        AddOrder("D", {{"品名", "<杯&碟>😀"}, {"商家编码", "9"}, {"规格", ""}, {"数量", "4"}});
        Reload();
    }
    ~StockList() override {
        Form5->Hide();
        Form13->Hide();
        qlk::sheet::SetSpreadsheetProgramProbe(previousProbe_);
    }
    void OpenList() {
        Form1->SpeedButton23->Click();
        ASSERT_TRUE(Form13->Visible());
    }
    void EmptyTheList() {
        Form1->ComboBox5->SetItemIndex(4);  // 待付款: no order
        Form1->SpeedButton22->Click();
        Form1->SpeedButton23->Click();
        ASSERT_TRUE(Form13->MemTableEh1->IsEmpty());
    }
    // The cast throws if the program runs with another engine. The list is live and grows with the
    // engine's calls, so a reference to one of its elements is good only until the next call.
    const std::vector<RecordingPrintEngine::Call>& Calls() {
        return dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine).Calls();
    }
    std::string ListSetting(const std::string& key) {
        return TIniFile(qlk::core::PrintSettingsFile(Form1->AppDir)).ReadString("A4b.rmf", key, "<none>");
    }
    void HasSpreadsheetProgram(bool present) {
        // The probe that was replaced is kept for the destructor to put back. A second call in one
        // test would store the first test probe instead, and the original would not return.
        previousProbe_ = qlk::sheet::SetSpreadsheetProgramProbe([present] { return present; });
    }
    // Read as raw bytes, since the file is GBK and the checks look at its exact content. A missing
    // file gives an empty string.
    std::string BookXls() {
        std::ifstream in(Form1->AppDir + "book.xls", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    qlk::sheet::SpreadsheetProgramProbe previousProbe_;
};

TEST_F(StockList, ShowsRepeatedNamesOnceAndOpensFullScreenEveryTime) {
    OpenList();
    // Read through the model of the grid, because the hiding is done for display: MemTableEh1
    // still holds 毛巾 in both rows. Column 0 is the name, 2 the 规格, 3 the quantity.
    QAbstractItemModel& cells = *Form13->DBGridEh1->View()->model();
    Texts names, quantities;
    for (int row = 0; row < cells.rowCount(); ++row) {
        names.push_back(cells.index(row, 0).data().toString().toStdString());
        quantities.push_back(cells.index(row, 3).data().toString().toStdString());
    }
    EXPECT_EQ(names, (Texts{"<杯&碟>😀", "毛巾", ""})) << "a name repeating the row above is hidden";
    EXPECT_EQ(quantities, (Texts{"4", "5", "1"}));

    // The window is moved and shrunk before it is hidden, so full size on the second opening
    // cannot be left over from the first.
    Form13->SetBounds(40, 50, 300, 200);
    Form13->Hide();
    OpenList();
    EXPECT_EQ(Form13->Left(), 0);
    EXPECT_EQ(Form13->Top(), 0);
    EXPECT_EQ(Form13->Width(), Screen->Width());
    EXPECT_EQ(Form13->Height(), Screen->Height());
}

// A line whose refund holds it back (running or gone through) is left out of the label's
// contents, so out of the stock-up list and the delivery note too; a refund the seller refused
// leaves the line in.
// The sum of a long list is read beside the window: while it is read, the window's thread goes on
// with its events and the notice over the list says what it waits for; the list it shows is the same.
TEST_F(StockList, TheSumIsReadBesideTheWindowWhichSaysItIsQuerying) {
    const std::thread::id windowThread = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    // Shared by two threads: the one reading the sum sets summing and waits, the window's timer
    // sees it, notes the caption and sets seen. The wait gives up the mutex, which lets the timer
    // take it.
    bool summing = false, seen = false, readOnWindowThread = false;
    // Called on the thread that runs the statement. The watch holds references to the locals above
    // and is declared after them, so it is destroyed before they are.
    qlktest::StatementWatch watch([&](sqlite3*, std::string_view sql) {
        if (sql.find("sum(数量)") == std::string_view::npos) return;
        std::unique_lock<std::mutex> lock(mutex);
        readOnWindowThread = std::this_thread::get_id() == windowThread;
        // Waiting here would stop the very thread whose timer has to set seen, so the callback
        // returns and the flag reports the failure.
        if (readOnWindowThread) return;
        summing = true;
        changed.notify_all();
        // Held until the window has been seen answering; bounded, so a fault fails instead of hanging.
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen; });
    });
    std::string noticeWhileSumming;
    QTimer look;
    // Runs on the window's thread, so it fires during OpenList only if events are handled there
    // while the sum is held up. It records the caption once, and only while the notice is visible.
    QObject::connect(&look, &QTimer::timeout, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (!summing || seen || !Form1->ListReadingNotice->Visible()) return;
        noticeWhileSumming = Form1->ListReadingNotice->Caption();
        seen = true;
        changed.notify_all();
    });
    // Started before OpenList, which comes back once the list is shown; a later start would miss
    // the reading.
    look.start(20);
    OpenList();
    look.stop();
    EXPECT_FALSE(readOnWindowThread);
    EXPECT_TRUE(seen) << "the window's thread took no event while the sum was read";
    EXPECT_EQ(noticeWhileSumming, "正在查询...");
    EXPECT_FALSE(Form1->ListReadingNotice->Visible());
    // Taken from the table and not from the grid, so the repeated 毛巾 appears in both lines. D has
    // no 规格, which leaves two spaces before its 4.
    Texts lines;
    for (int row = 0; row < Form13->MemTableEh1->RecordCount(); ++row)
        lines.push_back(Form13->MemTableEh1->RowValue(row, 0).ToString() + " " +
                        Form13->MemTableEh1->RowValue(row, 2).ToString() + " " +
                        Form13->MemTableEh1->RowValue(row, 3).ToString());
    EXPECT_EQ(lines, (Texts{"<杯&碟>😀  4", "毛巾 红 5", "毛巾 蓝 1"}));
}

// E is a red line of 4 and E2 a blue one of 2, both under tid ET. When the refund holds E back,
// red stays at 5 and blue becomes 1 + 2 = 3; with 已拒绝 red is 5 + 4 = 9. The delivery note must
// leave out the same line.
TEST_F(StockList, LinesTheirRefundHoldsBackAreLeftOut) {
    const struct {
        const char* refund;
        Texts stocked;
        std::vector<std::string> noted;
    } cases[] = {
        {"已退款", {" 4", "红 5", "蓝 3"}, {"E2"}},
        {"已申请", {" 4", "红 5", "蓝 3"}, {"E2"}},
        {"已拒绝", {" 4", "红 9", "蓝 3"}, {"E", "E2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refund);
        // The cases share one database, so the rows of the case before are removed first;
        // otherwise their quantities would add up.
        qlktest::Execute(Program().Folder().OrderDb(), "delete from shou where tid='ET'");
        AddOrder("E", {{"tid", "ET"},
                       {"ordercount", "2"},
                       {"品名", "毛巾"},
                       {"商家编码", "007"},
                       {"规格", "红"},
                       {"数量", "4"},
                       {"退款", c.refund}});
        AddOrder("E2", {{"tid", "ET"},
                        {"ordercount", "2"},
                        {"orderno", "2"},
                        {"gid", "3"},
                        {"品名", "毛巾"},
                        {"商家编码", "007"},
                        {"规格", "蓝"},
                        {"数量", "2"}});
        Reload();
        OpenList();
        QAbstractItemModel& cells = *Form13->DBGridEh1->View()->model();
        Texts quantities;
        for (int row = 0; row < cells.rowCount(); ++row)
            quantities.push_back(cells.index(row, 2).data().toString().toStdString() + " " +
                                 cells.index(row, 3).data().toString().toStdString());
        EXPECT_EQ(quantities, c.stocked);

        qlk::printing::EngineRows rows;
        rows.Open(Form1->AppDir);
        std::vector<std::string> noted;
        for (const qlk::print::Row& line : rows.Lines({{"tid", "ET"}})) noted.push_back(line.at("订单号"));
        EXPECT_EQ(noted, c.noted);
    }
}

// After a search that lists whole orders (买家ID), the list counts every line of the orders shown,
// not only the lines that matched: sub-rows of a merged order hold no buyer, and a refunded head
// leaves the other lines in; so too when a sort by contents shows their head rows alone.
TEST_F(StockList, CountsEveryLineOfTheOrdersASearchShows) {
    qlktest::Execute(Program().Folder().OrderDb(), "delete from shou");
    const struct {
        const char* orderNo;
        const char* refund;
        const char* name;
        const char* quantity;
    } lines[] = {
        {"M1", "已退款", "毛巾", "1"}, {"M2", "", "杯子", "2"}, {"M3", "", "杯子", "1"}, {"M4", "", "碗", "3"}};
    // M1 is the head row and the only one with the buyer's name; M2 to M4 are tied to it by the
    // shared tid. gid is 0 for the head and 3 for the others.
    for (int k = 0; k < 4; ++k)
        AddOrder(lines[k].orderNo, {{"tid", "MT"},
                                    {"ordercount", "4"},
                                    {"orderno", std::to_string(k + 1)},
                                    {"gid", k == 0 ? "0" : "3"},
                                    {"refound", "1"},
                                    {"昵称", k == 0 ? "小明" : ""},
                                    {"品名", lines[k].name},
                                    {"数量", lines[k].quantity},
                                    {"退款", lines[k].refund}});
    AddOrder("N", {{"昵称", "小红"}, {"品名", "毛巾"}, {"数量", "7"}});
    Form1->ComboBox6->SetText("买家ID");
    Form1->ComboBox7->SetText("小明");
    Form1->SpeedButton22->Click();
    ASSERT_EQ(Form1->MemTableEh1->RecordCount(), 4);
    auto stocked = [&] {
        OpenList();
        QAbstractItemModel& cells = *Form13->DBGridEh1->View()->model();
        Texts lines;
        for (int row = 0; row < cells.rowCount(); ++row)
            lines.push_back(Form13->MemTableEh1->RowValue(row, 0).ToString() + " " +
                            cells.index(row, 3).data().toString().toStdString());
        return lines;
    };
    // 杯子 is 2 + 1 = 3. The 毛巾 of M1 is missing because it was refunded, and N's 7 because another
    // buyer ordered them.
    EXPECT_EQ(stocked(), (Texts{"杯子 3", "碗 3"}));
    // Sorted by contents the list shows the head rows alone; the orders' other lines still count.
    Form1->DBGridEh1TitleClick(Form1->DBGridEh1->Columns()->FindColumnByName("品名"));
    ASSERT_EQ(Form1->MemTableEh1->RecordCount(), 1);
    EXPECT_EQ(stocked(), (Texts{"杯子 3", "碗 3"})) << "sorted by contents";

    // The engine previews the same lines.
    Form13->SpeedButton1->Click();
    ASSERT_EQ(Calls().back().code, tkPreviewStockList);
    // The condition handed to the engine is run here through EngineRows, so the preview is checked
    // by the lines it yields and not by the text of the condition.
    qlk::printing::EngineRows rows;
    rows.Open(Form1->AppDir);
    Texts printed;
    for (const qlk::print::Row& line : rows.StockLines(Calls().back().args.listCondition))
        printed.push_back(line.at("品名") + " " + line.at("数量"));
    EXPECT_EQ(printed, (Texts{"杯子 3", "碗 3"}));
}

// 备货单 counts the orders the list shows, after every kind of search: the 综合查询 box, the same
// search chosen as a criterion, a search by criterion, and a tab chosen after the box; the box
// shows its text exactly while the list shows its search.
TEST_F(StockList, CountsTheOrdersTheListShowsAfterEveryKindOfSearch) {
    // D gets the 姓名 and C the 昵称 that the searches below look for, so each of those searches has
    // one order to find.
    qlktest::Execute(Program().Folder().OrderDb(),
                     "update shou set 姓名='王小明' where 订单号='D';update shou set 昵称='小红' where 订单号='C'");
    auto stocked = [&] {
        Form1->SpeedButton23->Click();
        Texts lines;
        QAbstractItemModel& cells = *Form13->DBGridEh1->View()->model();
        for (int row = 0; row < cells.rowCount(); ++row)
            lines.push_back(Form13->MemTableEh1->RowValue(row, 0).ToString() + " " +
                            cells.index(row, 3).data().toString().toStdString());
        return lines;
    };
    auto criterion = [](const char* field, const char* value) {
        Form1->ComboBox6->SetText(field);
        Form1->ComboBox7->SetText(value);
        Form1->SpeedButton22->Click();
    };
    const struct {
        const char* name;
        std::function<void()> search;
        Texts stock;
        std::string box;
    } cases[] = {
        {"the 综合查询 box",
         [] {
             Form1->Edit22->SetText("王小明");
             Form1->SpeedButton67->Click();
         },
         {"<杯&碟>😀 4"},
         "王小明"},
        // The box's search lives for one listing: a tab lists without it, and the box says so.
        {"a tab after the box",
         [] { qlktest::ClickTab(*Form1->TabControl2, 1); },
         {"<杯&碟>😀 4", "毛巾 5", "毛巾 1"},
         ""},
        {"综合查询 as a criterion", [&] { criterion("综合查询", "王小明"); }, {"<杯&碟>😀 4"}, ""},
        {"a criterion", [&] { criterion("买家ID", "小红"); }, {"毛巾 1"}, ""},
        {"the box again, then 查询 for all",
         [&] {
             Form1->Edit22->SetText("王小明");
             Form1->SpeedButton67->Click();
             criterion("买家ID", "全部");
         },
         {"<杯&碟>😀 4", "毛巾 5", "毛巾 1"},
         ""},
    };
    // The order of the cases matters: the tab is clicked while the box still holds 王小明 from the
    // case before, and the list must then count all orders again with the box cleared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.search();
        EXPECT_EQ(stocked(), c.stock);
        EXPECT_EQ(Form1->Edit22->Text(), c.box);
    }
}

TEST_F(StockList, DraggingTheBarMovesTheWindowAndTheCloseButtonLightsUp) {
    OpenList();
    // The window opens at 0, 0. Grabbed at 100, 10 and moved to 130, 25, it shifts by the
    // difference, 30 and 15.
    Form13->Panel1MouseDown(nullptr, mbLeft, {}, 100, 10);
    Form13->Panel1MouseMove(nullptr, {}, 130, 25);
    EXPECT_EQ(Form13->Left(), 30);
    EXPECT_EQ(Form13->Top(), 15);
    Form13->Panel1MouseUp(nullptr, mbLeft, {}, 130, 25);
    Form13->Panel1MouseMove(nullptr, {}, 160, 25);
    EXPECT_EQ(Form13->Left(), 30) << "no drag after the release";

    const TColor normal = Form13->SpeedButton4->Font()->Color();
    // SpeedButton5 serves as the sample for the lit colour; a move over the panel afterwards puts
    // the normal one back.
    Form13->SpeedButton4MouseMove(nullptr, {}, 1, 1);
    EXPECT_EQ(Form13->SpeedButton4->Font()->Color(), Form13->SpeedButton5->Font()->Color());
    Form13->Panel1MouseMove(nullptr, {}, 5, 5);
    EXPECT_EQ(Form13->SpeedButton4->Font()->Color(), normal);
    Form13->SpeedButton4->Click();
    EXPECT_FALSE(Form13->Visible());
}

TEST_F(StockList, DesignAndPreviewCallTheEngineWithTheListCondition) {
    OpenList();
    Form13->SpeedButton3->Click();
    Form13->SpeedButton1->Click();
    // The calls are picked from the end, as the list may already hold earlier ones. Both
    // references are used before the next click, which could move the elements.
    ASSERT_GE(Calls().size(), 2u);
    const auto& design = Calls()[Calls().size() - 2];
    const auto& preview = Calls().back();
    EXPECT_EQ(design.code, tkDesignStockList);
    EXPECT_EQ(preview.code, tkPreviewStockList);
    for (const auto* call : {&design, &preview}) {
        EXPECT_EQ(call->args.row, 1);
        EXPECT_FALSE(call->args.listCondition.Empty());
    }

    // An empty list still opens the designer, but previews and prints nothing.
    EmptyTheList();
    const size_t before = Calls().size();
    // With nothing to print the dialog must not open either, so the modal forms are counted along
    // with the calls.
    const size_t modals = Dialogs().ModalForms().size();
    Form13->SpeedButton1->Click();
    Form13->SpeedButton2->Click();
    EXPECT_EQ(Calls().size(), before);
    EXPECT_EQ(Dialogs().ModalForms().size(), modals);
    Form13->SpeedButton3->Click();
    EXPECT_EQ(Calls().size(), before + 1);
}

// The first round cancels in the dialog and still finds the keys rewritten: AutoLoadSetting is
// "1", taoda and PageCount are blank. The second round confirms with another printer, and one
// engine call follows.
TEST_F(StockList, PrintRewritesThePageKeysEvenWhenCancelledAndPrintsOnConfirm) {
    {
        // The enclosing block ends the life of settings before the list is opened, so the file is
        // not held open while the window works with it.
        TIniFile settings(qlk::core::PrintSettingsFile(Form1->AppDir));
        settings.WriteString("A4b.rmf", "taoda", "1");
        settings.WriteString("A4b.rmf", "PageCount", "3");
        // The dialog shows this as "1.20", which is 12000 / 10000. No horizontal offset is written
        // here, and its box shows "0.00".
        settings.WriteInteger("A4b.rmf", "mmPrintOffsetTop", 12000);
    }
    OpenList();
    const size_t modals = Dialogs().ModalForms().size();
    // The answer is queued before the click, because the click returns only after the dialog has
    // closed.
    Dialogs().AnswerModal([](TCustomForm& form) {
        ASSERT_EQ(&form, Form5);
        EXPECT_EQ(Form5->Edit1->Text(), "1.20");
        EXPECT_EQ(Form5->Edit2->Text(), "0.00");
        EXPECT_EQ(Form5->ComboBox1->Text(), "打印机二") << "the default printer";
        Form5->BitBtn3->Click();
    });
    Form13->SpeedButton2->Click();
    EXPECT_EQ(Form1->PrintRun.PrintKind, 2);
    EXPECT_EQ(ListSetting("AutoLoadSetting"), "1");
    EXPECT_EQ(ListSetting("taoda"), "");
    EXPECT_EQ(ListSetting("PageCount"), "");

    // The three marks of all rows are joined into one text; comparing it before and after printing
    // shows whether a row changed.
    const std::string marks =
        qlktest::Query(Program().Folder().OrderDb(), "select group_concat(快单打印||货单打印||outb) from shou")[0][0];
    const size_t before = Calls().size();
    Dialogs().AnswerModal([](TCustomForm&) {
        Form5->ComboBox1->SetText("打印机一");
        Form5->BitBtn2->Click();
    });
    Form13->SpeedButton2->Click();
    ASSERT_EQ(Calls().size(), before + 1);
    EXPECT_EQ(Calls().back().code, tkPrintStockList);
    EXPECT_EQ(ListSetting("PrinterName"), "打印机一");
    EXPECT_EQ(
        qlktest::Query(Program().Folder().OrderDb(), "select group_concat(快单打印||货单打印||outb) from shou")[0][0],
        marks)
        << "the list marks nothing";
    EXPECT_EQ(Dialogs().ModalForms().size(), modals + 2) << "and asks nothing about shipping";
}

TEST_F(StockList, ExportWithoutASpreadsheetProgramWritesBookXls) {
    HasSpreadsheetProgram(false);
    OpenList();
    Dialogs().AnswerMessage();
    Form13->SpeedButton7->Click();
    EXPECT_EQ(Messages(), (Texts{"Excel未安装或安装不完整！可在导出后另存为xls格式"}));
    const std::string bytes = BookXls();
    EXPECT_EQ(bytes.rfind("<meta http-equiv='Content-Type' content='text/html; charset=gbk'>", 0), 0u);
    EXPECT_NE(bytes.find("<td width='5000' align='center'>"), std::string::npos);
    // The cell is marked as text. Taken as a number, 007 would be shown as 7.
    EXPECT_NE(bytes.find("<td align='left' style= 'vnd.ms-excel.numberformat:@'>007</td>"), std::string::npos)
        << "the code keeps its zeros";
    EXPECT_NE(bytes.find("&lt;"), std::string::npos);
    EXPECT_NE(bytes.find("&amp;"), std::string::npos);
    // The emoji is U+1F600, in decimal 128512, which is where the number in the reference comes
    // from.
    EXPECT_NE(bytes.find("&#128512;"), std::string::npos) << "an emoji GBK lacks";
    EXPECT_EQ(bytes.find("<杯"), std::string::npos);
    EXPECT_EQ(Program().Shell().Opened(), (Texts{Form1->AppDir + "book.xls"}));
}

TEST_F(StockList, ExportHandsAWorkbookToTheSpreadsheetProgram) {
    HasSpreadsheetProgram(true);
    OpenList();
    Form13->SpeedButton7->Click();
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(Program().Shell().Opened().size(), 1u);
    const std::string opened = Program().Shell().Opened()[0];
    EXPECT_NE(opened.find("导出/booklb-"), std::string::npos) << opened;
    const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet(opened);
    EXPECT_EQ(sheet.RowCount(), 4);
    // Rows and columns count from 1 and row 1 is the heading, so row 3 is the second line, the red
    // 毛巾 with 2 + 3 = 5. Its code comes back as 007, zeros included.
    EXPECT_EQ((std::vector<std::string_view>{sheet.Cell(1, 1), sheet.Cell(1, 3), sheet.Cell(3, 1), sheet.Cell(3, 2),
                                             sheet.Cell(3, 3), sheet.Cell(3, 4)}),
              (std::vector<std::string_view>{"品名", "规格属性", "毛巾", "007", "红", "5"}));

    // Without the layout nothing is written and the user is told.
    std::filesystem::remove(Form1->AppDir + "booklb.json");
    Dialogs().AnswerMessage();
    Form13->SpeedButton7->Click();
    EXPECT_EQ(Messages(), (Texts{"文件丢失，请重新安装程序！"}));
    EXPECT_EQ(Program().Shell().Opened().size(), 1u);
}

}  // namespace
}  // namespace printtest
