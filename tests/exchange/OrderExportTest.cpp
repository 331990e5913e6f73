// The exports of the order list as the user runs them: the four commands of the order menu open
// the export dialog, 确定 writes the ticked local orders as an HTML table, a CSV file or a
// workbook for the desktop's spreadsheet program; the history menu's exports of archived orders.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Unit1.h"
#include "core/Unit3.h"
#include "contents/MergeThread.h"
#include "exchange/Unit18.h"
#include "exchange/Unit20.h"
#include "exchange/Unit21.h"
#include "orders/HistoryFixture.h"
#include "orders/OrderFixture.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SpreadsheetProgram.h"
#include "platform/text/Gbk.h"
#include "support/FileFaults.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace {

namespace fs = std::filesystem;
using ordertest::AddLine;
using qlktest::ProgramFolder;
using qlktest::StartedProgram;
using Texts = std::vector<std::string>;
// Cells as a sheet gives them.
using CellTexts = std::vector<std::string_view>;

// Reads in binary, so the CR LF pairs and GBK bytes compare exactly as written. A file that cannot
// be opened gives an empty string, not an error.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The desktop's answer to "is there a spreadsheet program" while the object lives.
class SpreadsheetProgram {
public:
    // Installing a probe returns the one it replaces, which is kept for the destructor. The lambda
    // copies `present`, so it does not depend on this object.
    explicit SpreadsheetProgram(bool present)
        : previous_(qlk::sheet::SetSpreadsheetProgramProbe([present] { return present; })) {}
    // Puts the earlier probe back, so a test's answer ends with its scope. Two of these must end
    // in reverse order of creation, or the wrong probe would stay installed.
    ~SpreadsheetProgram() { qlk::sheet::SetSpreadsheetProgramProbe(previous_); }

private:
    qlk::sheet::SpreadsheetProgramProbe previous_;
};

// Local orders of the admin shop in list order (ascending time): a ticked order with markup and
// an emoji, a ticked Pinduoduo order, an unticked one, a ticked three-line order of channel "tb"
// whose two further rows follow it, and a ticked two-line order whose second row is missing.
class OrderExport : public ::testing::Test {
protected:
    // The database is filled before the program starts, then the shop is chosen, the list sorted
    // and the rows ticked. The tests rely on this content and order, down to single row numbers in
    // the workbooks.
    OrderExport() {
        const auto db = folder_.OrderDb();
        // The sender: these seven values from 李寄 to 310000 come back as the sender columns of the
        // customised export.
        qlktest::Execute(
            db,
            "insert into tuser (用户名, 密码, type, 姓名, 电话, 省, 城市, 区县, 详址, 邮编) values "
            "('中通账号', '1', '', '李寄', '0571-1000', '浙江省', '杭州市', '西湖区', '文三路1号', '310000')");
        // Each awkward value tests one rule of the writers: the emoji a numeric reference in HTML,
        // the markup its escaping, and the remark's comma, quotes and line break the quoting in
        // CSV.
        AddLine(db, "L1",
                {{"gid", "1"},
                 {"channel", "OTHERS"},
                 {"姓名", "张三😀"},
                 {"电话", "13800000001"},
                 {"手机", "13800000001"},
                 {"省", "浙江省"},
                 {"城市", "杭州市"},
                 {"区", "西湖区"},
                 {"详细地址", "<b>&'\"路1号"},
                 {"地址", "浙江省杭州市西湖区<b>&'\"路1号"},
                 {"品名", "T恤"},
                 {"总数量", "2"},
                 {"内件信息", "T恤*2"},
                 {"付款总额", "25"},
                 {"卖家备注", "加急,\"今天\"\r\n下午"},
                 {"快递", "中通快运"},
                 {"快递单号", "ZT1"},
                 {"pay_time", "2023-12-10 09:00:00"}});
        // Some exports leave this order out and others take it, so its presence or absence tells
        // their filters apart. Its courier also has a different name in each shipping format.
        AddLine(db, "L2",
                {{"gid", "1"},
                 {"channel", "PIN_DUO_DUO"},
                 {"姓名", "拼多多买家"},
                 {"快递", "德邦快运"},
                 {"快递单号", "DB2"},
                 {"pay_time", "2023-12-10 09:10:00"}});
        // Not ticked by the fixture, so an export that ignored the ticks would show it.
        AddLine(db, "L3", {{"channel", "OTHERS"}, {"姓名", "没勾选"}, {"pay_time", "2023-12-10 09:20:00"}});
        // The three rows share a tid, and just the first has gid 1. The shipping exports must
        // reach rows 2 and 3 from the ticked head by its ordercount of 3.
        for (int line = 1; line <= 3; ++line)
            AddLine(db, "L4-" + std::to_string(line),
                    {{"tid", "L4"},
                     {"gid", line == 1 ? "1" : "2"},
                     {"orderno", std::to_string(line)},
                     {"ordercount", "3"},
                     {"channel", "tb"},
                     {"姓名", "王五"},
                     {"快递", "EMS包裹"},
                     {"快递单号", ""},
                     {"pay_time", "2023-12-10 09:30:00"}});
        // Its time is the latest, so it stands last in the ascending list. With an ordercount of
        // 2, an export looking for its second row runs into the end of the list and must stop
        // there.
        AddLine(db, "L5",
                {{"gid", "1"},
                 {"ordercount", "2"},
                 {"channel", "OTHERS"},
                 {"姓名", "赵六"},
                 {"快递", "圆通"},
                 {"快递单号", "YT5"},
                 {"pay_time", "2023-12-10 09:40:00"}});
        program_.Start();
        ChooseShop("admin");
        Form1->SortByTime(true);
        // Of L4 the head alone is ticked; its further rows are left for the exports to find.
        for (const char* order : {"L1", "L2", "L4-1", "L5"}) Tick(order);
    }

    // A click in the grid's tick column.
    void Tick(const std::string& orderNo) {
        // The click acts on the current record, so Locate has to come first. Clicking a ticked row
        // again unticks it, which one test uses to clear the ticks. A failed assertion leaves this
        // helper but not its caller.
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", orderNo));
        Form1->DBGridEh1CellClick(Form1->DBGridEh1->Columns()->Items(0));
    }

    // Ticks survive choosing the same shop again. A test that changed rows in the database calls
    // this to bring them into the list.
    void ChooseShop(const std::string& shop) {
        Form1->DBLookupComboboxEh1->SetKeyValue(shop);
        Form1->SpeedButton22->Click();
    }
    // Picks the format and presses 确定; the dialog must be open.
    void Confirm(int format) {
        // `format` is an index into the current command's own list: csv is 2 for N25 but 1 for
        // N13. Message and file answers must be queued before the call, because the dialogs come
        // up while the click is handled.
        ASSERT_TRUE(Form20->Visible());
        Form20->RadioGroup1->SetItemIndex(format);
        Form20->SpeedButton6->Click();
    }
    std::vector<std::string> Formats() { return Form20->RadioGroup1->Items()->ToVector(); }
    std::string Gbk(const std::string& utf8) { return qlk::gbk::FromUtf8(utf8); }

    // Declared before `program_`, which is built from it. Members are destroyed in reverse order,
    // so the program ends before its folder goes.
    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

// Goes through the four commands with three stored formats, then through the refusals: a
// marketplace shop, ticks lost while the dialog is open, and no ticks at all.
TEST_F(OrderExport, CommandsOpenTheDialogOnlyForTheLocalShopWithTickedOrders) {
    struct Case {
        TMenuItem* TForm1::*command;
        int kind;
        Texts formats;
        int preselectedFor2;  // with f20rd 2
    };
    // A stored 2 selects index 1 for each command, even for N25, whose list does have an index 2.
    const Case cases[] = {{&TForm1::N7, 0, {"标准xls", "独立xls"}, 1},
                          {&TForm1::N25, 1, {"标准xls", "独立xls", "csv"}, 1},
                          {&TForm1::N16, 2, {"标准xls", "独立xls"}, 1},
                          {&TForm1::N13, 3, {"标准xls", "csv"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Stored 0 must select index 0, stored 2 index 1, and -1 nothing. The value is set before
        // the click because the dialog takes its selection from it on opening.
        for (const int stored : {0, 2, -1}) {
            Form1->ExportFormat = stored;
            (Form1->*c.command)->Click();
            ASSERT_TRUE(Form20->Visible());
            EXPECT_EQ(Form20->Tag(), c.kind);
            EXPECT_EQ(Formats(), c.formats);
            EXPECT_EQ(Form20->RadioGroup1->ItemIndex(), stored == 0 ? 0 : stored == 2 ? c.preselectedFor2 : -1);
        }
    }
    // A second command while the dialog is open switches it; 取消 hides it.
    Form1->N7->Click();
    EXPECT_EQ(Formats(), (Texts{"标准xls", "独立xls"}));
    Form20->SpeedButton1->Click();
    EXPECT_FALSE(Form20->Visible());

    // A marketplace shop: refused whatever is ticked.
    qlktest::Execute(folder_.OrderDb(),
                     "insert into tuser (用户名, 密码, type, lb, sort) values ('淘宝店', '0', 'TB', '淘宝', 1)");
    // Closing and opening runs the query again, so the shop just inserted can be chosen by its
    // key.
    Form1->ADOQuerya->Close();
    Form1->ADOQuerya->Open();
    ChooseShop("淘宝店");
    program_.Dialogs().AnswerMessage();
    Form1->N25->Click();
    EXPECT_FALSE(Form20->Visible());

    // No ticks at opening, and none left at 确定 while the dialog is open.
    ChooseShop("admin");
    // The fixture's ticks still stand, so the dialog opens.
    Form1->N13->Click();
    ASSERT_TRUE(Form20->Visible());
    // A second click on the same four rows clears their ticks while the dialog stays open.
    for (const char* order : {"L1", "L2", "L4-1", "L5"}) Tick(order);
    // One answer is for 确定 below, the other for the N7 command after the dialog is hidden.
    program_.Dialogs().AnswerMessage().AnswerMessage();
    Confirm(1);
    EXPECT_TRUE(Form20->Visible()) << "the dialog stays open";
    // Hidden by hand, so that the check after N7 shows the command did not open it rather than a
    // leftover state.
    Form20->Hide();
    Form1->N7->Click();
    EXPECT_FALSE(Form20->Visible());
    // Texts are collected in order: the marketplace refusal, then the same request once from 确定
    // and once from the command.
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              (Texts{"仅限于导出手工录入或导入的订单，平台订单可通过卖家中心后台电子面单平台导出!",
                     "请勾选需要导出的订单！", "请勾选需要导出的订单！"}));
    EXPECT_TRUE(program_.Shell().Opened().empty());
}

TEST_F(OrderExport, EachKindsNoteShowsWholeAboveTheButtons) {
    for (TMenuItem* TForm1::*command : {&TForm1::N7, &TForm1::N25, &TForm1::N16, &TForm1::N13}) {
        (Form1->*command)->Click();
        ASSERT_TRUE(Form20->Visible());
        const TLabel& note = *Form20->Label1;
        SCOPED_TRACE(note.Caption());
        // Lays the caption out with word wrap at the label's width. The height of 100000 is merely
        // ample room, so the result is the height the text really needs.
        const QRect lines = note.Widget()->fontMetrics().boundingRect(
            QRect(0, 0, note.Width(), 100000), Qt::TextWordWrap, QString::fromStdString(note.Caption()));
        EXPECT_LE(lines.height(), note.Height());
        EXPECT_LE(note.Left() + note.Width(), Form20->ClientWidth());
        for (TSpeedButton* button : {Form20->SpeedButton6, Form20->SpeedButton1}) {
            // A button's Top counts from its parent, so the panel holding it is what can be
            // compared with the note.
            const TControl& panel = *button->Parent();
            EXPECT_GE(panel.Top(), note.Top() + note.Height()) << button->Caption();
            EXPECT_LE(panel.Top() + panel.Height(), Form20->ClientHeight()) << button->Caption();
        }
    }
    Form20->SpeedButton1->Click();
}

// Runs the csv and then the independent table from the same ticks. Neither asks for a file name;
// both go to fixed names in the program folder.
TEST_F(OrderExport, CustomisedExportWritesBooklCsvAndBookXlsInTheProgramFolder) {
    Form1->N25->Click();
    Confirm(2);
    EXPECT_FALSE(Form20->Visible());
    EXPECT_FALSE(Form3->Visible());
    const std::string sender = "李寄,0571-1000,浙江省,杭州市,西湖区,文三路1号,310000";
    // The heading has 24 columns. In L1's line ten buyer and goods fields come first, the sender
    // fills 11 to 17, the remark is the 20th, and four empty fields end the line.
    const std::string heading =
        "物流订单号(唯一标识),面单号（必填）,商品名称(必填),数量（必填）,买家姓名（必填）,买家收货省（必填）,"
        "买家收货市（必填）,买家收货区（必填）,买家收货地址（必填）,买家手机号码（必填）,发件人（必填）,"
        "发件人电话（必填）,发件人省（必填）,发件人市（必填）,发件人区（必填）,发件地址（必填）,发件人邮编（必填）,"
        "大头笔（必填）,代收货款,备注,买家邮编,买家电话,重量(KG),保价金额\r\n";
    // The Pinduoduo order, the unticked one and the further rows of L4 stay out; a field with a
    // comma, quotes or a line break is quoted; "tb" is no marketplace channel.
    const std::string expected =
        heading + "'L1,'ZT1,T恤,2,张三\xF0\x9F\x98\x80,浙江省,杭州市,西湖区,\"<b>&'\"\"路1号\",13800000001," + sender +
        ",,,\"加急,\"\"今天\"\"\r\n下午\",,,,\r\n" + "'L4-1,',,,王五,,,,,," + sender + ",,,,,,,\r\n" +
        "'L5,'YT5,,,赵六,,,,,," + sender + ",,,,,,,\r\n";
    // The expected text takes the same way through GBK and back as the file, so a character that
    // GBK cannot hold changes alike on both sides. The apostrophe stands before a waybill number
    // even when that is empty, as for L4-1.
    EXPECT_EQ(qlk::gbk::ToUtf8(Bytes(folder_.File("bookl.csv"))), qlk::gbk::ToUtf8(Gbk(expected)));

    Form1->N25->Click();
    Confirm(1);
    const std::string table = qlk::gbk::ToUtf8(Bytes(folder_.File("book.xls")));
    // rfind with position 0 looks at the start alone, so this means "begins with".
    EXPECT_EQ(table.rfind("<head><meta http-equiv='Content-Type' content='text/html; charset=gb2312' />", 0), 0u);
    EXPECT_NE(table.find("<td width='180' align='center' valign='bottom'>物流订单号(唯一标识)</td>"),
              std::string::npos);
    // Order and waybill numbers carry the text format, so that a spreadsheet does not turn them
    // into numbers. The emoji is U+1F600, which is 128512 in decimal, and survives in a GBK file
    // as a numeric reference.
    EXPECT_NE(table.find("<tr><td align='left' valign='bottom' style= 'vnd.ms-excel.numberformat:@'>L1</td>"
                         "<td align='left' valign='bottom' style= 'vnd.ms-excel.numberformat:@'>ZT1</td>"
                         "<td align='left' valign='bottom'>T恤</td><td align='center' valign='bottom'>2</td>"
                         "<td align='left' valign='bottom'>张三&#128512;</td>"),
              std::string::npos);
    EXPECT_NE(table.find("&lt;b&gt;&amp;&#39;&quot;路1号"), std::string::npos);
    // The closing tags are 8 + 7 = 15 characters long, so nothing may follow them.
    EXPECT_EQ(table.size() - table.rfind("</table></body>"), 15u);
    EXPECT_EQ(program_.Shell().Opened(),
              (Texts{folder_.File("bookl.csv").string(), folder_.File("book.xls").string()}));
}

// The shell is made to report failure after the file was written. The message then has to give the
// full path, and the file has to stay.
TEST_F(OrderExport, AnIndependentTableThatNoProgramOpensIsNamedWithWhereItWasWritten) {
    program_.Shell().SetSucceeds(false);
    program_.Dialogs().AnswerMessage();
    Form1->N25->Click();
    Confirm(1);
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              Texts{"本机没有可以打开这个文件的程序，文件已保存在：\n" + folder_.File("book.xls").string() +
                    "\n请安装能打开它的程序后再打开！"});
    EXPECT_TRUE(fs::exists(folder_.File("book.xls")));
}

TEST_F(OrderExport, FormulaLikeTextsAreWrittenToStayText) {
    // Puts formula beginnings at the start of a field, behind a vertical tab and behind a tab
    // inside a field, next to phones and a negative amount that merely look similar. The list is
    // loaded again afterwards.
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 姓名='=HYPERLINK(\"http://x\",\"y\")', 卖家备注='+1+1', 区='@A1', "
                     "省=char(11)||'=1+1', 城市='a'||char(9)||'=1+1'||char(9)||'b', "
                     "手机='05718888', 固话='+86 138 0000 0000', 代收金额=-5 where 订单号='L5'");
    ChooseShop("admin");
    Form1->N25->Click();
    Confirm(2);
    const std::string csv = qlk::gbk::ToUtf8(Bytes(folder_.File("bookl.csv")));
    // The apostrophe goes before the whole field, also ahead of a leading vertical tab. After a
    // tab it goes right before the `=`, since a tab can start a new cell. The digits of the mobile
    // stay as they are.
    EXPECT_NE(
        csv.find("'L5,'YT5,,,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'\v=1+1,\"a\t'=1+1\tb\",'@A1,,05718888,"),
        std::string::npos)
        << csv;
    // -5 is a plain number and stays one, while +1+1 would be calculated and gets the apostrophe.
    EXPECT_NE(csv.find(",-5,'+1+1,"), std::string::npos) << csv;
    // A phone with a leading plus, digits and blanks keeps its form.
    EXPECT_NE(csv.find(",+86 138 0000 0000,"), std::string::npos) << csv;

    Form1->N25->Click();
    Confirm(1);
    const std::string table = qlk::gbk::ToUtf8(Bytes(folder_.File("book.xls")));
    // In the table the added apostrophe is escaped like the rest of the text, so it appears as
    // &#39;.
    EXPECT_NE(table.find(">&#39;=HYPERLINK(&quot;http://x&quot;,&quot;y&quot;)</td>"), std::string::npos) << table;
    EXPECT_NE(table.find(">&#39;+1+1</td>"), std::string::npos);
    EXPECT_NE(table.find(">&#39;\v=1+1</td>"), std::string::npos);
    EXPECT_NE(table.find(">05718888</td>"), std::string::npos);
    EXPECT_NE(table.find(">-5</td>"), std::string::npos);
    EXPECT_NE(table.find(">+86 138 0000 0000</td>"), std::string::npos);
}

TEST_F(OrderExport, SimplifiedIndependentTableAsksBeforeReplacingAFile) {
    const std::string existing = folder_.File("mine.xls").string();
    std::ofstream(existing) << "keep";
    Form1->N7->Click();
    // An existing file, No, then the save dialog cancelled: nothing written, no busy window.
    program_.Dialogs().AnswerFile(existing).AnswerMessage(IDNO).AnswerFile(std::nullopt);
    // Uses up the three queued answers in turn: the existing file, No, and then a cancelled save
    // dialog. Saying No leads back to the save dialog rather than ending the export.
    Confirm(1);
    EXPECT_TRUE(Form20->Visible());
    EXPECT_FALSE(Form3->Visible());
    EXPECT_EQ(Bytes(existing), "keep");
    // One question in all: cancelling the save dialog brings no message of its own.
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, "文件已存在，是否覆盖？");
    EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "提示");
    EXPECT_EQ(program_.Dialogs().FileDialogs().at(1).fileName, existing) << "the save dialog shows the last choice";

    // The dialog stayed open and the ticks were kept, so the same export can be confirmed again,
    // this time with Yes.
    program_.Dialogs().AnswerFile(existing).AnswerMessage(IDYES);
    Confirm(1);
    EXPECT_FALSE(Form20->Visible());
    const std::string header =
        "<meta http-equiv='Content-Type' content='text/html; charset=gbk'><style type='text/css'><!--.STYLE1 "
        "{font-size: 16px;}@page{margin:.98in .2in .98in .2in;mso-header-margin:.51in;mso-footer-margin:.51in;}-->"
        "</style><body><table width='92%' border='1' align='center'><tr><td width='160' align='center'>订单号</td>"
        "<td width='100' align='center'>收件人姓名</td><td width='100' align='center'>收件人电话</td>"
        "<td width='230' align='center'>收件地址</td><td width='150' align='center'>快递单号</td>"
        "<td width='200' align='center'>内件信息</td><td width='80' align='center'>实收总额</td></tr>";
    const std::string text = "<td align='left' style= 'vnd.ms-excel.numberformat:@'>";
    const std::string first = "<tr>" + text +
                              "L1</td><td align='left'>张三&#128512;</td><td align='left'>13800000001</td>" +
                              "<td align='left'>浙江省杭州市西湖区&lt;b&gt;&amp;&#39;&quot;路1号</td>" + text +
                              "ZT1</td><td align='left'>T恤*2</td><td align='left'>25</td></tr>";
    const std::string written = qlk::gbk::ToUtf8(Bytes(existing));
    // Compares the beginning of the file, which shows that L1's row follows the heading directly.
    EXPECT_EQ(written.substr(0, header.size() + first.size()), header + first);
    // The Pinduoduo order was ticked but is left out of this export, and so are the further rows
    // of L4.
    EXPECT_EQ(written.find("L2"), std::string::npos);
    EXPECT_EQ(written.find("L4-2"), std::string::npos);
    EXPECT_NE(written.find("L4-1"), std::string::npos);
    EXPECT_EQ(program_.Shell().Opened(), (Texts{existing}));
}

// Exports three orders, removes them from the database and imports the file through the real
// dialogs, then compares the new rows with the old ones.
TEST_F(OrderExport, IndependentTableImportsBackWithTheSameOrders) {
    const std::string path = folder_.File("orders.xls").string();
    Form1->N7->Click();
    program_.Dialogs().AnswerFile(path);
    Confirm(1);
    ASSERT_TRUE(fs::exists(path));
    const auto db = folder_.OrderDb();
    const std::string exported = "订单号 in ('L1', 'L4-1', 'L5')";
    // The order matters: the first three columns are compared for every imported row, the
    // remaining ones for the first row alone.
    const std::string columns = "订单号, 姓名, 快递单号, 电话, 省, 城市, 区, 详细地址";
    const qlktest::Rows before =
        qlktest::Query(db, "select " + columns + " from shou where " + exported + " order by id");
    // Read before the import, so that `id > last` picks out the rows it adds. This needs new rows
    // to get higher ids even though exported rows are deleted in between.
    const std::string last = qlktest::Query(db, "select max(id) from shou").at(0).at(0);

    // The import dialog's spreadsheet road, the proposed mapping, 确定 and every slice.
    Form18->Show();
    Form18->RadioButton4->SetChecked(true);
    Form18->Edit2->SetText(path);
    Form18->SpeedButton6->Click();
    // Stops the test here if the click started no reading, for instance on a refused path; the
    // wait below would otherwise use a null pointer.
    ASSERT_NE(Form18->SheetReadThread, nullptr);
    // The mapping dialog is expected as soon as the reading thread has ended.
    Form18->SheetReadThread->WaitFor();
    ASSERT_TRUE(Form21->Visible()) << testing::PrintToString(program_.Dialogs().MessageTexts());
    // The exported orders were taken out of the list meanwhile: they come back from the file.
    qlktest::Execute(db, "delete from shou where " + exported);
    Form21->SpeedButton3->Click();
    ASSERT_TRUE(Form21->Timer2->Enabled());
    // The timers are driven by hand instead of by waiting: Timer2's handler once to begin, then
    // Timer1's, a slice at a time, until it is switched off.
    Form21->Timer2Timer(Form21->Timer2);
    while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
    // A merge thread started by the import has to end before the database is read.
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();

    // Every exported order comes back with its number, name (an emoji too) and waybill; the
    // first with its phone and its address, markup characters and all. (The import gives a row
    // without a phone or address those of the row before.)
    const qlktest::Rows imported =
        qlktest::Query(db, "select " + columns + " from shou where id > " + last + " order by id");
    // The sizes must agree before the rows are compared by index.
    ASSERT_EQ(imported.size(), before.size());
    EXPECT_EQ(imported[0], before[0]);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Texts(imported[i].begin(), imported[i].begin() + 3), Texts(before[i].begin(), before[i].begin() + 3));
}

TEST_F(OrderExport, ShippingFilesCarryEveryLineOfAnOrderAndTheMarketplacesCourierNames) {
    // Exports the same ticks first as the csv of N13 and then as the table of N16, which differ in
    // their couriers' names, their encoding and whether they take the Pinduoduo order.
    const std::string csv = folder_.File("out/piliangfahuo.csv").string();
    fs::create_directories(folder_.File("out"));
    Form1->N13->Click();
    program_.Dialogs().AnswerFile(csv);
    Confirm(1);
    // The three-line order gives three lines with its head's courier and empty waybill; the
    // two-line order cut short by the list's end gives one; Pinduoduo stays out of the csv.
    EXPECT_EQ(Bytes(csv), Gbk("订单编号,物流公司代码,运单号\r\n"
                              "'L1,zhongtongkuaiyun,'ZT1\r\n"
                              "'L4-1,youzhengguonei,'\r\n"
                              "'L4-2,youzhengguonei,'\r\n"
                              "'L4-3,youzhengguonei,'\r\n"
                              "'L5,yuantong,'YT5\r\n"));
    EXPECT_EQ(program_.Shell().Opened(), (Texts{csv}));

    const std::string xlsx = folder_.File("out/new_import_excel.xlsx").string();
    Form1->N16->Click();
    // Two answers in order: the file name, then No to the question whether to open the result.
    program_.Dialogs().AnswerFile(xlsx).AnswerMessage(IDNO);
    Confirm(1);
    EXPECT_FALSE(Form20->Visible());
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "已成功导出，是否打开？如因版本问题不能打开不影响导入！");
    EXPECT_EQ(program_.Shell().Opened().size(), 1u) << "No opens nothing";
    const std::string text = "<td align='left' style= 'vnd.ms-excel.numberformat:@'>";
    // Read without conversion, because this table is written in UTF-8, unlike the other HTML
    // exports. The chosen name ends in .xlsx, yet the content is an HTML table.
    const std::string table = Bytes(xlsx);
    EXPECT_NE(table.find("charset=utf-8'>"), std::string::npos);
    // This layout has two heading rows, the Chinese titles and then the field names.
    EXPECT_NE(table.find("<tr><td width='160' align='center'>订单号</td><td width='100' align='center'>快递公司</td>"
                         "<td width='160' align='center'>快递单号</td></tr><tr><td width='160' "
                         "align='center'>order_sn</td><td width='100' align='center'>shipping_name</td><td "
                         "width='160' align='center'>shipping_sn</td></tr>"),
              std::string::npos);
    EXPECT_NE(table.find("<tr>" + text + "L2</td><td align='left'>德邦物流</td>" + text + "DB2</td></tr>"),
              std::string::npos)
        << "the Kuaishou table takes every ticked order";
    // The further rows of L4 take the courier of their head, here under this marketplace's name
    // for EMS包裹.
    EXPECT_NE(table.find(text + "L4-3</td><td align='left'>邮政快递包裹</td>"), std::string::npos);
}

TEST_F(OrderExport, StandardWorkbooksNeedTheirLayoutAndASpreadsheetProgram) {
    // No spreadsheet program: each kind's message names the other format; nothing written.
    {
        // Lives until the end of the block, so its probe is gone before the one answering yes is
        // installed.
        SpreadsheetProgram none(false);
        struct Case {
            TMenuItem* TForm1::*command;
            const char* message;
        };
        const Case cases[] = {
            {&TForm1::N7, "Excel未安装或安装不完整,请选择独立xls格式导出！导出后可用Excel或wps打开另存为标准xls格式"},
            {&TForm1::N25, "Excel未安装或安装不完整,请选择独立xls格式导出！"},
            {&TForm1::N16, "Excel未安装或安装不完整,请选择独立xls格式导出！导出后可用Excel或wps打开另存为标准xls格式"},
            {&TForm1::N13, "Excel未安装或安装不完整,请选择csv格式导出！"}};
        for (const Case& c : cases) {
            (Form1->*c.command)->Click();
            // Queued after the command, which shows no message itself, and used by 确定. The dialog
            // stays open on refusal, and the next command simply switches it.
            program_.Dialogs().AnswerMessage();
            Confirm(0);
            EXPECT_EQ(program_.Dialogs().MessageTexts().back(), c.message);
            EXPECT_TRUE(Form20->Visible());
            EXPECT_FALSE(Form3->Visible());
        }
        // The customised export looks for its layout first, the simplified one for the program.
        fs::remove(folder_.File("booklm.json"));
        // With the layouts gone and no program present both checks would fail, so the message that
        // appears shows which one is made first.
        fs::remove(folder_.File("booklc.json"));
        program_.Dialogs().AnswerMessage().AnswerMessage();
        Form1->N25->Click();
        Confirm(0);
        Form1->N7->Click();
        Confirm(0);
        const Texts messages = program_.Dialogs().MessageTexts();
        EXPECT_EQ(Texts(messages.end() - 2, messages.end()), (Texts{"文件丢失，请重新安装程序！", cases[0].message}));
        // A refused export does not even create the output folder.
        EXPECT_FALSE(fs::exists(folder_.File("导出")));
    }
    SpreadsheetProgram present(true);
    // The layout removed above is still missing, so with a program present N7 now gets as far as
    // that message.
    program_.Dialogs().AnswerMessage();
    Form1->N7->Click();
    Confirm(0);
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "文件丢失，请重新安装程序！");

    // A one-row header puts the first order in row 2, the Kuaishou layout's two rows in row 3.
    Form1->N16->Click();
    Confirm(0);
    EXPECT_FALSE(Form20->Visible());
    ASSERT_EQ(program_.Shell().Opened().size(), 1u);
    const std::string opened = program_.Shell().Opened()[0];
    EXPECT_EQ(fs::path(opened).parent_path(), folder_.File("导出"));
    EXPECT_EQ(fs::path(opened).filename().string().rfind("booklp-", 0), 0u);
    const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet(opened);
    // Two heading rows, then L1 in row 3, L4-1 to L4-3 in rows 4 to 6 and L5 in row 7.
    EXPECT_EQ((CellTexts{sheet.Cell(1, 1), sheet.Cell(2, 2), sheet.Cell(3, 1), sheet.Cell(3, 2), sheet.Cell(5, 1)}),
              (CellTexts{"订单号", "shipping_name", "L1", "中通快运", "L4-2"}));
    EXPECT_EQ(sheet.RowCount(), 7) << "Pinduoduo stays out of the Kuaishou workbook";

    Form1->N13->Click();
    Confirm(0);
    const qlk::sheet::Sheet douyin = qlk::sheet::OpenSheet(program_.Shell().Opened().at(1));
    // With a single heading row L1 stands in row 2. Row 3 is L2, so this workbook takes the
    // Pinduoduo order that the csv of the same command leaves out.
    EXPECT_EQ((CellTexts{douyin.Cell(1, 3), douyin.Cell(2, 1), douyin.Cell(3, 1), douyin.Cell(3, 2)}),
              (CellTexts{"运单号", "L1", "L2", "debangwuliu"}));
}

TEST_F(OrderExport, ATargetThatCannotBeWrittenIsSaidAndKeepsTheDialogOpen) {
    const fs::path locked = folder_.File("locked");
    fs::create_directories(locked);
    // Written before the folder becomes read-only, to show afterwards that a failed export leaves
    // its neighbours alone.
    std::ofstream(locked / "book.xls") << "old";
    qlktest::ReadOnlyFolder readOnly(locked);
    Form1->N16->Click();
    // A single message answer is queued, for the failure; the question whether to open the file
    // must not follow.
    program_.Dialogs().AnswerFile((locked / "new.xlsx").string()).AnswerMessage();
    Confirm(1);
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u) << "no question after a failed write";
    EXPECT_NE(program_.Dialogs().Messages()[0].text.find((locked / "new.xlsx").string()), std::string::npos);
    EXPECT_TRUE(Form20->Visible());
    EXPECT_FALSE(Form3->Visible());
    EXPECT_TRUE(program_.Shell().Opened().empty());
    EXPECT_EQ(Bytes(locked / "book.xls"), "old");
}

// Adds nothing to the history fixture but gives these tests a suite name of their own.
class HistoryExport : public historytest::HistoryPage {};

TEST_F(HistoryExport, WaybillNumberExportsWalkTheHistoryList) {
    const auto backup = folder_.BackupDb();
    const std::pair<const char*, const char*> channels[] = {
        {"H5", "PIN_DUO_DUO"}, {"H1", "TB"}, {"H2", "TM"}, {"H3a", "tb"}};
    // Sets one order to each channel that the filter must tell apart, before Start. TB and tb
    // differ in case alone.
    for (const auto& [order, channel] : channels)
        qlktest::Query(backup, "update shou set channel=? where 订单号=?", {channel, order});
    Start();
    // The list has not been queried yet, so the command must write no file.
    Form1->N34->Click();
    EXPECT_FALSE(fs::exists(folder_.File("book.xls"))) << "nothing before the list was filled";

    Query("买家ID", "全部");
    ASSERT_EQ(Listed(), (Texts{"H5", "H1", "H2", "H3a"}));
    Form1->N34->Click();
    const std::string text = "<td align='left' style= 'vnd.ms-excel.numberformat:@'>";
    std::string all = qlk::gbk::ToUtf8(Bytes(folder_.File("book.xls")));
    EXPECT_NE(all.find("<td width='180' align='center'>发货时间</td><td width='180' align='center'>创建时间</td></tr>"
                       "<tr>" +
                       text + "H5</td>"),
              std::string::npos);
    EXPECT_NE(all.find("<tr>" + text + "H2</td><td align='left'>欧尼尔</td>" + text +
                       "YT2002</td><td align='left'>2023-12-09 10:00:00</td><td align='left'>2023-12-09 18:00:00</td>"),
              std::string::npos);

    // 淘外订单导出 leaves out TB and TM only, case-sensitively; book.xls holds its table alone.
    Form1->xls2->Click();
    // Both exports write book.xls, so it has to be read again. That H1 and H2 are missing now
    // shows the filter at work and also that the earlier table was replaced.
    all = qlk::gbk::ToUtf8(Bytes(folder_.File("book.xls")));
    EXPECT_NE(all.find("<td width='120' align='center'>付款总额</td></tr><tr>" + text + "H5</td>"), std::string::npos);
    EXPECT_EQ(all.find("H1"), std::string::npos);
    EXPECT_EQ(all.find("H2"), std::string::npos);
    EXPECT_NE(all.find("<tr>" + text + "H3a</td>"), std::string::npos);
    EXPECT_NE(all.find("<td align='right'>50"), std::string::npos);
    EXPECT_EQ(program_.Shell().Opened(), (Texts{folder_.File("book.xls").string(), folder_.File("book.xls").string()}));

    {
        SpreadsheetProgram none(false);
        program_.Dialogs().AnswerMessage();
        Form1->xls1->Click();
        EXPECT_EQ(program_.Dialogs().MessageTexts(), (Texts{"Excel未安装或安装不完整,请下载安装后重试！"}));
        // Besides the message, the shell is handed one more thing to open, the third after the two
        // tables.
        ASSERT_EQ(program_.Shell().Opened().size(), 3u);
        EXPECT_NE(program_.Shell().Opened()[2].find("files/office_excel.zip"), std::string::npos);
    }
    SpreadsheetProgram present(true);
    Form1->N35->Click();
    EXPECT_FALSE(Form3->Visible());
    ASSERT_EQ(program_.Shell().Opened().size(), 4u);
    const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet(program_.Shell().Opened()[3]);
    // H3a follows H5 directly: the TB and TM orders between them in the list leave no empty rows.
    EXPECT_EQ((CellTexts{sheet.Cell(1, 2), sheet.Cell(2, 1), sheet.Cell(3, 1), sheet.Cell(3, 6)}),
              (CellTexts{"打印时间", "H5", "H3a", "YT3003"}));
    // One heading row and the two orders H5 and H3a.
    EXPECT_EQ(sheet.RowCount(), 3);
}

}  // namespace
