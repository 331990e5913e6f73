// Importing orders again and answering 是: every order whose number the order list holds is
// skipped, whatever the seller or a download did to it since; a line without a number is known by
// its content, whatever file brings it; only an order a run left stored in part (its waiting lines
// passed their bound, then the run was cancelled or stopped) gets the lines it lacks, from any file
// that holds them. The rule on the records, then the roads: the order form's edits, 分单 and a
// download before the file comes again, runs that stop past the waiting lines' bound, and files a
// spreadsheet program saved again or the platform exported anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

#include "core/Unit1.h"
#include "core/Unit14.h"
#include "download/DownloadFixture.h"
#include "entry/EntryFixture.h"
#include "entry/Unit10.h"
#include "exchange/ImportSteps.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "exchange/domain/ImportJournal.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "orders/domain/OrderTable.h"
#include "platform/data/ADO.h"
#include "platform/sheet/SheetReader.h"
#include "platform/text/Gbk.h"
#include "support/FileFaults.h"
#include "support/LookupChoice.h"
#include "SpreadOrders.h"
#include "support/SqliteProbe.h"
#include "support/StatementWatch.h"

namespace {

namespace fs = std::filesystem;
using qlktest::Query;
using qlktest::Rows;

// Digests as lines give them (GoodsDigest): sixteen hexadecimal digits.
const std::string kLineA = "00000000000000AA", kLineB = "00000000000000BB", kLineC = "00000000000000CC";
// A digest no run recorded.
const std::string kOther = "00000000000000FF";

// What the rule answers for each line of order `number`, in turn, each told by its digest or,
// as older runs recorded it, by the other.
std::vector<bool> Held(qlk::exchange::StoredOrders& stored, const std::string& number,
                       const std::vector<std::string>& lines) {
    std::vector<bool> held;
    for (const std::string& line : lines) held.push_back(stored.Holds(number, {kOther, line}));
    return held;
}

// The records of orders in part that runs leave, as the rule reads them for the next run of any
// file: a skipped order is held whole unless a run left it in part; then only the lines it
// recorded, each answering once, until a run completes it. A run of another file adds to what
// the first stored and completes it alike, and an order the user did not skip is never held.
TEST(ImportAgainRule, ASkippedOrderIsHeldWholeUnlessARunOfAnyFileLeftItInPart) {
    qlktest::ProgramFolder folder;
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    auto run = [&](const std::string& file, const std::function<void(qlk::exchange::ImportJournal&)>& store) {
        qlk::exchange::ImportJournal journal(orders, file, qlk::exchange::ImportAgain::AsksToSkipStored);
        orders.BeginTrans();
        orders.Execute("insert into shou(订单号,tid) values('X','X')");
        journal.Added(orders.LastInsertRowId());
        store(journal);
        journal.Commit(false);
        ASSERT_TRUE(journal.End());
    };
    auto rule = [&] { return qlk::exchange::StoredOrders(orders, std::unordered_set<std::string>{"X", "Y"}); };

    auto before = rule();
    EXPECT_EQ(Held(before, "X", {kLineA, kLineA}), (std::vector<bool>{true, true}));
    EXPECT_EQ(Held(before, "Z", {kLineA}), std::vector<bool>{false});
    EXPECT_FALSE(before.InPart("X"));

    // Two equal lines and a third stored, over two stretches of one run.
    run("/data/orders.csv", [](qlk::exchange::ImportJournal& journal) {
        journal.StoredInPart("X", kLineA + kLineA);
        journal.StoredInPart("X", kLineB);
    });
    auto inPart = rule();
    EXPECT_TRUE(inPart.InPart("X"));
    EXPECT_EQ(Held(inPart, "X", {kLineA, kLineC, kLineA, kLineA, kLineB, kLineB}),
              (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_EQ(Held(inPart, "Y", {kLineC}), std::vector<bool>{true});
    EXPECT_EQ(qlk::exchange::OrdersInPart(orders, "orders.csv"), 1);

    // A run of another file that stores more of it adds to what the first one stored.
    run("other.csv", [](qlk::exchange::ImportJournal& journal) { journal.StoredInPart("X", kLineC); });
    auto more = rule();
    EXPECT_EQ(Held(more, "X", {kLineC, kLineB, kLineA, kLineA, kLineA}),
              (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*), count(station), max(file) from import_part"),
              (Rows{{"1", "0", "other.csv"}}))
        << "one record an order, the run's own no more";
    EXPECT_EQ(qlk::exchange::OrdersInPart(orders, "other.csv"), 1);

    run("third.csv", [](qlk::exchange::ImportJournal& journal) { journal.StoredWhole("X"); });
    auto whole = rule();
    EXPECT_FALSE(whole.InPart("X"));
    EXPECT_EQ(Held(whole, "X", {kLineC}), std::vector<bool>{true});
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from import_part"), (Rows{{"0"}}));
    EXPECT_EQ(qlk::exchange::OrdersInPart(orders, "other.csv"), 0);
}

// How a file's version of a stored order differs from the stored rows, as the question names it:
// the goods by their summed quantities (a split order is whole again, a quantity written 1.0 or
// １ is 1), goods added or gone, the recipient renamed. Many changed orders make a question of a
// few named and the rest counted.
TEST(ImportAgainRule, AChangedOrderIsToldByHowItsGoodsAndRecipientDiffer) {
    qlktest::ProgramFolder folder;
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    for (const char* row : {"'张三','毛巾',2", "'张三','浴巾',1", "'张三','浴巾',1"})
        orders.Execute(std::string("insert into shou(订单号,tid,姓名,品名,数量) values('A1','A1',") + row + ")");
    auto line = [](const std::string& name, const std::string& goods, const std::string& quantity) {
        qlk::exchange::LineContent content;
        content.name = name;
        content.goods = goods;
        content.quantity = quantity;
        return content;
    };
    const struct {
        const char* what;
        std::vector<qlk::exchange::LineContent> file;
        std::string change;
    } cases[] = {
        {"as stored, a split line summed", {line("张三", "毛巾", "2.0"), line("", "浴巾", "２")}, ""},
        {"a quantity", {line("张三", "毛巾", "2"), line("", "浴巾", "3")}, "浴巾数量由2改为3"},
        {"goods added and gone",
         {line("张三", "毛巾", "2"), line("", "拖鞋", "")},
         "新增拖鞋，数量1，没有浴巾（订单列表中数量2）"},
        {"the recipient", {line("张三丰", "毛巾", "2"), line("", "浴巾", "2")}, "收件人由“张三”改为“张三丰”"},
    };
    for (const auto& c : cases) EXPECT_EQ(qlk::exchange::OrderChange(orders, "A1", c.file), c.change) << c.what;

    std::vector<qlk::exchange::StoredAlready::Changed> changed;
    for (int i = 1; i <= 3000; ++i)
        changed.push_back({"T" + std::to_string(i), "商品" + std::string(200, 'x') + "数量由1改为2", i % 2 == 0});
    const std::string question = qlk::exchange::ReplaceChangedOrdersQuestion(changed);
    EXPECT_LT(question.size(), 1500u);
    EXPECT_TRUE(question.starts_with("文件中有3000个订单与订单列表中的不同（“T1”：商品x")) << question;
    EXPECT_NE(question.find("“T5”"), std::string::npos);
    EXPECT_EQ(question.find("“T6”"), std::string::npos);
    EXPECT_NE(question.find("…等），"), std::string::npos);
    EXPECT_TRUE(question.ends_with("已打印、已发货或已合并的订单保留不变。"));
}

// The program with a Taobao shop, as the download tests start it, and a file taken down the
// spreadsheet road (京东订单), each slice of rows as the timer brings it.
class ImportAgain : public downloadtest::DownloadFixture {
protected:
    std::string Write(const std::string& name, const std::string& utf8) {
        const std::string path = work_.File(name).string();
        std::ofstream(path, std::ios::binary) << qlk::gbk::FromUtf8(utf8);
        return path;
    }
    void Open(const std::string& path) {
        Form18->Show();
        Form18->RadioButton4->SetChecked(true);
        Form18->Edit2->SetText(path);
        Form18->SpeedButton6->Click();
        if (Form18->SheetReadThread) Form18->SheetReadThread->WaitFor();
        ASSERT_TRUE(Form21->Visible());
    }
    // 确定 and the first slice of rows.
    void ConfirmAndTakeASlice() {
        Form21->SpeedButton3->Click();
        ASSERT_TRUE(Form21->Timer2->Enabled());
        Form21->Timer2Timer(Form21->Timer2);
        Form21->Timer1Timer(Form21->Timer1);
    }
    // The rest of the slices and the merge run the import starts; the closing text.
    std::string Finish() {
        while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
        WaitForRun();
        const std::string closing = Form14->Label1->Caption();
        Form14->Button1->Click();
        return closing;
    }
    std::string Import(const std::string& path) {
        Open(path);
        ConfirmAndTakeASlice();
        return Finish();
    }
    // The order opened in 修改订单 from the list of the local orders.
    TForm10& OpenInOrderForm(const std::string& number) {
        qlk::orders::ReloadOrderList(Form1->RunSession());
        EXPECT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(number)));
        Form1->MenuItem3->Click();
        EXPECT_TRUE(Form10->Visible());
        return *Form10;
    }
    void ConfirmOrderForm() {
        Form10->SpeedButton8->Click();
        WaitForRun();
        EXPECT_FALSE(Form10->Visible());
    }
    Rows Lines() { return Orders("订单号, 品名, coalesce(properties,''), 数量"); }
    // What the run's records know the file at `path` by.
    std::string Identity(const std::string& path) {
        return qlk::exchange::FileIdentity(qlk::sheet::FileDigest(path), Form1->DBLookupComboboxEh1->Text());
    }

    qlktest::ProgramFolder work_{qlktest::ProgramFolder::Empty{}};
};

// Every order of the file stored, then changed as a seller changes orders: a quantity edited in
// 修改订单, an order cut in two by 分单, one confirmed as it was opened, one a download stored
// again with the marketplace's properties. Imported again with 是: no order gets a line of the
// file, and the closing text says each was skipped.
TEST_F(ImportAgain, YesSkipsEveryStoredOrderWhateverTheSellerOrADownloadDidToIt) {
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    const std::string path = Write("orders.csv",
                                   "订单号,收件人,联系电话,收货地址,商品名称,规格,数量,单价\r\n"
                                   "E1,张三,13800000001,浙江省杭州市西湖区文三路1号,T恤,,1,10\r\n"
                                   "S1,李四,13800000002,浙江省杭州市西湖区文三路2号,T恤,,2,10\r\n"
                                   "C1,王五,13800000003,浙江省杭州市西湖区文三路3号,袜子,,2,5\r\n"
                                   "D1,赵六,13800000004,浙江省杭州市西湖区文三路4号,杯,白色,1,10\r\n");
    EXPECT_EQ(Import(path), "已导入订单数量：4");

    TForm10& edited = OpenInOrderForm("E1");
    qlktest::Type(edited.Edit3, "3");
    ConfirmOrderForm();
    TForm10& split = OpenInOrderForm("S1");
    split.SpeedButton11->Click();
    ASSERT_TRUE(split.Panel20->Visible());
    split.Edit20->SetText("1");
    split.Button2->Click();
    ConfirmOrderForm();
    OpenInOrderForm("C1");
    ConfirmOrderForm();
    Script("orderth.jsp",
           downloadtest::Page({R"({"tid":"D1","payment":"10.00","status":"WAIT_SELLER_SEND_GOODS",)"
                               R"("created":"2023-12-10 09:00:00","pay_time":"2023-12-10 09:05:00",)"
                               R"("receiver_name":"赵六","orders":{"order":[{"title":"杯","num":1,)"
                               R"("price":"10.00","seller_type":"C","sku_properties_name":"颜色分类:白色"}]}})"}));
    qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "淘宝店");
    Download();
    const Rows changed = Lines();
    EXPECT_EQ(changed, (Rows{{"C1", "袜子", "", "2"},
                             {"D1", "杯", "颜色分类:白色", "1"},
                             {"E1", "T恤", "", "3"},
                             {"S1", "T恤", "", "1"},
                             {"S1", "T恤", "", "1"}}))
        << "the orders as the seller and the download left them";

    program_.Dialogs().AnswerMessage(IDYES);
    EXPECT_EQ(Import(path), "已导入订单数量：0，已跳过4个已在订单列表中的订单");
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(),
              "文件中有4个订单号已在订单列表中（“E1”、“S1”、“C1”、“D1”），是否跳过这些订单？");
    EXPECT_EQ(Lines(), changed);
}

// A run past the waiting lines' bound that stops part-way: by 取消, by a full disk, or at a line
// that cannot be stored. It says how many orders it stored and how many stay in part, and names no
// line to go on from, since orders after any one line are stored (only the line that failed);
// imported again with 是 every order is whole, once, though the seller edited a line of one of
// those in part meanwhile.
TEST_F(ImportAgain, ARunPastTheWaitingBoundThatStopsSaysWhatStaysInPartAndYesCompletesIt) {
    const int orders = 4000;
    Start();
    Form1->CheckBox47->SetChecked(false);
    const int fileLines = qlktest::SpreadOrderLines(orders);
    // The file lines of order P3999, whose last line a trigger refuses: the line named is the first
    // of those that waited with it, its second unless its first line still waited too.
    const std::string text = qlktest::SpreadOrders(orders);
    auto lineOf = [&](const std::string& start) {
        return 1 +
               static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<long>(text.find("\n" + start)), '\n')) +
               1;
    };
    const std::string path = Write("orders.csv", text);
    enum class Stop { Cancel, FullDisk, Refused };
    for (Stop stop : {Stop::Cancel, Stop::FullDisk, Stop::Refused}) {
        SCOPED_TRACE(stop == Stop::Cancel ? "取消" : stop == Stop::FullDisk ? "full disk" : "a line refused");
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_part; vacuum");
        Form21->WaitingBytes = 4096;
        Open(path);
        std::string said;
        if (stop != Stop::Cancel) program_.Dialogs().AnswerMessage();
        ConfirmAndTakeASlice();
        ASSERT_TRUE(Form21->Timer1->Enabled()) << "one slice took every row; the test needs a longer file";
        if (stop == Stop::Cancel) {
            Form14->Button2->Click();
            said = Form14->Label1->Caption();
            Form14->Button1->Click();
        } else if (stop == Stop::FullDisk) {
            // The disk takes no new pages of the order file.
            qlktest::FileSizeLimit full(fs::file_size(folder_.OrderDb()));
            while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
            said = program_.Dialogs().MessageTexts().back();
        } else {
            qlktest::Execute(folder_.OrderDb(),
                             "create trigger refuse before insert on shou when new.订单号='P3999' and new.品名='帽子' "
                             "begin select raise(abort, 'refused'); end");
            while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
            said = program_.Dialogs().MessageTexts().back();
            qlktest::Execute(folder_.OrderDb(), "drop trigger refuse");
        }
        const int stored = std::stoi(Query(folder_.OrderDb(), "select count(distinct 订单号) from shou")[0][0]);
        const Rows inPart = Query(folder_.OrderDb(), qlktest::kSpreadOrdersInPart);
        ASSERT_GT(stored, 0);
        if (stop == Stop::FullDisk && qlk::exchange::ImportJournal::RecordLeftBehind(folder_.OrderDb())) {
            // Where a slice leaves the full disk no room even for the run's end, the run is to be
            // taken out, and the next import does so before it stores the whole file.
            const std::size_t line = said.find("第") + std::string("第").size();
            EXPECT_EQ(said, qlk::exchange::ImportDiskFullText(std::atoi(said.c_str() + line), stored,
                                                              qlk::exchange::StoredRows::TakenOut));
            program_.Dialogs().AnswerMessage();
            EXPECT_EQ(Import(path), qlk::exchange::ImportedCountText(orders));
            EXPECT_EQ(Query(folder_.OrderDb(), "select count(*), count(distinct 订单号||品名) from shou"),
                      (Rows{{std::to_string(fileLines), std::to_string(fileLines)}}));
            EXPECT_EQ(qlk::exchange::OrdersInPart(*Form1->ADOConnection2, Identity(path)), 0);
            continue;
        }
        // The refused line comes when the lines that waited are those of the file's last orders.
        if (stop != Stop::Refused) {
            ASSERT_FALSE(inPart.empty()) << "no order was stored in part";
        }
        const int parts = static_cast<int>(inPart.size());
        EXPECT_EQ(said, stop == Stop::Cancel
                            ? qlk::exchange::ImportCancelledText(stored, qlk::exchange::StoredRows::Stay, parts)
                        : stop == Stop::FullDisk
                            ? qlk::exchange::ImportDiskFullImportAgainText(stored, parts)
                            : qlk::exchange::ImportStoppedImportAgainText(
                                  lineOf(Query(folder_.OrderDb(), "select 1 from shou where 订单号='P3999'").empty()
                                             ? "P3999,"
                                             : "P3999,,,,袜子"),
                                  stored, parts));

        // The seller edits the line of one order in part; the order still gets only what it lacks.
        const std::string edited = inPart.empty() ? "P1" : inPart[0][0];
        qlktest::Execute(folder_.OrderDb(), "update shou set 数量=5 where 订单号='" + edited + "' and 品名='T恤'");
        int rowsBefore = 0, lacking = 0;
        for (const auto& order :
             Query(folder_.OrderDb(), "select substr(订单号,2), count(*) from shou group by 订单号")) {
            rowsBefore += std::stoi(order[1]);
            lacking += qlktest::LinesOfSpreadOrder(std::stoi(order[0])) - std::stoi(order[1]);
        }
        Form21->WaitingBytes = qlk::exchange::WholeOrders::kWaitingBytes;
        program_.Dialogs().AnswerMessage(IDYES);
        // A whole order the seller edited is named as otherwise than the file's; 否 keeps the edit.
        if (inPart.empty()) program_.Dialogs().AnswerMessage(IDNO);
        // Orders this run stored lines of: the new ones and those it completed.
        EXPECT_EQ(Import(path), "已导入订单数量：" + std::to_string(orders - stored + parts) + "，" +
                                    qlk::exchange::StoredAlreadyText(stored - parts, parts, lacking));
        EXPECT_EQ(Query(folder_.OrderDb(),
                        "select count(*), count(distinct 订单号), count(distinct 订单号||品名), "
                        "sum(case when 订单号='" +
                            edited + "' and 品名='T恤' then 数量 end) from shou"),
                  (Rows{{std::to_string(fileLines), std::to_string(orders), std::to_string(fileLines), "5"}}));
        EXPECT_EQ(qlk::exchange::OrdersInPart(*Form1->ADOConnection2, Identity(path)), 0);
    }
}

// An order whose first line heads the file and whose last line ends it, the file's other orders
// stored in the slices between: the run stops at that last line, refused or too large for the
// disk. Going on from the order's first line would store every order after it twice: the message
// names no line to go on from and sends the user to import the file again with 是, which stores
// what is missing, each order once.
TEST_F(ImportAgain, AnOrderStoppedAtItsLastLineAfterLaterOrdersWereStoredIsCompletedByYes) {
    const int between = 20000;
    Start();
    Form1->CheckBox47->SetChecked(false);
    std::string text =
        "订单号,收件人,联系电话,收货地址,商品名称,数量,备注\r\n"
        "A,张三,13800000001,浙江省杭州市西湖区文三路1号,T恤,1,\r\n";
    for (int i = 1; i <= between; ++i)
        text += "M" + std::to_string(i) + ",顾客" + std::to_string(i) + ",138" + std::to_string(i) +
                ",浙江省杭州市西湖区文三路" + std::to_string(i) + "号,T恤,1,\r\n";
    // The last line's remark takes more than the disk has left once the lines between are stored.
    text += "A,,,,袜子,2," + std::string(15 << 20, 'x') + "\r\n";
    const std::string path = Write("orders.csv", text);
    enum class Stop { Refused, FullDisk };
    for (Stop stop : {Stop::Refused, Stop::FullDisk}) {
        SCOPED_TRACE(stop == Stop::Refused ? "the last line refused" : "full disk");
        qlktest::Execute(folder_.OrderDb(), "delete from shou; vacuum");
        Open(path);
        program_.Dialogs().AnswerMessage();
        ConfirmAndTakeASlice();
        ASSERT_TRUE(Form21->Timer1->Enabled()) << "one slice took every row; the test needs a longer file";
        std::optional<qlktest::FileSizeLimit> full;
        if (stop == Stop::Refused)
            qlktest::Execute(folder_.OrderDb(),
                             "create trigger refuse before insert on shou when new.订单号='A' and new.品名='袜子' "
                             "begin select raise(abort, 'refused'); end");
        else
            full.emplace(fs::file_size(folder_.OrderDb()) + (12 << 20));
        while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
        full.reset();
        if (stop == Stop::Refused) qlktest::Execute(folder_.OrderDb(), "drop trigger refuse");
        const int stored = std::stoi(Query(folder_.OrderDb(), "select count(distinct 订单号) from shou")[0][0]);
        ASSERT_GT(stored, 0);
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where 订单号='A'")[0][0], "0");
        EXPECT_EQ(program_.Dialogs().MessageTexts().back(),
                  stop == Stop::Refused ? qlk::exchange::ImportStoppedImportAgainText(2, stored, 0)
                                        : qlk::exchange::ImportDiskFullImportAgainText(stored, 0));

        program_.Dialogs().AnswerMessage(IDYES);
        Import(path);
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*), count(distinct 订单号) from shou"),
                  (Rows{{std::to_string(between + 2), std::to_string(between + 1)}}));
    }
}

// Workbooks whose order number, recipient, phone, address and total are merged down over an
// order's two lines (fixtures/make_merged_orders.py): a Big5 web page saved under an .xls name,
// LibreOffice's .xlsx and its Excel 97 .xls. The lines are one order under the file's number,
// the total counted once, a goods name merged across two columns keeps its quantity; imported again with 是, nothing is
// added.
TEST_F(ImportAgain, LinesUnderOneMergedNumberAreOneOrderAndYesAddsNothing) {
    const fs::path fixtures = fs::path(__FILE__).parent_path() / "fixtures";
    const struct {
        const char* file;
        const char *first, *second, *name, *contents;
    } cases[] = {{"orders-merged-big5.xls", "W10-B5-01", "W10-B5-02", "陳大文", "書籤 紅 *2\r\n紀念品 *3"},
                 {"orders-merged-libreoffice.xlsx", "LO-2024-01", "LO-2024-02", "张三", "书签 红 *2\r\n纪念品 蓝 *3"},
                 {"orders-merged-excel97.xls", "LO-2024-01", "LO-2024-02", "张三", "书签 红 *2\r\n纪念品 蓝 *3"}};
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_part");
        const std::string path = work_.File(c.file).string();
        fs::copy_file(fixtures / c.file, path, fs::copy_options::overwrite_existing);
        EXPECT_EQ(Import(path), "已导入订单数量：2") << "orders, not lines";
        // The head row holds the order: its recipient, its total once, and each line's goods.
        const Rows rows = Orders("订单号, tid, 姓名, 手机, 付款总额, replace(内件信息, '  ', ' ')");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{c.first, c.first, c.name, "13912345678", "88.5", c.contents}));
        EXPECT_EQ(rows[1], (std::vector<std::string>{c.first, c.first, "已合并", "13912345678", "0.0", ""}));
        EXPECT_EQ(rows[2][0], c.second);
        program_.Dialogs().AnswerMessage(IDYES);
        EXPECT_EQ(Import(path), "已导入订单数量：0，已跳过2个已在订单列表中的订单");
        EXPECT_EQ(Orders("订单号, tid, 姓名, 手机, 付款总额, replace(内件信息, '  ', ' ')"), rows);
    }
}

// A 商品名称 header and a goods cell merged across two columns, before 数量
// (fixtures/make_merged_orders.py): the columns after the merged header are mapped, and each
// order's goods keep their quantity.
TEST_F(ImportAgain, AGoodsHeaderMergedAcrossTwoColumnsKeepsTheColumnsAfterIt) {
    const fs::path fixtures = fs::path(__FILE__).parent_path() / "fixtures";
    Start();
    for (const char* file : {"orders-merged-goods-header.xlsx", "orders-merged-goods-header.xls"}) {
        SCOPED_TRACE(file);
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_part");
        const std::string path = work_.File(file).string();
        fs::copy_file(fixtures / file, path, fs::copy_options::overwrite_existing);
        EXPECT_EQ(Import(path), "已导入订单数量：2");
        EXPECT_EQ(Orders("订单号, 品名, 数量, 付款总额, replace(内件信息, '  ', ' ')"),
                  (Rows{{"LO-2024-11", "纪念品", "3", "30.0", "纪念品 *3"},
                        {"LO-2024-12", "明信片", "1", "20.0", "明信片 *1"}}));
    }
}

// Sheets whose rows mean more than their cells (fixtures/make_merged_orders.py), as LibreOffice
// saves them in Excel 2007 and Excel 97: an order number merged down over a line of another
// recipient makes that line an order of its own, named in the closing text, while one over two
// lines that each name the same recipient makes one order; a goods name merged
// across the quantity with its quantity after a blank gives it to 数量; the totals under the
// orders, in their number's column, merged across the recipient's columns or in a CSV file, are
// no order.
TEST_F(ImportAgain, RowsAreReadByWhatTheirMergedCellsAndTotalsHold) {
    const fs::path fixtures = fs::path(__FILE__).parent_path() / "fixtures";
    Start();
    auto import = [&](const std::string& file) {
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_part");
        const std::string path = work_.File(file).string();
        fs::copy_file(fixtures / file, path, fs::copy_options::overwrite_existing);
        return Import(path);
    };
    for (const char* file : {"orders-other-recipient.xlsx", "orders-other-recipient.xls"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(import(file),
                  "已导入订单数量：3。第3行与上面的行合并了订单号单元格，但收件人不同，已作为另一个订单导入，"
                  "请核对它的订单号。");
        Rows orders = Orders("姓名, 手机, 品名, 订单号='LO-2024-21', 订单号='LO-2024-22'");
        std::sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
        EXPECT_EQ(orders, (Rows{{"王五", "13912345678", "书签", "1", "0"},
                                {"赵六", "13887654321", "明信片", "0", "0"},
                                {"孙七", "13700000001", "水杯", "0", "1"},
                                {"已合并", "13700000001", "雨伞", "0", "1"}}));
    }
    for (const char* file : {"orders-goods-quantity.xlsx", "orders-goods-quantity.xls"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(import(file), "已导入订单数量：3");
        EXPECT_EQ(Orders("订单号, 品名, 数量, replace(内件信息, '  ', ' ')"),
                  (Rows{{"LO-2024-41", "纪念品", "3", "纪念品 *3"},
                        {"LO-2024-42", "明信片", "1", "明信片 *"},
                        {"LO-2024-43", "书签", "2", "书签 *2"}}));
    }
    for (const char* file :
         {"orders-totals.xlsx", "orders-totals.xls", "orders-totals-merged.html", "orders-totals-python.csv"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(import(file), "已导入订单数量：5");
        EXPECT_EQ(Orders("count(*), count(distinct 姓名), sum(数量), sum(付款总额)"),
                  (Rows{{"5", "5", "15", "150.0"}}));
    }
}

// Goods lines without an order number, under their order's first line and as an order of their
// own (fixtures/make_orders_again.py), stored and merged into their orders. LibreOffice's .xlsx of
// the same sheet, its phones and quantities number cells, imported with 是: nothing is added. The
// platform's next export (openpyxl), with a third 酒杯 ×6 under T1001 and orders appended: only the
// lines the list lacks are added, each once.
TEST_F(ImportAgain, AGoodsLineWithoutANumberIsKnownByItsContentInAnyFile) {
    const fs::path fixtures = fs::path(__FILE__).parent_path() / "fixtures";
    Start();
    Form1->CheckBox47->SetChecked(true);
    auto file = [&](const char* name) {
        const std::string path = work_.File(name).string();
        fs::copy_file(fixtures / name, path, fs::copy_options::overwrite_existing);
        return path;
    };
    EXPECT_EQ(Import(file("goods-lines-again-python.csv")), "已导入订单数量：5");
    const char* const kLines = "订单号, tid, 姓名, 品名, 数量, gid";
    const Rows stored = Orders(kLines);
    const char* const kWineGlasses = "select count(*), sum(数量) from shou where 品名='酒杯' and tid='T1001'";
    EXPECT_EQ(Query(folder_.OrderDb(), kWineGlasses), (Rows{{"2", "12"}})) << "merged into T1001";

    // Orders as the list holds them: the goods lines are T1001's; 王五's order of no number is
    // asked about by name.
    program_.Dialogs().AnswerMessage(IDYES).AnswerMessage(IDYES);
    EXPECT_EQ(Import(file("goods-lines-again-libreoffice.xlsx")), "已导入订单数量：0，已跳过3个已在订单列表中的订单");
    EXPECT_EQ(Orders(kLines), stored);

    program_.Dialogs().AnswerMessage(IDYES).AnswerMessage(IDYES);
    EXPECT_EQ(Import(file("goods-lines-again-next.xlsx")), "已导入订单数量：4，已跳过3个已在订单列表中的订单");
    EXPECT_EQ(Query(folder_.OrderDb(), kWineGlasses), (Rows{{"3", "18"}})) << "the third 酒杯 ×6 only";
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select count(*), count(distinct tid) from shou where 品名 in ('红酒','酒杯','开瓶器','醒酒器')"),
              (Rows{{"9", "5"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select 品名, 数量 from shou where tid='T1003' order by orderno"),
              (Rows{{"红酒", "1"}, {"酒杯", "2"}}));
}

// A run that stops with orders in part (its waiting lines past their bound, a line refused), on
// the spread orders of fixtures/make_orders_again.py. Each order is completed, its lines once,
// from any file that holds its missing lines, and the closing text says so: a renamed copy,
// LibreOffice's .xlsx of the same sheet, and the next export with orders appended (openpyxl).
TEST_F(ImportAgain, YesCompletesAnOrderInPartFromAnyFileThatHoldsItsLines) {
    const fs::path fixtures = fs::path(__FILE__).parent_path() / "fixtures";
    Start();
    Form1->CheckBox47->SetChecked(false);
    const std::string first = work_.File("spread-orders-python.csv").string();
    fs::copy_file(fixtures / "spread-orders-python.csv", first, fs::copy_options::overwrite_existing);
    const struct {
        const char* fixture;
        const char* name;  // as the seller has it
        int orders;
    } cases[] = {
        {"spread-orders-python.csv", "订单 (副本).csv", 12},
        {"spread-orders-libreoffice.xlsx", "spread-orders-libreoffice.xlsx", 12},
        {"spread-orders-next.xlsx", "spread-orders-next.xlsx", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        qlktest::Execute(folder_.OrderDb(),
                         "delete from shou; delete from import_part; delete from import_content; "
                         "create trigger refuse before insert on shou when new.订单号='P7' and new.品名='袜子' "
                         "begin select raise(abort, 'refused'); end");
        Form21->WaitingBytes = 1;
        Open(first);
        program_.Dialogs().AnswerMessage();
        ConfirmAndTakeASlice();
        while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
        qlktest::Execute(folder_.OrderDb(), "drop trigger refuse");
        Form21->WaitingBytes = qlk::exchange::WholeOrders::kWaitingBytes;
        ASSERT_EQ(Query(folder_.OrderDb(), qlktest::kSpreadOrdersInPart),
                  (Rows{{"P7"}, {"P8"}, {"P9"}, {"P10"}, {"P11"}, {"P12"}}));

        const std::string path = work_.File(c.name).string();
        fs::copy_file(fixtures / c.fixture, path, fs::copy_options::overwrite_existing);
        program_.Dialogs().AnswerMessage(IDYES);
        EXPECT_EQ(Import(path), "已导入订单数量：" + std::to_string(6 + c.orders - 12) +
                                    "，已跳过6个已在订单列表中的订单，已为6个缺少商品行的订单补入8行");
        const std::string lines = std::to_string(qlktest::SpreadOrderLines(c.orders));
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*), count(distinct 订单号||品名) from shou"),
                  (Rows{{lines, lines}}));
        EXPECT_EQ(Query(folder_.OrderDb(), qlktest::kSpreadOrdersInPart), Rows{});
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_part"), (Rows{{"0"}}));
    }
}

// The statements the import's records take, met as the roads run them: a run that leaves orders in
// part, lines without an order number, the file again with 是 completing them, and a cut-off run
// taken out. Each that looks rows up (a where) finds them by an index, so a file whose orders'
// lines stand apart costs no scan of the records for each order.
TEST_F(ImportAgain, EveryLookupOfTheImportRecordsIsServedByAnIndex) {
    const fs::path fixtures = fs::path(__FILE__).parent_path() / "fixtures";
    Start();
    Form1->CheckBox47->SetChecked(false);
    auto file = [&](const char* name) {
        const std::string path = work_.File(name).string();
        fs::copy_file(fixtures / name, path, fs::copy_options::overwrite_existing);
        return path;
    };
    std::set<std::string> statements;
    {
        qlktest::StatementWatch watch([&](sqlite3*, std::string_view sql) {
            if (sql.find("import_") != std::string_view::npos) statements.emplace(sql);
        });
        qlktest::Execute(folder_.OrderDb(),
                         "create trigger refuse before insert on shou when new.订单号='P7' and new.品名='袜子' "
                         "begin select raise(abort, 'refused'); end");
        Form21->WaitingBytes = 1;
        Open(file("spread-orders-python.csv"));
        program_.Dialogs().AnswerMessage();
        ConfirmAndTakeASlice();
        while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
        qlktest::Execute(folder_.OrderDb(), "drop trigger refuse");
        Form21->WaitingBytes = qlk::exchange::WholeOrders::kWaitingBytes;
        ASSERT_FALSE(Query(folder_.OrderDb(), qlktest::kSpreadOrdersInPart).empty());
        Import(file("goods-lines-again-python.csv"));
        program_.Dialogs().AnswerMessage(IDYES);
        Import(file("spread-orders-libreoffice.xlsx"));
        program_.Dialogs().AnswerMessage(IDYES).AnswerMessage(IDYES);
        Import(file("goods-lines-again-libreoffice.xlsx"));

        TADOConnection orders;
        orders.SetConnectionString(folder_.OrderDb().string());
        orders.Open();
        {
            qlk::exchange::ImportJournal cutOff(orders, "/data/cut.csv", qlk::exchange::ImportAgain::AsksToSkipStored);
            orders.BeginTrans();
            orders.Execute("insert into shou(订单号,tid) values('X','X')");
            cutOff.Added(orders.LastInsertRowId());
            cutOff.StoredInPart("X", kLineA);
            cutOff.Commit(false);
        }
        EXPECT_EQ(qlk::exchange::UndoCutOffImports(orders, qlk::exchange::RunsToUndo::Every).size(), 1u);
    }
    for (const std::string_view table : {"import_journal", "import_part", "import_content"})
        EXPECT_TRUE(std::any_of(statements.begin(), statements.end(),
                                [&](const std::string& sql) { return sql.find(table) != std::string::npos; }))
            << "the runs took no statement of " << table;
    for (const std::string& sql : statements) {
        if (UpperCase(sql).find(" WHERE ") == std::string::npos) continue;
        const std::vector<std::string> plan = qlktest::QueryPlan(folder_.OrderDb(), sql);
        const auto scan = std::find_if(plan.begin(), plan.end(), [](const std::string& step) {
            return step.starts_with("SCAN ") && step != "SCAN CONSTANT ROW" && step != "SCAN sqlite_master";
        });
        EXPECT_TRUE(scan == plan.end()) << sql << "\n" << (scan == plan.end() ? "" : *scan);
    }
}

// Orders without an order number, stored, then the same orders as another writer saves them again:
// digits in full width, phones after +86, quantities as 1.0 or １. 是 skips every one of them; a
// file of new lines stores them.
TEST_F(ImportAgain, ACopySavedAgainWithItsNumbersWrittenOtherwiseIsKnownAgain) {
    Start();
    Form1->CheckBox47->SetChecked(false);
    const std::string head = "收件人,联系电话,收货地址,商品名称,数量\r\n";
    EXPECT_EQ(Import(Write("orders.csv", head + "张三,13800000001,浙江省杭州市西湖区文三路1号,毛巾,2\r\n"
                                                "李四,13800000002,浙江省杭州市西湖区文三路2号,浴巾,1\r\n"
                                                "王五,0571-88886666,浙江省杭州市西湖区文三路3号,浴巾,1\r\n")),
              "已导入订单数量：3");
    const Rows stored = Orders("姓名, 手机, 品名, 数量");
    const struct {
        const char* writer;
        std::string lines;
    } copies[] = {
        {"full-width digits",
         "张三,１３８０００００００１,浙江省杭州市西湖区文三路１号,毛巾,２\r\n"
         "李四,１３８００００ ０００２,浙江省杭州市西湖区文三路２号,浴巾,１\r\n"
         "王五,０５７１－８８８８６６６６,浙江省杭州市西湖区文三路３号,浴巾,１\r\n"},
        {"+86 and 1.0",
         "张三,+86 138 0000 0001,浙江省杭州市西湖区文三路1号,毛巾,2.0\r\n"
         "李四,+8613800000002,浙江省杭州市西湖区文三路2号 ,浴巾,1.0\r\n"
         "王五,0571 8888 6666,浙江省杭州市西湖区文三路3号,浴巾,1.00\r\n"},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.writer);
        program_.Dialogs().AnswerMessage(IDYES);
        EXPECT_EQ(Import(Write("copy.csv", head + copy.lines)), "已导入订单数量：0，已跳过3个已在订单列表中的订单");
        EXPECT_EQ(Orders("姓名, 手机, 品名, 数量"), stored);
    }
}

// A file imported by an earlier layout, which kept the keys of the lines without an order number
// by the file's rows (import_line), imported again with 是: its lines are known, nothing is
// added, and their keys go on by their content, so a re-saved copy is known too.
TEST_F(ImportAgain, TheKeysAnEarlierLayoutKeptOfAFilesRowsAreCarriedOver) {
    Start();
    Form1->CheckBox47->SetChecked(false);
    const std::string head = "收件人,联系电话,收货地址,商品名称,数量\r\n";
    const std::string path = Write("orders.csv", head +
                                                     "张三,13800000001,浙江省杭州市西湖区文三路1号,毛巾,2\r\n"
                                                     "李四,13800000002,浙江省杭州市西湖区文三路2号,浴巾,1\r\n"
                                                     "李四,13800000002,浙江省杭州市西湖区文三路2号,浴巾,1\r\n");
    EXPECT_EQ(Import(path), "已导入订单数量：3");
    const Rows stored = Orders("订单号, 姓名, 品名, 数量");
    // As the earlier layout kept them: by the file and its rows, the header the first.
    qlktest::Execute(folder_.OrderDb(),
                     "delete from import_content; create table import_line (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "file TEXT, line INTEGER, 订单号 TEXT); create unique index index_import_line_file on "
                     "import_line (file, line)");
    int row = 1;
    for (const auto& order : Query(folder_.OrderDb(), "select 订单号 from shou order by id"))
        qlktest::Execute(folder_.OrderDb(), "insert into import_line (file,line,订单号) values ('" + Identity(path) +
                                                "'," + std::to_string(++row) + ",'" + order[0] + "')");

    program_.Dialogs().AnswerMessage(IDYES);
    EXPECT_EQ(Import(path), "已导入订单数量：0，已跳过3个已在订单列表中的订单");
    EXPECT_EQ(Orders("订单号, 姓名, 品名, 数量"), stored);
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_content"), (Rows{{"3"}}));
    program_.Dialogs().AnswerMessage(IDYES);
    EXPECT_EQ(Import(Write("copy.csv", head + "张三,+86 13800000001,浙江省杭州市西湖区文三路1号,毛巾,2.0\r\n"
                                              "李四,13800000002,浙江省杭州市西湖区文三路2号,浴巾,1.0\r\n"
                                              "李四,13800000002,浙江省杭州市西湖区文三路2号,浴巾,1.0\r\n")),
              "已导入订单数量：0，已跳过3个已在订单列表中的订单");
    EXPECT_EQ(Orders("订单号, 姓名, 品名, 数量"), stored);
}

// A corrected file with an order whose quantity changed (浴巾 1→3), the other orders as they were
// and a new one. The orders as stored are skipped; the changed one is named with how it differs,
// and only 是 lets the file's version take the stored one's place, never merged into it; 否
// keeps the stored one and doubles nothing; 取消 stores nothing.
TEST_F(ImportAgain, AChangedOrderIsNamedWithHowAndReplacedOnlyWithYes) {
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    const std::string head = "订单号,收件人,联系电话,收货地址,商品名称,数量\r\n";
    const std::string first = head +
                              "A1,张三,13800000001,浙江省杭州市西湖区文三路1号,毛巾,2\r\n"
                              "A1,,,,浴巾,1\r\n"
                              "A2,李四,13800000002,浙江省杭州市西湖区文三路2号,拖鞋,1\r\n"
                              "A3,王五,13800000003,浙江省杭州市西湖区文三路3号,牙刷,3\r\n";
    const std::string corrected = head +
                                  "A1,张三,13800000001,浙江省杭州市西湖区文三路1号,毛巾,2\r\n"
                                  "A1,,,,浴巾,3\r\n"
                                  "A2,李四,13800000002,浙江省杭州市西湖区文三路2号,拖鞋,1\r\n"
                                  "A3,王五,13800000003,浙江省杭州市西湖区文三路3号,牙刷,3\r\n"
                                  "A4,赵六,13800000004,浙江省杭州市西湖区文三路4号,毛巾,1\r\n";
    const std::string held = "文件中有2个订单号已在订单列表中（“A2”、“A3”），是否跳过这些订单？";
    const std::string changed =
        "文件中有1个订单与订单列表中的不同（“A1”：浴巾数量由1改为3），是否用文件中的订单替换订单列表中的这些订单？"
        "\n\n选“是”替换；选“否”保留订单列表中的订单，不导入文件中的这些订单。";
    const struct {
        int answer;
        const char* closing;  // nullptr: nothing was stored
        Rows lines;
    } cases[] = {
        {IDYES,
         "已导入订单数量：2，已跳过2个已在订单列表中的订单，已用文件中的订单替换1个订单列表中的订单",
         {{"A1", "毛巾", "2"}, {"A1", "浴巾", "3"}, {"A2", "拖鞋", "1"}, {"A3", "牙刷", "3"}, {"A4", "毛巾", "1"}}},
        {IDNO,
         "已导入订单数量：1，已跳过3个已在订单列表中的订单",
         {{"A1", "毛巾", "2"}, {"A1", "浴巾", "1"}, {"A2", "拖鞋", "1"}, {"A3", "牙刷", "3"}, {"A4", "毛巾", "1"}}},
        {IDCANCEL, nullptr, {{"A1", "毛巾", "2"}, {"A1", "浴巾", "1"}, {"A2", "拖鞋", "1"}, {"A3", "牙刷", "3"}}},
    };
    const char* const kLines = "select 订单号, 品名, 数量 from shou order by 订单号, id";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_content");
        EXPECT_EQ(Import(Write("orders.csv", first)), "已导入订单数量：3");
        program_.Dialogs().AnswerMessage(IDYES).AnswerMessage(c.answer);
        const std::size_t shown = program_.Dialogs().Messages().size();
        Open(Write("orders-corrected.csv", corrected));
        Form21->SpeedButton3->Click();
        ASSERT_EQ(program_.Dialogs().Messages().size(), shown + 2);
        EXPECT_EQ(program_.Dialogs().Messages()[shown].text, held);
        EXPECT_EQ(program_.Dialogs().Messages()[shown + 1].text, changed);
        EXPECT_EQ(program_.Dialogs().Messages()[shown + 1].flags,
                  static_cast<unsigned>(MB_YESNOCANCEL | MB_DEFBUTTON2));
        if (c.closing) {
            ASSERT_TRUE(Form21->Timer2->Enabled());
            Form21->Timer2Timer(Form21->Timer2);
            EXPECT_EQ(Finish(), c.closing);
        } else {
            EXPECT_FALSE(Form21->Timer2->Enabled());
            Form21->SpeedButton6->Click();
        }
        EXPECT_EQ(Query(folder_.OrderDb(), kLines), c.lines);
    }
    // The corrected file again, after 是: every order as it is stored.
    qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_content");
    Import(Write("orders.csv", first));
    program_.Dialogs().AnswerMessage(IDYES).AnswerMessage(IDYES);
    Import(Write("orders-corrected.csv", corrected));
    program_.Dialogs().AnswerMessage(IDNO);
    EXPECT_EQ(Import(Write("orders-corrected.csv", corrected)), "已导入订单数量：0，已跳过4个已在订单列表中的订单");
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(),
              "文件中有4个订单号已在订单列表中（“A1”、“A2”、“A3”、“A4”），是否跳过这些订单？");
}

// A returning buyer: orders without an order number stored, then another file holding the same
// buyer's order of the same goods and a new one. The question names each by its line, recipient
// and goods: 是 takes them for a re-saved copy and skips them, 否 stores them as new orders.
TEST_F(ImportAgain, ANumberlessOrderFromAnotherFileIsAskedByRecipientAndGoods) {
    Start();
    Form1->CheckBox47->SetChecked(false);
    const std::string head = "收件人,联系电话,收货地址,商品名称,数量\r\n";
    const std::string week1 = head +
                              "张三,13800000001,浙江省杭州市西湖区文三路1号,毛巾,2\r\n"
                              "李四,13800000002,浙江省杭州市西湖区文三路2号,浴巾,1\r\n";
    const std::string week2 = head +
                              "钱七,13800000007,浙江省杭州市西湖区文三路7号,拖鞋,1\r\n"
                              "张三,13800000001,浙江省杭州市西湖区文三路1号,毛巾,2\r\n";
    const std::string question =
        "文件中有1个没有订单号的订单与订单列表中已有的订单相同（第3行 张三 毛巾×2），是否跳过这些订单？\n\n"
        "同一个文件另存后再导入，请选“是”；如果是买家再次购买的新订单，请选“否”，按新订单导入。";
    const struct {
        int answer;
        const char* closing;
        const char* threeRows;  // 张三's rows after the second file
    } cases[] = {
        {IDYES, "已导入订单数量：1，已跳过1个已在订单列表中的订单", "1"},
        {IDNO, "已导入订单数量：2", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_content");
        EXPECT_EQ(Import(Write("week1.csv", week1)), "已导入订单数量：2");
        // The first file again is its own: asked as ever, never stored twice.
        program_.Dialogs().AnswerMessage(IDNO);
        EXPECT_EQ(Import(Write("week1.csv", week1)), "已导入订单数量：0，已跳过2个已在订单列表中的订单");
        EXPECT_EQ(program_.Dialogs().MessageTexts().back(),
                  "文件中有2个订单已在订单列表中（第2、3行），是否跳过这些订单？");
        program_.Dialogs().AnswerMessage(c.answer);
        EXPECT_EQ(Import(Write("week2.csv", week2)), c.closing);
        EXPECT_EQ(program_.Dialogs().MessageTexts().back(), question);
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*), count(distinct 订单号) from shou where 姓名='张三'"),
                  (Rows{{c.threeRows, c.threeRows}}));
    }
}

}  // namespace
