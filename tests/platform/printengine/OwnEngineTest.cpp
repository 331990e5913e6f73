/*
 * Runs the print engine on an order database and template files, with jobs captured as PDFs, then
 * checks page texts, the marks left in the order rows and LastError. A test adds orders, gets a
 * template row and passes TaskKeys a task code with its arguments. For waybills and notes an id of
 * "0" means the ticked orders of the list, another id just that order. The result is -1 on
 * failure, 0 for a single order, and the last serial used for a waybill batch. Jobs pile up within
 * a test, so back() is the newest.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/net/Deploy.h"
#include "platform/os/System.h"
#include "platform/printengine/PreviewWindow.h"
#include "platform/text/SysUtils.h"

using enginetest::EngineTest;
using enginetest::PdfPages;
using enginetest::PdfText;
using qlktest::Query;
using qlktest::Rows;

namespace {

// Server seconds that the clock arguments carry: 2023-12-11 10:00:00 with the tick count at 0.
constexpr std::int32_t kClockLow = 1702288800;

// Holds the tick count at 0 while it lives, so a printed or stored time equals kClockLow to the
// second however long the test runs. The tick source is global, so the destructor puts back the
// one it replaced.
class ClockAtZero {
public:
    ClockAtZero() : previous_(qlk::os::SetTickSource([] { return std::uint64_t{0}; })) {}
    ~ClockAtZero() { qlk::os::SetTickSource(previous_); }

private:
    qlk::os::TickSource previous_;
};

// Page texts of a PDF, in order.
std::vector<std::string> Pages(const std::filesystem::path& pdf) {
    // A page counts only once a form feed ends it, and what follows the last feed is dropped:
    // "a\fb\f" gives two pages, while text without a feed gives none.
    std::vector<std::string> pages;
    std::string text = PdfText(pdf);
    size_t start = 0;
    for (size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    return pages;
}

// Builds the shared batch on the fixture's order database. gtest makes a new fixture for each
// test, so no orders or marks carry over.
class OwnEngine : public EngineTest {
protected:
    // Orders of a list whose condition excludes one shop by a name with apostrophes: C (merged,
    // two rows), A and E ticked; B unticked; D ticked but outside the condition; E printed before.
    void AddBatch() {
        // The pay times differ from the order of insertion: C at 09:01 comes before A at 09:02 and
        // E at 09:05. The printed sequence therefore shows that the list's order was used.
        AddOrder("A", {{"姓名", "张三"}, {"快递单号", "7730001"}, {"gid", "1"}, {"pay_time", "2023-12-11 09:02:00"}});
        AddOrder("B", {{"姓名", "李四"}, {"gid", "0"}, {"pay_time", "2023-12-11 09:03:00"}});
        AddOrder("C", {{"姓名", "王五"},
                       {"快递单号", "7730003"},
                       {"gid", "1"},
                       {"ordercount", "2"},
                       {"pay_time", "2023-12-11 09:01:00"}});
        // The second row of C has its own order number but belongs to the same merged order. It
        // starts with outb 2, which the batch turns into 1, and it has gid 3 where the first row
        // has 1.
        AddOrder("C", {{"订单号", "C2"},
                       {"姓名", "王五"},
                       {"gid", "3"},
                       {"orderno", "2"},
                       {"ordercount", "2"},
                       {"outb", "2"},
                       {"pay_time", "2023-12-11 09:01:00"}});
        AddOrder("D", {{"姓名", "赵六"}, {"gid", "1"}, {"店铺", "O'Brien's shop"}});
        AddOrder("E", {{"姓名", "钱七"},
                       {"快递单号", "7730005"},
                       {"gid", "1"},
                       {"序号", "5"},
                       {"outb", "2"},
                       {"快单打印", "1"},
                       {"pay_time", "2023-12-11 09:05:00"}});
    }
    // Arguments for printing the whole list, where serial is the last number already given out.
    // The condition needs "is null or" because in SQL a null shop compared with <> is not true,
    // which would drop the orders without a shop. SqlFragment::Value quotes the name, whose
    // apostrophe would otherwise end the literal.
    TaskKeyArgs Batch(int row, int serial) const {
        return {.row = row,
                .id = "0",
                .shopRow = 1,
                .clockLow = kClockLow,
                .serial = serial,
                .listCondition =
                    "statu='等待发货' and (店铺 is null or 店铺<>" + SqlFragment::Value("O'Brien's shop") + ")",
                .listOrder = " order by pay_time,tid,orderno"};
    }
    // Built after the EngineTest base and destroyed before it, so the clock stands still for the
    // whole test body.
    ClockAtZero clock_;
};

// From serial 7, C takes 8 and A takes 9, while E was printed before and keeps 5. The batch
// therefore returns 9 and not 10, although three pages come out.
TEST_F(OwnEngine, BatchPrintsTheTickedOrdersOfTheListAsOneJobAndMarksThem) {
    AddBatch();
    const int row = ExpressRow("zto0");
    EXPECT_EQ(engine_->TaskKeys(tkPrintWaybill, Batch(row, 7)), 9) << engine_->LastError();

    ASSERT_EQ(printers_.Jobs().size(), 1u);
    const std::vector<std::string> pages = Pages(printers_.Jobs()[0]);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(Contains(pages[0], "王五") && Contains(pages[0], "7730003") && Contains(pages[0], "8")) << pages[0];
    EXPECT_TRUE(Contains(pages[1], "张三") && Contains(pages[1], "9") && Contains(pages[1], "王寄件")) << pages[1];
    EXPECT_TRUE(Contains(pages[2], "钱七") && Contains(pages[2], "5")) << "a reprint keeps its serial";
    EXPECT_EQ(printers_.Printers(), std::vector<std::string>{""}) << "no printer chosen: the default one";

    // C2 is marked and timed along with C but gets no serial, since the number belongs to the
    // merged order and stands on its first row. E gets a new print time though its serial stays. B
    // and D stay as they were added.
    EXPECT_EQ(Marks("快单打印,outb,printime,序号"), (Rows{{"A", "1", "1", "2023-12-11 10:00:00", "9"},
                                                          {"B", "0", "0", "", ""},
                                                          {"C", "1", "1", "2023-12-11 10:00:00", "8"},
                                                          {"C2", "1", "1", "2023-12-11 10:00:00", ""},
                                                          {"D", "0", "0", "", ""},
                                                          {"E", "1", "2", "2023-12-11 10:00:00", "5"}}));
}

// Marks may only follow a job that the printer took, or orders would count as printed without
// paper.
TEST_F(OwnEngine, AnUnusablePrinterMarksNothing) {
    AddBatch();
    const int row = ExpressRow("zto0");
    SetPrinter("zto0.rmf", "PrinterName", "坏打印机");
    // E already carries marks, so the rows are compared with a copy taken before the call and not
    // with blanks.
    const Rows before = Marks("快单打印,outb,printime,序号");
    EXPECT_EQ(engine_->TaskKeys(tkPrintWaybill, Batch(row, 7)), -1);
    EXPECT_TRUE(Contains(engine_->LastError(), "坏打印机")) << engine_->LastError();
    EXPECT_EQ(Marks("快单打印,outb,printime,序号"), before);
}

// An order added without a gid is not ticked. An empty batch is no failure: it returns the serial
// it was given, 7, so a caller can store the result either way.
TEST_F(OwnEngine, NothingTickedPrintsNothingAndKeepsTheSerial) {
    AddOrder("B", {{"姓名", "李四"}});
    EXPECT_EQ(engine_->TaskKeys(tkPrintWaybill, Batch(ExpressRow("zto0"), 7)), 7);
    EXPECT_TRUE(printers_.Jobs().empty());
}

// A single order is printed whether ticked or not, and its marks and serial stay untouched.
TEST_F(OwnEngine, OneOrderPrintsAPagePerNumberAndMarksNothing) {
    AddOrder("A", {{"姓名", "张三"}, {"快递单号", "N1 N2"}, {"重量", "2"}});
    const int row = ExpressRow("zto0");
    SetPrinter("zto0.rmf", "PrinterName", "前台热敏");
    // The text argument picks the numbers: empty or "nall" takes those stored with the order, one
    // page each. Otherwise the given numbers are printed, even ones the order does not hold, such
    // as X1 and X2.
    struct Case {
        const char* numbers;
        std::vector<const char*> pages;
    };
    for (const Case& c :
         {Case{"", {"N1", "N2"}}, Case{"nall", {"N1", "N2"}}, Case{"N2", {"N2"}}, Case{"X1 X2", {"X1", "X2"}}}) {
        ASSERT_EQ(
            engine_->TaskKeys(tkPrintWaybill,
                              {.row = row, .id = IdOf("A"), .text = c.numbers, .shopRow = 1, .clockLow = kClockLow}),
            0)
            << engine_->LastError();
        // The four cases share one fixture, so the job of the current case is the last one.
        const std::vector<std::string> pages = Pages(printers_.Jobs().back());
        ASSERT_EQ(pages.size(), c.pages.size()) << c.numbers;
        for (size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(Contains(pages[i], c.pages[i])) << c.numbers << pages[i];
    }
    EXPECT_EQ(printers_.Printers().back(), "前台热敏");
    EXPECT_EQ(Marks("快单打印,序号"), (Rows{{"A", "0", ""}}));
}

// The two rows of N share one page, whose sum is 2 + 3 = 5. A note batch sets the note's own mark
// on both rows and leaves the waybill mark alone; M is not ticked and stays unmarked.
TEST_F(OwnEngine, NoteBatchPrintsEachTickedOrderWithItsLinesAndMarksEveryRow) {
    AddOrder("N", {{"姓名", "孙八"}, {"品名", "苹果"}, {"数量", "2"}, {"gid", "1"}, {"ordercount", "2"}});
    AddOrder("N",
             {{"订单号", "N2"}, {"品名", "香蕉"}, {"数量", "3"}, {"gid", "3"}, {"orderno", "2"}, {"ordercount", "2"}});
    AddOrder("M", {{"姓名", "周九"}, {"品名", "橙子"}, {"数量", "1"}, {"gid", "0"}});
    const int row = NoteRow("fhd2");
    EXPECT_EQ(engine_->TaskKeys(tkPrintNote, Batch(row, 0)), 0) << engine_->LastError();
    const std::vector<std::string> pages = Pages(printers_.Jobs().at(0));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Contains(pages[0], "孙八") && Contains(pages[0], "苹果") && Contains(pages[0], "香蕉")) << pages[0];
    EXPECT_TRUE(Contains(pages[0], "合计") && Contains(pages[0], "5")) << pages[0];
    EXPECT_EQ(Marks("货单打印,快单打印"), (Rows{{"N", "1", "0"}, {"N2", "1", "0"}, {"M", "0", "0"}}));
}

TEST_F(OwnEngine, NotesAndTheStockListPrintTheServersClockAsTheWaybillsDo) {
    AddOrder("N", {{"姓名", "孙八"}, {"gid", "1"}});
    std::string timed = enginetest::kNote;
    // Swaps the first name field of the note for the print time. If kNote lost that field, find
    // would give npos and replace would throw, so the test cannot pass on an unchanged template.
    timed.replace(timed.find("shou.姓名"), std::string("shou.姓名").size(), "printtime");
    const int row = NoteRow("fhd2");
    enginetest::WriteText(Rept("fhd2.rmf"), timed);
    enginetest::WriteText(Rept("A4b.rmf"), timed);
    // One note, a batch of notes and the stock list each get the clock through their arguments,
    // and each has to bring it to the page.
    const struct {
        int code;
        TaskKeyArgs args;
    } prints[] = {
        {tkPrintNote, {.row = row, .id = IdOf("N"), .shopRow = 1, .clockLow = kClockLow}},
        {tkPrintNote, Batch(row, 0)},
        {tkPrintStockList, {.row = 1, .shopRow = 1, .clockLow = kClockLow, .listCondition = "1=1"}},
    };
    for (const auto& print : prints) {
        ASSERT_EQ(engine_->TaskKeys(print.code, print.args), 0) << engine_->LastError();
        const std::string text = PdfText(printers_.Jobs().back());
        EXPECT_TRUE(Contains(text, "2023-12-11 10:00:00")) << print.code << text;
    }
}

TEST_F(OwnEngine, ANoteTooLongForOnePageGoesOnWithTheHeaderAndEndsWithTheSum) {
    AddOrder("L", {{"姓名", "孙八"}, {"品名", "货0"}, {"ordercount", "20"}});
    for (int i = 1; i < 20; ++i)
        AddOrder("L", {{"订单号", "L" + std::to_string(i)},
                       {"品名", "货" + std::to_string(i)},
                       {"orderno", std::to_string(i + 1)},
                       {"gid", "3"},
                       {"ordercount", "20"}});
    ASSERT_EQ(engine_->TaskKeys(tkPrintNote, {.row = NoteRow("fhd2"), .id = IdOf("L"), .shopRow = 1}), 0);
    const std::vector<std::string> pages = Pages(printers_.Jobs().at(0));
    ASSERT_EQ(pages.size(), 2u);  // 148 mm: a 20 mm header, then 16 lines of 8 mm
    EXPECT_TRUE(Contains(pages[0], "货15") && !Contains(pages[0], "货16") && !Contains(pages[0], "合计"));
    EXPECT_TRUE(Contains(pages[1], "孙八") && Contains(pages[1], "货19") && Contains(pages[1], "合计") &&
                Contains(pages[1], "20"));
}

// Goods are summed by name and specification: the red apples of A and B give 2 + 3 = 5, the green
// ones of C stay apart with 4. D has another status and falls outside the condition.
TEST_F(OwnEngine, StockListSumsTheGoodsOfTheListedOrders) {
    AddOrder("A", {{"品名", "苹果"}, {"规格", "红"}, {"数量", "2"}});
    AddOrder("B", {{"品名", "苹果"}, {"规格", "红"}, {"数量", "3"}});
    AddOrder("C", {{"品名", "苹果"}, {"规格", "青"}, {"数量", "4"}});
    AddOrder("D", {{"品名", "梨"}, {"数量", "9"}, {"statu", "已发货"}});
    enginetest::WriteText(Rept("A4b.rmf"), enginetest::kNote);
    const TaskKeyArgs list{
        .row = 1, .id = "statu='等待发货'", .shopRow = 1, .listCondition = "statu=" + SqlFragment::Value("等待发货")};
    ASSERT_EQ(engine_->TaskKeys(tkPrintStockList, list), 0) << engine_->LastError();
    const std::string text = PdfText(printers_.Jobs().at(0));
    // D's quantity is 9, the same as the expected sum, so the missing 梨 is what shows that the
    // pear was left out.
    EXPECT_TRUE(Contains(text, "苹果") && Contains(text, "5") && Contains(text, "4") && !Contains(text, "梨")) << text;
    EXPECT_TRUE(Contains(text, "合计") && Contains(text, "9")) << "2 + 3 + 4, the shipped pear is not listed";

    // The preview takes the same arguments as the print but opens a window, which is asserted
    // first because the next line dereferences it.
    ASSERT_EQ(engine_->TaskKeys(tkPreviewStockList, list), 0);
    ASSERT_TRUE(engine_->Preview());
    EXPECT_EQ(engine_->Preview()->PageCount(), 1);
}

// Text in another layout and a missing file are refused with different reasons, and neither leads
// to a job.
TEST_F(OwnEngine, AMalformedTemplateIsRefusedAndNothingIsMarked) {
    AddBatch();
    const int row = ExpressRow("zto0");
    enginetest::WriteText(Rept("zto0.rmf"), "[template]\nid=zto0\nplaceholder=1\n");
    EXPECT_EQ(engine_->TaskKeys(tkPrintWaybill, Batch(row, 7)), -1);
    EXPECT_TRUE(Contains(engine_->LastError(), "不是本软件的模板格式")) << engine_->LastError();
    // Unlike the print, a failed preview also shows its error in a message box, so the answer has
    // to be queued before the call.
    dialogs_.AnswerMessage(IDOK);
    EXPECT_EQ(engine_->TaskKeys(tkPreviewWaybill, {.row = row, .id = IdOf("A"), .shopRow = 1}), -1);
    EXPECT_EQ(dialogs_.Messages().at(0).text, engine_->LastError()) << "a window that cannot open is explained";
    // The first row is A, which was ticked and would have been marked had the batch gone through.
    EXPECT_EQ(Marks("快单打印").at(0), (std::vector<std::string>{"A", "0"}));
    std::filesystem::remove(Rept("zto0.rmf"));
    EXPECT_EQ(engine_->TaskKeys(tkPrintWaybill, Batch(row, 7)), -1);
    EXPECT_TRUE(Contains(engine_->LastError(), "不存在")) << engine_->LastError();
    EXPECT_TRUE(printers_.Jobs().empty());
}

// Two previews fail with a message box each, so two answers are queued. Row 999 is refused for its
// template, id 4711 on a valid row for its order, and 99 is not a known task code.
TEST_F(OwnEngine, RowsOutsideTheListsAndUnknownOrdersFail) {
    ExpressRow("zto0");
    dialogs_.AnswerMessage(IDOK).AnswerMessage(IDOK);
    EXPECT_EQ(engine_->TaskKeys(tkPreviewWaybill, {.row = 999, .id = "", .shopRow = 1}), -1);
    EXPECT_TRUE(Contains(engine_->LastError(), "模板")) << engine_->LastError();
    EXPECT_EQ(
        engine_->TaskKeys(tkPreviewWaybill, {.row = RowOf(qlk::shops::kExpressTemplateRows, "zto0"), .id = "4711"}),
        -1);
    EXPECT_TRUE(Contains(engine_->LastError(), "订单")) << engine_->LastError();
    EXPECT_EQ(engine_->TaskKeys(99, {}), -1);
    EXPECT_FALSE(engine_->LastError().empty());
}

// The order matters: release closes the preview and the database, then the file is replaced, then
// attach opens it anew. Both files hold an order A under different names, so data kept from the
// old file would print 张三.
TEST_F(OwnEngine, ReleaseLetsGoOfTheFileAndTheWindowsAndAttachReadsTheNewFile) {
    AddOrder("A", {{"姓名", "张三"}});
    const int row = ExpressRow("zto0");
    ASSERT_EQ(engine_->TaskKeys(tkPreviewWaybill, {.row = row, .id = IdOf("A"), .shopRow = 1}), 0);
    ASSERT_TRUE(engine_->Preview());
    EXPECT_EQ(engine_->TaskKeys(tkRelease, {.id = "0"}), 0);
    EXPECT_FALSE(engine_->Preview());

    qlktest::ProgramFolder other;
    qlktest::InsertOrderRow(other.OrderDb(), qlktest::WaitingLine("A", {{"姓名", "新文件"}}));
    std::filesystem::copy_file(other.OrderDb(), Db(), std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(engine_->TaskKeys(tkAttach, {.id = "0", .text = ""}), 0);
    ASSERT_EQ(engine_->TaskKeys(tkPrintWaybill, {.row = row, .id = IdOf("A"), .shopRow = 1}), 0)
        << engine_->LastError();
    EXPECT_TRUE(Contains(PdfText(printers_.Jobs().at(0)), "新文件"));
}

// A clrbz of -1 makes the next print drop the stored page margin and set the flag to 0, so later
// changes to the page are kept.
TEST_F(OwnEngine, ANewlyDownloadedTemplateDropsThePageKeptForTheOldOne) {
    AddOrder("A", {{"姓名", "张三"}});
    const int row = ExpressRow("zto0");
    SetPrinter("zto0.rmf", "Page_1_TopMargin", "100");
    SetPrinter("zto0.rmf", "clrbz", "-1");
    ASSERT_EQ(engine_->TaskKeys(tkPrintWaybill, {.row = row, .id = IdOf("A"), .shopRow = 1}), 0);
    TIniFile settings(folder_.File("rm.dba").string());
    EXPECT_FALSE(settings.ValueExists("zto0.rmf", "Page_1_TopMargin"));
    // The default of 9 differs from the expected 0, so a missing key cannot pass for a cleared
    // flag.
    EXPECT_EQ(settings.ReadInteger("zto0.rmf", "clrbz", 9), 0);
}

TEST_F(OwnEngine, AFieldInksInsideItsBoxAndThePrinterOffsetsMoveIt) {
    AddOrder("A", {{"姓名", "张三丰"}});
    const int row = ExpressRow("zto0");
    constexpr int kDpi = 254;  // one pixel per tenth of a millimetre
    // The name's box is x 350..950, y 50..130: look a little around it, clear of the frame.
    auto nameInk = [&](QPoint shift) {
        // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
        // lambda that returns a QRect.
        EXPECT_EQ(engine_->TaskKeys(tkPrintWaybill, {.row = row, .id = IdOf("A"), .shopRow = 1}), 0);
        const QImage page = enginetest::PdfPage(printers_.Jobs().back(), 1, kDpi);
        return enginetest::Ink(page, QRect(340, 40, 630, 100).translated(shift));
    };
    const QRect ink = nameInk({});
    ASSERT_FALSE(ink.isEmpty());
    // One pixel of slack on each side allows for smoothed edges.
    EXPECT_TRUE(QRect(350, 50, 600, 80).adjusted(-1, -1, 1, 1).contains(ink)) << ink.x() << "," << ink.y();

    SetPrinter("zto0.rmf", "mmPrintOffsetTop", "5000");   // 0.5 cm
    SetPrinter("zto0.rmf", "mmPrintOffsetLeft", "3000");  // 0.3 cm
    // The search window moves with the expected shift so that the moved name is not cut off: 3 mm
    // are 30 pixels to the right, 5 mm are 50 down. Ink is measured in page coordinates, so the
    // two results can be subtracted.
    const QRect moved = nameInk({30, 50});
    EXPECT_NEAR(moved.left() - ink.left(), 30, 2);
    EXPECT_NEAR(moved.top() - ink.top(), 50, 2);
}

// Attach looks for the order file under the configured root, in a folder named after the server. A
// name with a path step such as "../srv" is refused.
TEST_F(OwnEngine, AttachToALanServerReadsItsSharedFileAndRefusesOddNames) {
    qlktest::ProgramFolder lanRoot(qlktest::ProgramFolder::Empty{});
    const auto share = lanRoot.Path() / "srv" / "Quillark打印";
    std::filesystem::create_directories(share);
    qlktest::ProgramFolder server;
    qlktest::InsertOrderRow(server.OrderDb(), qlktest::WaitingLine("S", {{"姓名", "共享订单"}}));
    std::filesystem::copy_file(server.OrderDb(), share / "order.dba");
    // The id is read from the shared file because the order exists there and not in the fixture's
    // own database.
    const std::string id = Query(share / "order.dba", "select id from shou where 订单号='S'").at(0).at(0);
    // The deploy settings are global to the process, so they are kept here and put back at the end
    // for the tests that follow.
    const DeploySettings before = Deploy();
    DeploySettings lan = before;
    lan.SetValue("lan", "root", lanRoot.Path().string());
    SetDeploy(lan);

    const int row = ExpressRow("zto0");
    EXPECT_EQ(engine_->TaskKeys(tkAttach, {.id = "0", .text = "srv"}), 0) << engine_->LastError();
    EXPECT_EQ(engine_->TaskKeys(tkPrintWaybill, {.row = row, .id = id, .shopRow = 1}), 0) << engine_->LastError();
    EXPECT_TRUE(Contains(PdfText(printers_.Jobs().at(0)), "共享订单"));
    EXPECT_EQ(engine_->TaskKeys(tkAttach, {.id = "0", .text = "../srv"}), -1);
    EXPECT_FALSE(engine_->LastError().empty());
    SetDeploy(before);
}

}  // namespace
