// The spreadsheet import as the user drives it: a CSV file or a workbook through the import
// dialog, the proposed mapping in the mapping window, saved mappings, and 确定 importing the rows
// slice by slice into the order file, with the row rules, a failure part-way and refused files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QObject>
#include <QTimer>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "contents/MergeThread.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/Unit3.h"
#include "exchange/ImportSteps.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "platform/text/Gbk.h"
#include "support/Encoded.h"
#include "support/SqliteProbe.h"
#include "support/StalledProgram.h"
#include "support/StartedProgram.h"
#include "support/XlsxParts.h"
#include "platform/sheet/XlsFile.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;
using qlktest::StartedProgram;

class SpreadsheetImport : public ::testing::Test {
protected:
    void Start() { program_.Start(); }

    std::string Write(const std::string& name, const std::string& utf8) {
        const std::string path = folder_.File(name).string();
        std::ofstream(path, std::ios::binary) << qlk::gbk::FromUtf8(utf8);
        return path;
    }
    // A file an .xls reader program is started for.
    std::string WriteXls(const std::string& name) {
        const std::string path = folder_.File(name).string();
        std::ofstream(path, std::ios::binary)
            << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(600, '\0');
        return path;
    }
    // 导入 under 京东订单, which takes every file down the spreadsheet road, and the reading of
    // the file to its end.
    void Open(const std::string& path) {
        StartOpening(path);
        if (Form18->SheetReadThread) Form18->SheetReadThread->WaitFor();
    }
    void StartOpening(const std::string& path) {
        Form18->Show();
        Form18->RadioButton4->SetChecked(true);
        Form18->Edit2->SetText(path);
        Form18->SpeedButton6->Click();
    }
    // 导入 under the default kind 普通订单 of a file that takes the spreadsheet road, and its reading.
    void OpenAsNormalOrders(const std::string& path) {
        Form18->Show();
        Form18->RadioButton2->SetChecked(true);  // 普通订单
        Form18->Edit2->SetText(path);
        Form18->SpeedButton6->Click();
        ASSERT_NE(Form18->SheetReadThread, nullptr) << "the file takes the spreadsheet road";
        Form18->SheetReadThread->WaitFor();
    }
    // 确定, the wait and every slice of rows, then the merge run the import starts.
    void Confirm() {
        Form21->SpeedButton3->Click();
        ASSERT_TRUE(Form21->Timer2->Enabled());
        Form21->Timer2Timer(Form21->Timer2);
        while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    }
    Rows Orders(const std::string& columns) const {
        return Query(folder_.OrderDb(), "select " + columns + " from shou order by id");
    }

    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

const char* const kOrders =
    "订单号,收件人,联系电话,收货地址,商品名称,数量,代收金额,快递公司,快递单号,备注\r\n"
    "A1,张三,13800000001 0571-88886666,广东省深圳市南山区科技园路1号,T恤,2,25,中通快递,No:12'3,\"加急,今天\"\r\n"
    "A1,,,,裤子,,,,,\r\n"
    ",李四,13900000002，13900000003,北京朝阳区建国路88号,\"帽子,\"\"大号\"\"\",1,0,,,\"第一行\r\n第二行\"\r\n"
    "B4,王五,'0571-1234,上海市浦东新区世纪大道1号,书,,,,'No:1,\r\n"
    "C5,赵六,13700000005,江苏省南京市鼓楼区中山路1号,笔,1,,,,\r\n"
    "C6,钱七,13700000006,江苏省南京市鼓楼区中山路2号,墨,1,,,,\r\n"
    ",孙八,13700000007,江苏省南京市鼓楼区中山路3号,纸,1,,,,\r\n"
    ",,,,,,,,,\r\n"
    "D9,不该导入,13700000009,江苏省南京市鼓楼区中山路9号,砚,1,,,,\r\n";

TEST_F(SpreadsheetImport, CsvRowsThroughTheProposedMapping) {
    Start();
    Form1->TimeAscending = 0;
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    Open(Write("orders.csv", kOrders));
    ASSERT_TRUE(Form21->Visible());
    EXPECT_EQ(Form21->ListBox2->Items()->ToVector(),
              (std::vector<std::string>{"订单号", "姓名", "电话", "地址", "品名", "数量", "代收金额", "快递",
                                        "快递单号", "卖家备注"}));
    EXPECT_EQ(Form21->ListBox1->Items()->Strings(1), "收件人 => 收件人");
    Confirm();

    const Rows rows = Orders(
        "订单号,tid,姓名,name,电话,手机,固话,省,城市,区,详细地址,地址,品名,数量,总数量,付款总额,代收金额,"
        "cod,type,快递,快递单号,卖家备注,channel,statu,gid,orderno");
    ASSERT_EQ(rows.size(), 7u) << "the empty row ends the import";
    const std::vector<std::string> first = {"A1",
                                            "A1",
                                            "张三",
                                            "张三",
                                            "13800000001 0571-88886666",
                                            "13800000001",
                                            "0571-88886666",
                                            "广东省",
                                            "深圳市",
                                            "南山区",
                                            "科技园路1号",
                                            "广东省深圳市南山区科技园路1号",
                                            "T恤",
                                            "2",
                                            "2",
                                            "25.0",
                                            "25.0",
                                            "1",
                                            "cod",
                                            "中通",
                                            "123",
                                            "加急,今天",
                                            "OTHERS",
                                            "等待发货",
                                            "0",
                                            "1"};
    EXPECT_EQ(rows[0], first);
    // A continuation row carries recipient, phones and address; its order number keeps it one order.
    EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 14),
              (std::vector<std::string>{"A1", "A1", "张三", "张三", "13800000001 0571-88886666", "13800000001",
                                        "0571-88886666", "广东省", "深圳市", "南山区", "科技园路1号",
                                        "广东省深圳市南山区科技园路1号", "裤子", "1"}));
    // Two mobiles split by a full-width comma keep the first; quotes, commas and line breaks of
    // quoted cells stay; a row without its own number gets a key of its row.
    EXPECT_EQ(rows[2][0].size(), 15u);
    EXPECT_EQ(rows[2][0].substr(10, 3), "003");
    EXPECT_EQ(rows[2][1], rows[2][0]);
    EXPECT_EQ((std::vector<std::string>{rows[2][4], rows[2][5], rows[2][6]}),
              (std::vector<std::string>{"13900000002", "13900000002", ""}));
    EXPECT_EQ(rows[2][11], "北京市朝阳区建国路88号");
    EXPECT_EQ(rows[2][12], "帽子,\"大号\"");
    EXPECT_EQ(rows[2][17], "0") << "no cash on delivery for 0";
    EXPECT_EQ(rows[2][21], "第一行\r\n第二行");
    // A landline written with an apostrophe; 数量 empty becomes 1; 'No:1 becomes 1.
    EXPECT_EQ((std::vector<std::string>{rows[3][4], rows[3][5], rows[3][6], rows[3][9], rows[3][13], rows[3][20]}),
              (std::vector<std::string>{"0571-1234", "", "0571-1234", "浦东新区", "1", "1"}));
    EXPECT_EQ(rows[6][0].substr(10, 3), "007");
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where ordercount=1"), (Rows{{"7"}}))
        << "the order list shows only rows with a line count";

    EXPECT_EQ(Form1->TimeAscending, 1);
    EXPECT_EQ(Form1->List.OrderBy.Text(), " order by pay_time,tid,orderno");
    EXPECT_FALSE(Form18->ImportRunning());
    EXPECT_EQ(Form1->OrdersChanged, 0) << "the merge run took the change";
    // The merge run done, the progress window keeps the count until its OK: orders, A1's two lines
    // once; the empty row that ended the file is not counted.
    EXPECT_TRUE(Form14->Visible());
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：6");
    ASSERT_TRUE(Form14->Button1->Visible());
    Form14->Button1->Click();
    EXPECT_FALSE(Form14->Visible());
}

// The mapping window may stand open while another job begins: 确定 meanwhile is refused naming the
// merge that runs, and imports nothing; a later 确定 imports in the import's turn.
// 确定 looks every line of the file up in the order file beside the window: while another program
// holds the file (a long look-up at a few hundred thousand lines) the window goes on answering, and
// the import then starts and stores every order.
TEST_F(SpreadsheetImport, TheWindowAnswersWhileConfirmLooksTheFilesLinesUp) {
    Start();
    Form1->CheckBox47->SetChecked(false);
    Open(Write("orders.csv", kOrders));
    ASSERT_TRUE(Form21->Visible());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(folder_.OrderDb().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    bool answered = false;
    {
        QObject during;
        QTimer::singleShot(600, &during, [&] {
            answered = true;
            sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
        });
        Form21->SpeedButton3->Click();
    }
    if (!answered) sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(answered) << "the window answered while the file was held";
    ASSERT_TRUE(Form21->Timer2->Enabled());
    Form21->Timer2Timer(Form21->Timer2);
    while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_EQ(Orders("订单号").size(), 7u);
}

TEST_F(SpreadsheetImport, ConfirmWhileAMergeRunsIsRefusedAndImportsNothing) {
    Start();
    Form1->CheckBox47->SetChecked(false);
    Open(Write("orders.csv", kOrders));
    ASSERT_TRUE(Form21->Visible());
    // The run waits for the window's thread, which the test holds.
    Form1->OrdersChanged = 1;
    Form1->StartMergeRun();
    program_.Dialogs().AnswerMessage();
    Form21->SpeedButton3->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              (std::vector<std::string>{"正在合并订单，请等这次合并完成后再导入订单！"}));
    EXPECT_FALSE(Form21->Timer2->Enabled());
    EXPECT_TRUE(Form21->Visible());
    Form1->MergeThread->WaitFor();
    EXPECT_EQ(Orders("count(*)"), (Rows{{"0"}}));

    Form21->SpeedButton3->Click();
    ASSERT_TRUE(Form21->Timer2->Enabled());
    EXPECT_EQ(Form1->RunSession().Writers.Blocker(qlk::core::OrderJob::PrintBatch), qlk::core::OrderJob::Import);
    Form21->Timer2Timer(Form21->Timer2);
    while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_EQ(Orders("count(*)"), (Rows{{"7"}}));
}
TEST_F(SpreadsheetImport, AByteOrderMarkBeforeGbkLeavesTheTextGbk) {
    Start();
    const std::string path = folder_.File("orders.csv").string();
    std::ofstream(path, std::ios::binary)
        << "\xEF\xBB\xBF" << qlk::gbk::FromUtf8("订单号,收件人,地址\r\nA1,张三,北京市\r\n");
    Open(path);
    ASSERT_TRUE(Form21->Visible());
    EXPECT_EQ(Form21->ListBox1->Items()->Strings(1), "收件人 => 收件人");
    Confirm();
    EXPECT_EQ(Orders("订单号,姓名"), (Rows{{"A1", "张三"}}));
}

// A CSV file in UTF-8 whose first 100 bytes are plain ASCII, a spreadsheet program's "Unicode
// text" (UTF-16, tab-separated) under another name, and a NUL in a cell: every order as written,
// the NUL left out and its line named at the end.
TEST_F(SpreadsheetImport, TextFilesAreReadInTheirEncodingAndANulIsNamed) {
    Start();
    const std::string english = "order_no,buyer_nick,payment_status,payment_time,shipping_service,";
    const struct {
        const char* name;
        std::string bytes;
        std::string closing;
    } cases[] = {
        {"english.csv",
         english + "订单号,收件人,收货地址\r\n1,tom,paid,2024-01-01,std,A1,张三,北京市朝阳区建国路1号\r\n",
         "已导入订单数量：1"},
        {"unicode.txt",
         "\xFF\xFE" + qlktest::Encoded("订单号\t收件人\t收货地址\r\nA1\t张三\t北京市朝阳区建国路1号\r\n", "UTF-16LE"),
         "已导入订单数量：1"},
        {"nul.csv",
         qlk::gbk::FromUtf8("订单号,收件人,收货地址\r\nA1,张") + '\0' +
             qlk::gbk::FromUtf8("三,北京市朝阳区建国路1号\r\n"),
         "已导入订单数量：1。文件第2行有空字符（NUL）或无法识别的字节，已略去或以“\uFFFD”代替，共涉及1行，请核对这些行的订单。"},
        // A UTF-8 file, its order pasted in GBK.
        {"pasted-gbk.csv",
         "订单号,收件人,收货地址,买家留言,卖家备注\r\n" + qlk::gbk::FromUtf8("A1,张三,北京市朝阳区建国路1号,,\r\n"),
         "已导入订单数量：1。文件按UTF-8编码读出，但第2行有GBK编码的文字（多为从别处粘贴），已按GBK读出，共涉及1行，请核对。"},
        // A GBK file, its order's remark pasted in UTF-8.
        {"pasted.csv",
         qlk::gbk::FromUtf8("订单号,收件人,收货地址,备注\r\nA1,张三,北京市朝阳区建国路1号,") + "送货前请电话联系\r\n",
         "已导入订单数量：1。文件按GBK编码读出，但第2行有UTF-8编码的文字（多为从别处粘贴），已按UTF-8读出，共涉及1行，请核对。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        const std::string path = folder_.File(c.name).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        Open(path);
        ASSERT_TRUE(Form21->Visible());
        Confirm();
        EXPECT_EQ(Orders("订单号,姓名,城市"), (Rows{{"A1", "张三", "北京市"}}));
        EXPECT_EQ(Form14->Label1->Caption(), c.closing);
        Form14->Button1->Click();
    }
}

// A recipient's header in Japanese characters (収件人, as a Shift-JIS file has it) is the
// recipient's column as 收件人 is; a file whose recipient column is not found is asked about at
// 确定, 否 storing nothing.
TEST_F(SpreadsheetImport, AFileWithoutARecipientColumnIsAskedAboutBeforeStoring) {
    Start();
    const std::string path = folder_.File("japanese.csv").string();
    std::ofstream(path, std::ios::binary) << qlktest::Encoded(
        "注文番号,収件人,電話,住所\r\nA1,佐藤太郎,09012345678,東京都新宿区西新宿2丁目8番1号\r\n"
        "A2,鈴木花子,09012345679,大阪府大阪市北区梅田3丁目1番\r\nA3,高橋健太,09012345670,北海道札幌市中央区1丁目\r\n",
        "CP932");
    Open(path);
    ASSERT_TRUE(Form21->Visible());
    EXPECT_EQ(Form21->ListBox1->Items()->Strings(1), "収件人 => 收件人");
    const std::size_t shown = program_.Dialogs().Messages().size();
    Confirm();
    EXPECT_EQ(program_.Dialogs().Messages().size(), shown);
    EXPECT_EQ(Orders("姓名"), (Rows{{"佐藤太郎"}, {"鈴木花子"}, {"高橋健太"}}));
    Form14->Button1->Click();

    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    Open(Write("customers.csv", "订单号,客户,电话,地址\r\nA1,张三,13800000001,北京市朝阳区建国路1号\r\n"));
    ASSERT_TRUE(Form21->Visible());
    program_.Dialogs().AnswerMessage(IDNO);
    Form21->SpeedButton3->Click();
    ASSERT_EQ(program_.Dialogs().Messages().size(), shown + 1);
    EXPECT_EQ(program_.Dialogs().Messages().back().text, qlk::exchange::NoRecipientColumnQuestion());
    EXPECT_EQ(program_.Dialogs().Messages().back().flags, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_FALSE(Form21->Timer2->Enabled());
    EXPECT_EQ(Orders("count(*)"), (Rows{{"0"}}));
    program_.Dialogs().AnswerMessage(IDYES);
    Confirm();
    EXPECT_EQ(Orders("订单号,城市"), (Rows{{"A1", "北京市"}}));
}

// Files of other programs' writers under the default kind 普通订单 (fixtures of
// tests/exchange/fixtures/make_text_fixtures.py and tests/platform/sheet/fixtures/
// make_legacy_pages.py): a spreadsheet program's "Unicode text" takes this road, not the fixed
// layouts', and stores every order; a UTF-8 CSV file cut inside its last character stays UTF-8;
// a Hong Kong system's page with traditional headers has them recognised, phone and amount
// stored.
TEST_F(SpreadsheetImport, OtherProgramsFilesUnderTheNormalKindStoreEveryOrder) {
    Start();
    const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
    const struct {
        const char* fixture;
        const char* name;
        std::string columns;
        Rows orders;
        std::string closing;
    } cases[] = {
        {"exchange/fixtures/unicode-text-libreoffice.txt", "orders.txt", "订单号,姓名,手机,城市,品名,数量,付款总额",
         Rows{{"T1001", "赵六", "13600136000", "深圳市", "连衣裙", "1", "129.0"},
              {"T1002", "钱七", "13500135000", "南京市", "围巾", "2", "59.8"},
              {"T1003", "孙八", "13400134000", "成都市", "保温杯", "1", "39.9"}},
         "已导入订单数量：3"},
        {"platform/sheet/fixtures/big5-hongkong.html", "orders.xls", "订单号,姓名,电话,手机,付款总额,卖家备注",
         Rows{{"HK1001", "陳大文", "91234567 23456789", "91234567", "88.5", "啱啱到咗，唔該"},
              {"HK1002", "李小龍", "61239876 28881234", "61239876", "120.0", "冇問題"}},
         "已导入订单数量：2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        const std::string path = folder_.File(c.name).string();
        std::filesystem::remove(path);
        std::filesystem::copy_file(tests / c.fixture, path);
        OpenAsNormalOrders(path);
        ASSERT_TRUE(Form21->Visible());
        Confirm();
        EXPECT_EQ(Orders(c.columns), c.orders);
        EXPECT_EQ(Form14->Label1->Caption(), c.closing);
        Form14->Button1->Click();
    }
    // The CSV road: a UTF-8 file cut inside its last character.
    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    const std::string cut = folder_.File("cut.csv").string();
    std::filesystem::copy_file(tests / "exchange/fixtures/cut-last-character-libreoffice.txt", cut);
    Open(cut);
    ASSERT_TRUE(Form21->Visible());
    Confirm();
    const Rows rows = Orders("姓名,城市,卖家备注");
    ASSERT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows.front(), (std::vector<std::string>{"买家1", "杭州市", "第1单"}));
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"买家200", "杭州市", "第200\uFFFD\uFFFD"}));
    EXPECT_EQ(
        Form14->Label1->Caption(),
        "已导入订单数量：200。文件第201行有空字符（NUL）或无法识别的字节，已略去或以“\uFFFD”代替，共涉及1行（订单：买家200），"
        "请核对这些行的订单。");
    Form14->Button1->Click();
}

TEST_F(SpreadsheetImport, WorkbookRowsUnderATitleRow) {
    qlktest::XlsxWorkbook book;
    book.sharedStrings = {"<t>店铺订单</t>", "<t>订单号</t>",   "<t>收货人</t>",
                          "<t>手机</t>",     "<t>详细地址</t>", "<t>宝贝标题</t>",
                          "<t>数量</t>",     "<t>实付款</t>",   "<t>1234567890123456789</t>"};
    auto text = [](const char* cell, int index) {
        return std::string("<c r=\"") + cell + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
    };
    book.sheets = {
        "<row r=\"1\">" + text("A1", 0) + "</row><row r=\"2\">" + text("A2", 1) + text("B2", 2) + text("C2", 3) +
        text("D2", 4) + text("E2", 5) + text("F2", 6) + text("G2", 7) + "</row><row r=\"3\">" + text("A3", 8) +
        "<c r=\"B3\" t=\"inlineStr\"><is><t>张三</t></is></c><c r=\"C3\"><v>13800000001</v></c>"
        "<c r=\"D3\" t=\"inlineStr\"><is><t>浙江省杭州市西湖区文三路1号</t></is></c>"
        "<c r=\"E3\" t=\"inlineStr\"><is><t>连衣裙</t></is></c><c r=\"F3\"><v>2</v></c>"
        "<c r=\"G3\"><v>39.9</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><v>123456789012345</v></c><c r=\"E4\" t=\"inlineStr\"><is><t>围巾</t></is></c></row>"};
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    const std::string path = folder_.File("orders.xlsx").string();
    book.Write(path);
    Open(path);
    ASSERT_TRUE(Form21->Visible());
    EXPECT_EQ(Form21->SheetRow, 2);
    EXPECT_EQ(Form21->ColumnCount, 7);
    Confirm();
    EXPECT_EQ(Orders("订单号,姓名,手机,省,区,品名,数量,付款总额,channel"),
              (Rows{{"1234567890123456789", "张三", "13800000001", "浙江省", "西湖区", "连衣裙", "2", "39.9", "OTHERS"},
                    {"123456789012345", "张三", "13800000001", "浙江省", "西湖区", "围巾", "1", "", "OTHERS"}}));
    EXPECT_EQ(Form21->ExcelSheet, nullptr) << "the workbook is let go at the end";
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：2");
    Form14->Button1->Click();
}

// An order sheet whose 实付款 is =数量*单价 and one of whose titles is a formula, saved by
// LibreOffice as .xls, as .xlsx and as an XML spreadsheet under an .xls name
// (tests/platform/sheet/fixtures/make_office_workbooks.py, make_xml_spreadsheets.py): every order
// is stored with the formulas' results.
TEST_F(SpreadsheetImport, FormulaResultsOfWorkbooksOfEveryKindAreStored) {
    const std::filesystem::path fixtures =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "platform" / "sheet" / "fixtures";
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    for (const char* file : {"orders-formulas.xls", "orders-formulas.xlsx", "orders-formulas-2003.xls"}) {
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        const std::string path = folder_.File(file).string();
        std::filesystem::copy_file(fixtures / file, path);
        Open(path);
        ASSERT_TRUE(Form21->Visible()) << file;
        Confirm();
        EXPECT_EQ(Orders("订单号,姓名,手机,品名,数量,付款总额"),
                  (Rows{{"1234567890123456789", "张三", "13800000001", "连衣裙", "2", "39.8"},
                        {"1234567890123456790", "李四", "13900000002", "帽子-黑色", "3", "37.5"},
                        {"1234567890123456791", "王五", "13700000003", "围巾", "1", "100.0"}}))
            << file;
        EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：3") << file;
        Form14->Button1->Click();
    }
}

// A workbook written by a program that calculates nothing (openpyxl, fixtures of
// tests/platform/sheet) holds formulas without results: when a mapped column holds any, 确定
// says how many and where the first is, and imports nothing unless the user goes on; columns
// not imported do not count.
TEST_F(SpreadsheetImport, FormulasWithoutResultAreNamedBeforeTheImport) {
    const std::filesystem::path fixture = std::filesystem::path(__FILE__).parent_path().parent_path() / "platform" /
                                          "sheet" / "fixtures" / "orders-uncalculated.xlsx";
    const std::string path = folder_.File("orders-uncalculated.xlsx").string();
    std::filesystem::copy_file(fixture, path);
    const std::string question = "\n\n是否仍要导入？";
    const struct {
        const char* name;
        std::vector<int> unmapped;  // columns whose field is cleared, 0-based
        int answer;                 // 0: no question
        std::string message;
        bool imported;
    } cases[] = {
        {"as proposed, declined",
         {},
         IDNO,
         "表格中有3个公式单元格没有计算结果（如付款总额列第2行），请用表格软件打开并保存后再导入。",
         false},
        {"付款总额 not imported",
         {5},
         IDNO,
         "表格中有1个公式单元格没有计算结果（如运费列第3行），请用表格软件打开并保存后再导入。",
         false},
        {"no formula imported", {5, 6}, 0, "", true},
        {"as proposed, gone on with",
         {},
         IDYES,
         "表格中有3个公式单元格没有计算结果（如付款总额列第2行），请用表格软件打开并保存后再导入。",
         true},
    };
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    for (const auto& c : cases) {
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Open(path);
        ASSERT_TRUE(Form21->Visible()) << c.name;
        ASSERT_EQ(Form21->ListBox2->Items()->ToVector(),
                  (std::vector<std::string>{"订单号", "姓名", "地址", "单价", "数量", "付款总额", "运费"}));
        for (const int column : c.unmapped) {
            Form21->ComboBox1->SetItemIndex(column);
            Form21->SpeedButton2->Click();
        }
        const std::size_t shown = program_.Dialogs().MessageTexts().size();
        if (c.answer) program_.Dialogs().AnswerMessage(c.answer);
        Form21->SpeedButton3->Click();
        const std::vector<std::string> texts = program_.Dialogs().MessageTexts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(shown), texts.end()),
                  c.answer ? std::vector<std::string>{c.message + question} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(Form21->Timer2->Enabled(), c.imported) << c.name;
        if (!c.imported) {
            EXPECT_TRUE(Form21->Visible()) << c.name << ": the mapping stays for another choice";
            Form21->SpeedButton6->Click();
            EXPECT_TRUE(Orders("id").empty()) << c.name;
            continue;
        }
        Form21->Timer2Timer(Form21->Timer2);
        while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
        EXPECT_EQ(Orders("订单号,数量,付款总额"),
                  (Rows{{"T5001", "2", ""}, {"T5002", "4", ""}, {"T5003", "1", c.unmapped.empty() ? "8.0" : ""}}))
            << c.name;
        Form14->Button1->Click();
    }
}

// A workbook whose sheet ends before its end record imports the rows it has, and the import's end
// says which row of the file it was read to.
TEST_F(SpreadsheetImport, AWorkbookCutShortSaysHowFarItWasRead) {
    using qlktest::XlsWorkbook;
    XlsWorkbook book;
    const std::vector<std::vector<std::u16string>> rows = {
        {u"订单号", u"收货人", u"手机", u"详细地址"},
        {u"A1", u"张三", u"13800000001", u"北京市朝阳区建国路88号"},
        {u"A2", u"李四", u"13900000002", u"上海市浦东新区世纪大道1号"}};
    for (std::uint16_t r = 0; r < rows.size(); ++r)
        for (std::uint16_t c = 0; c < rows[r].size(); ++c)
            book.cells += XlsWorkbook::Label(r, c, qlktest::BiffWideString(rows[r][c]));
    book.sheetEnd = false;
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    const std::string path = folder_.File("cut.xls").string();
    std::ofstream(path, std::ios::binary) << book.Bytes();
    Open(path);
    ASSERT_TRUE(Form21->Visible());
    Confirm();
    EXPECT_EQ(Orders("订单号,姓名"), (Rows{{"A1", "张三"}, {"A2", "李四"}}));
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：2。表格文件不完整，只读到第3行。");
    Form14->Button1->Click();
}

// A web system's export in Excel's XML form under an .xls name: the orders of its active (second)
// worksheet, under a title row, with cells placed by index, are stored.
TEST_F(SpreadsheetImport, AnXmlSpreadsheetOfAWebSystemStoresTheOrdersOfItsActiveWorksheet) {
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    const std::string path = folder_.File("web-export-2003.xls").string();
    std::filesystem::copy_file(std::filesystem::path(__FILE__).parent_path().parent_path() / "platform" / "sheet" /
                                   "fixtures" / "web-export-2003.xls",
                               path);
    Open(path);
    ASSERT_TRUE(Form21->Visible());
    EXPECT_EQ(Form21->SheetRow, 3);
    Confirm();
    EXPECT_EQ(Orders("订单号,姓名,手机,省,区,品名,数量,付款总额"),
              (Rows{{"1234567890123456789", "张三", "13800000001", "浙江省", "西湖区", "连衣裙", "2", "39.8"},
                    {"1234567890123456790", "李四", "13900000002", "北京市", "朝阳区", "", "3", "37.5"},
                    {"1234567890123456791", "王五", "13700000003", "上海市", "浦东新区", "围巾", "1", "100.0"}}));
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：3");
    Form14->Button1->Click();
}

TEST_F(SpreadsheetImport, SavedMappingsByNameAndWidth) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into itemlt (name,l1,l2) values ('旧的','a =>\r\nb =>\r\n','\r\n\r\n')");
    Start();
    Open(Write("shop.orders.csv", "订单号,收件人,电话\r\n1,张三,138\r\n"));
    ASSERT_TRUE(Form21->Visible());
    // Before any choice "删除" deletes nothing.
    Form21->SpeedButton7->Click();
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from itemlt"), (Rows{{"1"}}));
    // The offered name is the file's up to its first dot.
    Form21->SpeedButton4->Click();
    EXPECT_EQ(Form21->Edit1->Text(), "shop");
    Form21->ComboBox1->SetItemIndex(2);
    Form21->ComboBox2->SetItemIndex(7);  // 手机
    Form21->SpeedButton1->Click();
    Form21->Button1->Click();
    EXPECT_EQ(Query(folder_.OrderDb(), "select l1,l2 from itemlt where name='shop'"),
              (Rows{{"订单号 => 订单号\r\n收件人 => 收件人\r\n电话 => 手机\r\n", "订单号\r\n姓名\r\n手机\r\n"}}));
    // The same name again asks; No keeps the row, Yes replaces it.
    Form21->SpeedButton2->Click();
    program_.Dialogs().AnswerMessage(IDNO).AnswerMessage(IDYES);
    Form21->SpeedButton4->Click();
    Form21->Button1->Click();
    Form21->SpeedButton4->Click();
    Form21->Button1->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (std::vector<std::string>{"相同的对应关系名称已存在，是否更新？",
                                                                           "相同的对应关系名称已存在，是否更新？"}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select l2 from itemlt where name='shop'"), (Rows{{"订单号\r\n姓名\r\n\r\n"}}));
    // A mapping of another width is refused; one of this width loads by position.
    Form21->DBLookupListBox1->SelectKeyValue(Variant("旧的"));
    program_.Dialogs().AnswerMessage();
    Form21->DBLookupListBox1->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "此对应关系与表格文件不匹配，请重建新的对应关系！");
    Form21->DBLookupListBox1->SelectKeyValue(Variant("shop"));
    Form21->DBLookupListBox1->Click();
    EXPECT_EQ(Form21->ListBox2->Items()->Strings(2), "");
    EXPECT_EQ(Form21->SavedMappingState, 1);
    Form21->SpeedButton4->Click();
    EXPECT_EQ(Form21->Edit1->Text(), "shop") << "after a load the loaded mapping's name is offered";
    Form21->SpeedButton25->Click();
    // After a choice "删除" deletes that mapping.
    Form21->SpeedButton7->Click();
    EXPECT_EQ(Query(folder_.OrderDb(), "select name from itemlt"), (Rows{{"旧的"}}));
    // Cancelling a CSV import closes the window and imports nothing.
    Form21->SpeedButton6->Click();
    EXPECT_FALSE(Form21->Visible());
    EXPECT_TRUE(Form18->Visible());
    EXPECT_TRUE(Orders("id").empty());
}

// A file imported again: the orders whose numbers the order list holds are named, the first few,
// and the rows without a number of their own by their lines; 是 and 否 alike skip them (each
// order once, the end says how many), since the file holds them as they were; 取消 imports
// nothing. A row without a number of its own keeps the key its first import gave it.
TEST_F(SpreadsheetImport, AFileImportedAgainAsksWhetherToSkipTheOrdersTheListHolds) {
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    std::string text = "订单号,收件人,电话\r\nA1,顾客1,138\r\nA1,,\r\n,无号,139\r\n";
    for (int i = 2; i <= 7; ++i)
        text += (i == 3 ? "'A" : "A") + std::to_string(i) + ",顾客" + std::to_string(i) + ",138\r\n";
    const std::string path = Write("orders.csv", text);
    const struct {
        int answer;
        const char* rows;      // of the file's orders, after the second import
        const char* numbered;  // of them with a number the file gives
        const char* closing;   // the progress window's text, when the import ran
    } cases[] = {
        {IDYES, "9", "8", "已导入订单数量：0，已跳过8个已在订单列表中的订单"},
        {IDNO, "9", "8", "已导入订单数量：0，已跳过8个已在订单列表中的订单"},
        {IDCANCEL, "9", "8", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Open(path);
        Confirm();
        ASSERT_EQ(Orders("count(*)"), (Rows{{"9"}})) << "the first import asks nothing";
        Form14->Button1->Click();
        const std::string question =
            "文件中有8个订单已在订单列表中（订单号“A1”、“A2”、“A3”、“A4”、“A5”等，第4行），是否跳过这些订单？";

        program_.Dialogs().AnswerMessage(c.answer);
        Open(path);
        Form21->SpeedButton3->Click();
        EXPECT_EQ(program_.Dialogs().MessageTexts().back(), question);
        EXPECT_EQ(Form21->Timer2->Enabled(), c.closing != nullptr);
        if (c.closing) {
            Form21->Timer2Timer(Form21->Timer2);
            while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
            if (Form1->MergeThread) Form1->MergeThread->WaitFor();
            EXPECT_EQ(Form14->Label1->Caption(), c.closing);
            Form14->Button1->Click();
        } else {
            EXPECT_TRUE(Form21->Visible()) << "the mapping stays for another try";
            EXPECT_FALSE(Form18->ImportRunning());
            Form21->SpeedButton6->Click();
        }
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*), sum(订单号 like 'A_') from shou"),
                  (Rows{{c.rows, c.numbered}}));
    }
}

// A line that cannot be stored ends the import: the orders before it stay, and its order goes
// whole, named by its first line.
TEST_F(SpreadsheetImport, FailureStopsWithTheRowAndKeepsTheRowsBefore) {
    qlktest::Execute(
        folder_.OrderDb(),
        "create trigger refuse before insert on shou when new.姓名='坏' begin select raise(abort, 'refused'); end");
    Start();
    Open(Write("orders.csv", "订单号,收件人,电话\r\nA,甲,1\r\nB,乙,2\r\nC,丙,3\r\nC,坏,3\r\nD,丁,4\r\n"));
    Form1->MergeThread = nullptr;
    program_.Dialogs().AnswerMessage();
    Confirm();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{qlk::exchange::ImportStoppedText(4, 2)});
    EXPECT_EQ(Orders("订单号"), (Rows{{"A"}, {"B"}}));
    EXPECT_FALSE(Form21->Timer1->Enabled());
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Form1->MergeThread, nullptr);
    EXPECT_FALSE(Form18->ImportRunning());
}

TEST_F(SpreadsheetImport, ASliceEndingMidFileGoesOnAtTheNextRow) {
    std::string lines = "收件人,电话,地址\r\n";
    for (int i = 1; i <= 3000; ++i)
        lines += "客户" + std::to_string(i) + ",138,北京市朝阳区建国路" + std::to_string(i) + "号\r\n";
    Start();
    Open(Write("many.csv", lines));
    Form21->SpeedButton3->Click();
    Form21->Timer2Timer(Form21->Timer2);
    Form21->Timer1Timer(Form21->Timer1);
    const int afterFirst = std::stoi(Query(folder_.OrderDb(), "select count(*) from shou")[0][0]);
    ASSERT_LT(afterFirst, 3000) << "one slice took every row; the test needs a longer file";
    EXPECT_EQ(Form21->SheetRow, afterFirst + 1);
    while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*), count(distinct 订单号), sum(姓名='客户1') from shou"),
              (Rows{{"3000", "3000", "1"}}));
}

// A CSV file of a thousands format: its amounts are read as the numbers they show, and a cell that
// still is no number is named in the closing text by its row and the file's column title.
TEST_F(SpreadsheetImport, ThousandsSeparatorsAreReadAndAnUnreadAmountIsNamed) {
    Start();
    Open(Write("amounts.csv",
               "订单号,收件人,实收金额,代收金额\r\n"
               "A1,张三,\"1,280.00\",0\r\n"
               "A2,李四,\"12,345.5\",\"1,000\"\r\n"
               "A3,王五,约30元,\r\n"
               "A4,赵六,\"1,5\",\r\n"));
    ASSERT_TRUE(Form21->Visible());
    Confirm();
    EXPECT_EQ(Orders("订单号,coalesce(付款总额,''),coalesce(代收金额,'')"),
              (Rows{{"A1", "1280.0", "0.0"}, {"A2", "12345.5", "1000.0"}, {"A3", "", ""}, {"A4", "", ""}}));
    EXPECT_EQ(Form14->Label1->Caption(),
              "已导入订单数量：4；第4行“实收金额”列的内容无法识别，已留空（共2处），请核对。");
}

// 取消 of the busy window, or its ×, ends the import after the slice it is in: the rows stored
// stay, the window says how many, and the order file is free for others at once.
TEST_F(SpreadsheetImport, ACancelOrTheCloseBoxEndsTheImportWithTheRowsStored) {
    std::string lines = "收件人,电话,地址\r\n";
    for (int i = 1; i <= 30000; ++i)
        lines += "客户" + std::to_string(i) + ",138,北京市朝阳区建国路" + std::to_string(i) + "号\r\n";
    Start();
    const std::string path = Write("many.csv", lines);
    const struct {
        const char* name;
        std::function<void()> ask;
    } cases[] = {
        {"取消", [] { Form14->Button2->Click(); }},
        {"×",
         [] {
             QCloseEvent close;
             QApplication::sendEvent(Form14->Widget(), &close);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form1->ADOConnection2->Execute("delete from shou");
        Open(path);
        Form21->SpeedButton3->Click();
        ASSERT_TRUE(Form14->Button2->Visible());
        EXPECT_EQ(Form14->Button2->Caption(), "取消");
        Form21->Timer2Timer(Form21->Timer2);
        Form21->Timer1Timer(Form21->Timer1);
        c.ask();
        EXPECT_FALSE(Form21->Timer1->Enabled());
        const int stored = std::stoi(Query(folder_.OrderDb(), "select count(*) from shou")[0][0]);
        ASSERT_GT(stored, 0);
        ASSERT_LT(stored, 30000) << "one slice took every row; the test needs a longer file";
        EXPECT_TRUE(Form14->Visible());
        EXPECT_EQ(Form14->Label1->Caption(), qlk::exchange::ImportCancelledText(stored));
        EXPECT_FALSE(Form14->Button2->Visible());
        EXPECT_TRUE(Form14->Button1->Visible());
        EXPECT_FALSE(Form18->ImportRunning());
        EXPECT_EQ(Form1->ADOQuery1->RecordCount(), stored);
        qlktest::Execute(folder_.OrderDb(), "begin immediate; delete from shou where 姓名='客户1'; commit");
        Form14->Button1->Click();
        EXPECT_FALSE(Form14->Visible());
    }
}

// Orders of two lines, one with its lines at the file's two ends, cancelled part-way: only whole
// orders stay, and the message counts them. Imported again with 是: the stored orders are skipped,
// an order the list holds in part without a run's record of it (as an earlier version's cancel
// left it) among them, and every other line of the file is there once. The busy window counts the
// rows stored, not those skipped, and the closing text names no value of a skipped line.
TEST_F(SpreadsheetImport, ACancelEndsBetweenOrdersAndImportingAgainStoresEveryLineOnce) {
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    std::string text = "订单号,收件人,电话,地址,商品名称,规格,数量\r\nZ,顾客Z,139,北京市朝阳区建国路1号,围巾,灰,1\r\n";
    const int twoLineOrders = 9997;
    for (int i = 1; i <= twoLineOrders; ++i) {
        const std::string n = std::to_string(i);
        text += "N" + n + ",顾客" + n + ",138" + n + ",北京市朝阳区建国路" + n + "号,T恤,红," + (i == 1 ? "两" : "1") +
                "\r\nN" + n + ",,,,袜子,白,2\r\n";
    }
    text +=
        "D,顾客D,137,北京市朝阳区建国路2号,杯,,1\r\nD,,,,杯,,1\r\n"
        "P,顾客P,136,北京市朝阳区建国路3号,T恤,红,1\r\nP,,,,袜子,白,2\r\n"
        "Z,,,,手套,黑,1\r\n";
    const int lines = 2 * twoLineOrders + 6;
    const std::string path = Write("orders.csv", text);
    // The first line of order P, as an earlier version left it when its import was cancelled.
    qlktest::Execute(
        folder_.OrderDb(),
        "insert into shou (订单号,tid,gid,orderno,ordercount,statu,姓名,name,品名,规格,properties,数量,总数量) "
        "values ('P','P',0,1,1,'等待发货','顾客P','顾客P','T恤','红','红',1,1)");
    auto storedLines = [&] { return std::stoi(Query(folder_.OrderDb(), "select count(*) from shou")[0][0]); };

    // The file's P has a line the stored one lacks: the seller keeps the stored one.
    const std::string changedP =
        "文件中有1个订单与订单列表中的不同（“P”：新增袜子白，数量2），是否用文件中的订单替换订单列表中"
        "的这些订单？\n\n选“是”替换；选“否”保留订单列表中的订单，不导入文件中的这些订单。";
    program_.Dialogs().AnswerMessage(IDNO);
    Open(path);
    Form21->SpeedButton3->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), changedP);
    Form21->Timer2Timer(Form21->Timer2);
    Form21->Timer1Timer(Form21->Timer1);
    ASSERT_TRUE(Form21->Timer1->Enabled()) << "one slice took every row; the test needs a longer file";
    Form14->Button2->Click();
    const int stored = storedLines();
    ASSERT_GT(stored, 1);
    EXPECT_EQ(Form14->Label1->Caption(),
              qlk::exchange::ImportCancelledText((stored - 1) / 2) + "第3行“数量”列的内容无法识别，已留空，请核对。");
    // No order is there in part, the one whose lines stand at the file's two ends included.
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select count(*) from (select 订单号, count(*) lines from shou group by 订单号) "
                    "where lines <> case 订单号 when 'P' then 1 else 2 end"),
              (Rows{{"0"}}));
    Form14->Button1->Click();

    program_.Dialogs().AnswerMessage(IDYES).AnswerMessage(IDNO);
    Open(path);
    Form21->SpeedButton3->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), changedP);
    Form21->Timer2Timer(Form21->Timer2);
    Form21->Timer1Timer(Form21->Timer1);
    // Orders: the first slice stores two-line orders whole, while Z's first line waits.
    EXPECT_EQ(Form14->Label1->Caption(), qlk::exchange::ImportedCountText((storedLines() - stored) / 2));
    while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    const int skipped = (stored - 1) / 2 + 1, fileOrders = twoLineOrders + 3;
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：" + std::to_string(fileOrders - skipped) + "，已跳过" +
                                             std::to_string(skipped) + "个已在订单列表中的订单");
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select count(*), count(distinct 订单号||品名||coalesce(properties,'')), sum(订单号='D'), "
                    "sum(订单号='Z'), sum(订单号='P') from shou"),
              (Rows{{std::to_string(lines - 1), std::to_string(lines - 2), "2", "2", "1"}}));
}

TEST_F(SpreadsheetImport, RefusedWorkbookGivesTheMessageAndLeavesTheDialog) {
    Start();
    const std::filesystem::path sheetFixtures =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "platform/sheet/fixtures";
    const std::string damaged = folder_.File("damaged.xlsx").string();
    std::ofstream(damaged, std::ios::binary) << std::string("PK\x03\x04", 4) << std::string(100, 'x');
    const std::string retry = "请用Excel或WPS打开后另存为.xlsx或.csv文件再导入。";
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {damaged, "表格文件已损坏或格式不正确，无法读取！" + retry},
        // Spreadsheets saved as text in forms of their own, under the names they come under.
        {(sheetFixtures / "orders-sylk.csv").string(), "此文件是SYLK格式（.slk）的表格文件，本软件无法读取！" + retry},
        {(sheetFixtures / "orders-dif.xls").string(), "此文件是DIF格式（.dif）的表格文件，本软件无法读取！" + retry},
        {(sheetFixtures / "excel4-worksheet.xls").string(),
         "此文件是旧版Excel（2.x至4.0版）的工作表，本软件无法读取！" + retry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        program_.Dialogs().AnswerMessage();
        Open(c.path);
        EXPECT_EQ(program_.Dialogs().MessageTexts().back(), c.message);
        EXPECT_FALSE(Form21->Visible());
        EXPECT_FALSE(Form3->Visible());
        EXPECT_TRUE(Form18->Visible());
        EXPECT_EQ(Form18->Edit2->Text(), c.path);
    }
}

// A stray quote read as spreadsheet programs read it makes one cell of the orders up to a later
// quote before a comma or a line's end: before anything is stored the user is asked, the first
// such cell named by its lines and column, and told what 是 and 否 do; 否 (the default) stores
// nothing, 是 what was read.
TEST_F(SpreadsheetImport, AStrayQuoteIsNamedAndAskedAboutBeforeAnythingIsStored) {
    Start();
    const std::string header = "订单号,收件人,品名,备注\r\n";
    auto order = [](int n, const std::string& goods, const std::string& remark) {
        return std::to_string(n) + ",买家" + std::to_string(n) + "," + goods + "," + remark + "\r\n";
    };
    // Orders 1 to `count`, order `opening` and order `closing` with the given goods and remarks.
    auto orders = [&](int count, int opening, const std::string& openGoods, const std::string& openRemark, int closing,
                      const std::string& closeGoods, const std::string& closeRemark) {
        std::string lines = header;
        for (int n = 1; n <= count; ++n)
            lines += n == opening   ? order(n, openGoods, openRemark)
                     : n == closing ? order(n, closeGoods, closeRemark)
                                    : order(n, "书", "");
        return lines;
    };
    std::string cancelling = header + order(1, "\"书", "") + order(2, "书", "x\"") + order(3, "书", "\"急件") +
                             order(4, "笔\"", "") + order(5, "书", "");
    // A writer that quotes every field and doubles no quote, a remark ending in one.
    std::string quotedAll = "\"订单号\",\"收件人\",\"品名\",\"备注\"\r\n";
    for (int n = 1; n <= 5; ++n)
        quotedAll += "\"" + std::to_string(n) + "\",\"买家" + std::to_string(n) + "\",\"书\",\"" +
                     (n == 2 ? "他说\"好\"" : "") + "\"\r\n";
    const std::string choice = "\n\n是：按读出的内容导入；否：不导入任何订单。";
    // Orders numbered and with phones as shops number them, with the given address.
    auto numbered = [](int n, const std::string& address) {
        return "T20240000" + std::to_string(n) + ",买家" + std::to_string(n) + ",1380000000" + std::to_string(n) + "," +
               address + ",书\r\n";
    };
    // Nine orders, the fifth's address as given.
    auto aroundFifth = [&](const std::string& address) {
        std::string lines = "订单号,收件人,电话,地址,品名\r\n";
        for (int n = 1; n <= 9; ++n) lines += numbered(n, n == 5 ? address : "上海市");
        return lines;
    };
    const struct {
        const char* what;
        std::string lines;
        std::string question;
        int stored;  // orders 是 stores
        const char* name = "orders.csv";
    } cases[] = {
        {"a remark closed by a remark 30 orders on", orders(40, 1, "书", "\"急件", 31, "书", "送货上门\""),
         "第2行“备注”列的双引号到第32行才结束，第3行到第32行开头都读成了这一个单元格的文字。共读出10条订单；若双引号是多输入的，应为40条。是否继续导入？" +
             choice,
         10},
        {"one pair from the first order to the last", orders(20, 1, "书", "\"急件", 20, "书", "送货上门\""),
         "第2行“备注”列的双引号到第21行才结束，第3行到第21行开头都读成了这一个单元格的文字。共读出1条订单；若双引号是多输入的，应为20条。是否继续导入？" +
             choice,
         1},
        {"a goods name opening with a quote, one ending in an inch mark",
         orders(10, 2, "\"4K\"显示器", "", 6, "显示器27\"", ""),
         "第3行“品名”列的双引号到第7行才结束，第4行到第7行开头都读成了这一个单元格的文字。共读出6条订单；若双引号是多输入的，应为10条。是否继续导入？" +
             choice,
         6},
        {"two spans whose widths cancel", cancelling,
         "第2行“品名”列的双引号到第3行才结束，第3行开头读成了这一个单元格的文字（共2处）。共读出3条订单；若双引号是多输入的，应为5条。是否继续导入？" +
             choice,
         3},
        {"a quote in the header", "订单号,\"收件人,品名,备注\r\n1,张三,书,x\r\n2,李四,书\",x\r\n3,王五,书,x\r\n",
         "第1行第2列的双引号到第3行才结束，第2行到第3行开头都读成了这一个单元格的文字。共读出1条订单；若双引号是多输入的，应为3条。是否继续导入？" +
             choice,
         1},
        {"a text opened as a sheet", orders(12, 2, "书", "\"急件", 11, "书", "送货上门\""),
         "第3行“备注”列的双引号到第12行才结束，第4行到第12行开头都读成了这一个单元格的文字。共读出3条订单；若双引号是多输入的，应为12条。是否继续导入？" +
             choice,
         3, "orders.txt"},
        {"a quote typed before a line break in an address",
         "订单号,收件人,电话,地址,品名\r\n" + numbered(1, "上海市") + numbered(2, "\"杭州市\"\r\n文三路1号\"") +
             numbered(3, "北京市"),
         "第3行“地址”列的双引号在这一行末尾就结束了，第4行的双引号可能才是它的结尾。共读出4条订单；若双引号是多输入的，"
         "应为3条。是否继续导入？" +
             choice,
         4},
        {"a doubled closing quote in an address over lines", aroundFifth("\"杭州市\r\n文三路1号\"\""),
         "第6行“地址”列的双引号在这一行末尾就结束了，第7行的双引号可能才是它的结尾（其中有“订单号”为T202400005的订单）。"
         "共读出10条订单；若双引号是多输入的，应为9条。是否继续导入？" +
             choice,
         10},
        {"an address opening with a quote, closed by an inch mark two orders on",
         "订单号,收件人,电话,地址,品名\r\n" + numbered(1, "上海市") + "T202400002,买家2,13800000002,\"北京市,书\r\n" +
             numbered(3, "杭州市") + "T202400004,买家4,13800000004,上海市,显示器27\"\r\n" + numbered(5, "广州市"),
         "第3行“地址”列的双引号到第5行才结束，第4行到第5行开头都读成了这一个单元格的文字（其中有“订单号”为T202400003的"
         "订单）。共读出3条订单；若双引号是多输入的，应为5条。是否继续导入？" +
             choice,
         3},
        {"a stray quote beside a privacy number, closed beside a landline",
         "订单号,收件人,电话,地址,品名\r\n" + numbered(1, "上海市") +
             "T202400002,买家2,13800000002-1234,北京市,\"急件\r\nT202400003,买家3,0571-88886666,杭州市,显示器27\"\r\n" +
             numbered(4, "广州市") + numbered(5, "深圳市"),
         "第3行“品名”列的双引号到第4行才结束，第4行开头读成了这一个单元格的文字（其中有“订单号”为T202400003的订单）。"
         "共读出4条订单；若双引号是多输入的，应为5条。是否继续导入？" +
             choice,
         4},
        {"a quote typed into an address, closed by a later address over lines",
         "订单号,收件人,电话,地址,品名\r\n" + numbered(1, "上海市") + numbered(2, "上海市") + numbered(3, "上海市") +
             numbered(4, "上海市") + numbered(5, "\"杭州市") + numbered(6, "上海市") + numbered(7, "上海市") +
             numbered(8, "\"杭州市\r\n文三路1号\"") + numbered(9, "上海市"),
         "第6行“地址”列的双引号到第10行才结束，第7行到第10行开头都读成了这一个单元格的文字（其中有“订单号”为T202400006的"
         "订单）。共读出6条订单；若双引号是多输入的，应为9条。是否继续导入？" +
             choice,
         6},
        {"a few orders numbered shortly, named by the column the header calls 订单号",
         "订单号,收件人,电话,地址,品名\r\n1001,买家1,13800000001,上海市,书\r\n1002,买家2,13800000002,北京市,\"急件\r\n"
         "1003,买家3,13800000003,杭州市,显示器27\"\r\n1004,买家4,13800000004,广州市,书\r\n",
         "第3行“品名”列的双引号到第4行才结束，第4行开头读成了这一个单元格的文字（其中有“订单号”为1003的订单）。"
         "共读出3条订单；若双引号是多输入的，应为4条。是否继续导入？" +
             choice,
         3},
        {"a remark ending in a quote, every field quoted", quotedAll,
         "第3行“备注”列的双引号到第4行才结束，第4行开头读成了这一个单元格的文字。共读出4条订单；若双引号是多输入的，应为5条。是否继续导入？" +
             choice,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        const std::string path = Write(c.name, c.lines);
        Open(path);
        ASSERT_TRUE(Form21->Visible());
        const std::size_t shown = program_.Dialogs().Messages().size();
        // A quote that swallows the recipient's header leaves no recipient column, which is asked
        // about first.
        const std::vector<std::string> mapped = Form21->ListBox2->Items()->ToVector();
        const bool unnamed = std::find(mapped.begin(), mapped.end(), "姓名") == mapped.end();
        if (unnamed) program_.Dialogs().AnswerMessage(IDYES);
        program_.Dialogs().AnswerMessage(IDNO);
        Form21->SpeedButton3->Click();
        ASSERT_EQ(program_.Dialogs().Messages().size(), shown + 1 + unnamed);
        EXPECT_EQ(program_.Dialogs().Messages().back().text, c.question);
        EXPECT_EQ(program_.Dialogs().Messages().back().flags, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2));
        EXPECT_FALSE(Form21->Timer2->Enabled());
        EXPECT_TRUE(Form21->Visible());
        EXPECT_EQ(Orders("count(*)"), (Rows{{"0"}}));

        if (unnamed) program_.Dialogs().AnswerMessage(IDYES);
        program_.Dialogs().AnswerMessage(IDYES);
        Confirm();
        EXPECT_EQ(Orders("count(*)"), (Rows{{std::to_string(c.stored)}}));
        Form14->Button1->Click();
    }
}

// Files spreadsheet programs and libraries write, whose cells over lines hold no comma on their
// later lines: every order stored and nothing asked. Excel leaves out the empty fields at the end
// of a block of rows, so a record over two lines is narrower than the header; a header may lack
// the comma its rows end in, or be narrower than its rows.
TEST_F(SpreadsheetImport, WellFormedCellsOverLinesImportEveryOrderWithoutAQuestion) {
    Start();
    const struct {
        const char* what;
        std::string lines;
    } cases[] = {
        {"trailing fields left out",
         "订单号,收件人,地址,备注\r\n1,张三,\"北京市\n朝阳区\"\r\n2,李四,上海市,加急\r\n3,王五,广州市\r\n"},
        {"a header without the rows' last comma",
         "订单号,收件人,地址\r\n1,张三,\"北京市\n朝阳区\",\r\n2,李四,上海市,\r\n3,王五,广州市,\r\n"},
        {"a header narrower than its rows",
         "订单号,收件人,地址\r\n1,张三,北京市,\"第一行\r\n第二行\"\r\n2,李四,上海市,x\r\n3,王五,广州市,y\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Open(Write("orders.csv", c.lines));
        ASSERT_TRUE(Form21->Visible());
        Confirm();
        EXPECT_EQ(Orders("订单号,姓名"), (Rows{{"1", "张三"}, {"2", "李四"}, {"3", "王五"}}));
        EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：3");
        Form14->Button1->Click();
    }
}

// A remark typed over two lines in a tab-separated text whose lines end in CR LF, unquoted: the
// lone LF stands in the remark, whose next line reads as no record of the file, with Excel's own
// quoting elsewhere in the file or none; no order is made of it.
TEST_F(SpreadsheetImport, ARemarkOverTwoLinesInATabTextStaysInItsOrder) {
    Start();
    const std::string header = "收件人\t联系电话\t收货地址\t商品名称\t数量\t备注\r\n";
    auto order = [](int n, const std::string& remark) {
        const std::string i = std::to_string(n);
        return "客" + i + "\t1380000000" + i + "\t浙江省杭州市西湖区文三路" + i + "号\t毛巾\t1\t" + remark + "\r\n";
    };
    const struct {
        const char* what;
        std::string text;
        std::string quoted;  // the remark of 客4 as stored
    } cases[] = {
        {"nothing quoted",
         header + order(1, "") + order(2, "改收件人\n李四,13912345678") + order(3, "") + order(4, "") + order(5, ""),
         ""},
        {"Excel's quoting elsewhere",
         header + order(1, "") + order(2, "改收件人\n李四,13912345678") + order(3, "") + order(4, "\"周末\n不收\"") +
             order(5, ""),
         "周末\n不收"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        const std::string path = Write("orders.txt", c.text);
        OpenAsNormalOrders(path);
        ASSERT_TRUE(Form21->Visible());
        Confirm();
        EXPECT_EQ(Orders("姓名,手机,卖家备注"), (Rows{{"客1", "13800000001", ""},
                                                      {"客2", "13800000002", "改收件人\n李四,13912345678"},
                                                      {"客3", "13800000003", ""},
                                                      {"客4", "13800000004", c.quoted},
                                                      {"客5", "13800000005", ""}}));
        EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：5");
        Form14->Button1->Click();
    }
}

// A remark typed over two lines in a column among the others, in a tab-separated text of CR LF
// lines: its next line is as wide as an order, and the two read as one order too. 确定 asks
// before anything is stored, with the orders of each reading; 是 parts them, 否 keeps the remark
// whole.
TEST_F(SpreadsheetImport, ALineBreakATabTextMayHoldInARemarkIsAskedAboutAtConfirm) {
    Start();
    const std::string path = Write("orders.txt",
                                   "收件人\t联系电话\t备注\t收货地址\t商品名称\t数量\r\n"
                                   "客1\t13800000001\t\t浙江省杭州市西湖区文三路1号\t毛巾\t1\r\n"
                                   "客2\t13800000002\t改收件人\n李四,13912345678\t北京市朝阳区建国路2号\t雨伞\t2\r\n"
                                   "客3\t13800000003\t\t上海市浦东新区世纪大道3号\t茶叶\t1\r\n");
    const std::string question =
        "第3行末尾的换行后面像是另一条订单，但与前面连起来也正好是一条完整的订单（一格内容分成了几行）。"
        "在这些换行处分开共读出4条订单；连起来读为3条。是否在这些换行处分开？\n\n是：分开，按4条订单导入；"
        "否：连起来，按3条订单导入。";
    const struct {
        int answer;
        Rows orders;
    } answers[] = {
        {IDNO, {{"客1", ""}, {"客2", "改收件人\n李四,13912345678"}, {"客3", ""}}},
        {IDYES, {{"客1", ""}, {"客2", "改收件人"}, {"李四,13912345678", "雨伞"}, {"客3", ""}}},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer == IDYES ? "是" : "否");
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        OpenAsNormalOrders(path);
        ASSERT_TRUE(Form21->Visible());
        const std::size_t shown = program_.Dialogs().Messages().size();
        program_.Dialogs().AnswerMessage(a.answer, [this] { EXPECT_TRUE(Orders("id").empty()); });
        Confirm();
        ASSERT_EQ(program_.Dialogs().Messages().size(), shown + 1);
        EXPECT_EQ(program_.Dialogs().Messages()[shown].text, question);
        EXPECT_EQ(Orders("姓名,卖家备注"), a.orders);
        Form14->Button1->Click();
    }
}

// A row takes the recipient's phone and address from the row above only where it is a further
// line of that recipient's order: a row naming another recipient keeps its own, empty ones too
// (an empty address is written as a blank), and a nameless line under it takes that recipient's.
TEST_F(SpreadsheetImport, ARowOfAnotherRecipientTakesNothingFromTheRowAbove) {
    Start();
    Form1->CheckBox47->SetChecked(false);  // the rows as imported, not merged
    Open(Write("orders.csv",
               "订单号,收件人,联系电话,收货地址,商品名称,数量\r\n"
               ",张三,13800000001,广东省深圳市南山区科技园路1号,T恤,1\r\n"
               ",张三,,,袜子,2\r\n"
               ",\"李四,13912345678\",,,,\r\n"
               ",,,,帽子,1\r\n"));
    ASSERT_TRUE(Form21->Visible());
    Confirm();
    EXPECT_EQ(Orders("姓名,手机,地址,品名"), (Rows{{"张三", "13800000001", "广东省深圳市南山区科技园路1号", "T恤"},
                                                   {"张三", "13800000001", "广东省深圳市南山区科技园路1号", "袜子"},
                                                   {"李四,13912345678", "", "　", ""},
                                                   {"李四,13912345678", "", "　", "帽子"}}));
    Form14->Button1->Click();
}

// 确定 with no column mapped stores nothing and tells the seller to map the columns an order
// needs; with one mapped the rows are imported.
TEST_F(SpreadsheetImport, ConfirmingWithNoColumnMappedStoresNothingAndSaysSo) {
    Start();
    Open(Write("orders.csv",
               "收件人,电话,地址\r\n张三,13800000001,北京市朝阳区建国路88号\r\n"
               "李四,13900000002,上海市浦东新区世纪大道1号\r\n王五,13700000003,广州市天河区体育西路1号\r\n"));
    ASSERT_TRUE(Form21->Visible());
    for (int column = 0; column < 3; ++column) {
        Form21->ComboBox1->SetItemIndex(column);
        Form21->SpeedButton2->Click();
    }
    program_.Dialogs().AnswerMessage();
    Form21->SpeedButton3->Click();
    EXPECT_EQ(
        program_.Dialogs().MessageTexts(),
        std::vector<std::string>{"还没有为任何一列选择对应的项目，没有导入订单。请至少为收件人、电话和地址所在的列"
                                 "选好对应项目（点选列表中的一列，再在“=>”右边选择），然后再点“确定”。"});
    EXPECT_FALSE(Form21->Timer2->Enabled());
    EXPECT_TRUE(Form21->Visible()) << "the mapping stays to be made";
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Orders("count(*)"), (Rows{{"0"}}));

    Form21->ComboBox1->SetItemIndex(0);
    Form21->ComboBox2->SetItemIndex(0);  // 收件人
    Form21->SpeedButton1->Click();
    Confirm();
    EXPECT_EQ(Orders("姓名"), (Rows{{"张三"}, {"李四"}, {"王五"}}));
}

TEST_F(SpreadsheetImport, TheFileIsReadOffTheWindowsThreadUnderTheBusyWindow) {
    qlktest::XlsxWorkbook book;
    book.sheets = {
        "<row><c t=\"inlineStr\"><is><t>收件人</t></is></c><c t=\"inlineStr\"><is><t>地址</t></is></c></row>"
        "<row><c t=\"inlineStr\"><is><t>张三</t></is></c></row>"};
    Start();
    const std::string path = folder_.File("orders.xlsx").string();
    book.Write(path);
    StartOpening(path);
    // The dialog is back in the loop before the reader has handed over its rows.
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->Caption(), "正在打开Excel文件...");
    EXPECT_FALSE(Form21->Visible());
    EXPECT_TRUE(Form18->ImportRunning());
    EXPECT_FALSE(Form18->SpeedButton6->Enabled());
    ASSERT_NE(Form18->SheetReadThread, nullptr);
    Form18->SheetReadThread->WaitFor();
    EXPECT_TRUE(Form21->Visible());
    EXPECT_FALSE(Form3->Visible());
    EXPECT_FALSE(Form18->ImportRunning());
    EXPECT_EQ(Form21->ExcelSheet->Cell(2, 1), "张三");
}

// A title merged across the whole row above the headers, as openpyxl, LibreOffice and its Excel 97
// workbook write it (fixtures/make_titled_orders.py), over orders whose number, recipient, phone
// and address are merged over their two lines: the reader's worker proposes the columns too, with
// its progress under the busy window, and each order is imported whole.
TEST_F(SpreadsheetImport, ColumnsUnderATitleMergedAcrossTheRowAreProposedOnTheWorker) {
    const std::filesystem::path fixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    Start();
    // What the busy window said last, as the mapping window took its place.
    std::string lastWords;
    const TNotifyEvent hide = Form3->OnHide;
    Form3->OnHide = [&](TObject* sender) {
        lastWords = Form3->Label1->Visible() ? Form3->Label1->Caption() : "";
        hide(sender);
    };
    for (const char* file :
         {"titled-orders-openpyxl.xlsx", "titled-orders-libreoffice.xlsx", "titled-orders-excel97.xls"}) {
        SCOPED_TRACE(file);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        lastWords.clear();
        Open((fixtures / file).string());
        ASSERT_TRUE(Form21->Visible());
        EXPECT_EQ(lastWords, "正在识别表格中的列...");
        EXPECT_EQ(Form21->SheetRow, 2);
        EXPECT_EQ(Form21->ListBox1->Items()->ToVector(),
                  (std::vector<std::string>{"订单号 => 订单号", "收件人 => 收件人", "电话 => 电话", "地址 => 地址",
                                            "品名 => 品名", "数量 => 数量"}));
        Confirm();
        EXPECT_EQ(Orders("count(distinct 订单号), count(*), sum(姓名='客户40'), sum(数量)"),
                  (Rows{{"40", "80", "1", "120"}}));
    }
    Form3->OnHide = hide;
}

// 取消 on the busy window stops the reading at once, here of an .xls file whose reader program
// stalls: the program is ended, and nothing is shown or stored.
TEST_F(SpreadsheetImport, ACancelOfTheBusyWindowStopsTheReading) {
    const qlktest::StalledProgram stalled(folder_.File("reader.pid"));
    const qlktest::XlsReaderForTest reader(stalled.WriteTo(folder_.File("stalled.sh")));
    Start();
    StartOpening(WriteXls("orders.xls"));
    ASSERT_TRUE(Form3->Visible());
    ASSERT_TRUE(Form3->Button2->Visible());
    EXPECT_EQ(Form3->Button2->Caption(), "取消");
    EXPECT_TRUE(stalled.WaitUntilRunning());
    Form3->Button2->Click();
    EXPECT_FALSE(Form3->Visible());
    Form18->SheetReadThread->WaitFor();
    EXPECT_FALSE(Form3->Visible());
    EXPECT_FALSE(Form21->Visible());
    EXPECT_FALSE(Form18->ImportRunning());
    EXPECT_TRUE(Form18->SpeedButton6->Enabled());
    EXPECT_TRUE(program_.Dialogs().MessageTexts().empty());
    EXPECT_TRUE(stalled.Ended()) << "the stalled reader still runs";

    // A busy window shown afterwards for other work offers no cancel.
    Form3->ShowBusy("请稍等...");
    EXPECT_FALSE(Form3->Button2->Visible());
    Form3->Hide();
}

// A missing .xls reader program is the program's fault, not the file's: the user is told to
// install the program again.
TEST_F(SpreadsheetImport, AMissingXlsReaderIsNotBlamedOnTheFile) {
    const qlktest::XlsReaderForTest reader(folder_.File("qlkxls").string());
    Start();
    program_.Dialogs().AnswerMessage();
    Open(WriteXls("orders.xls"));
    EXPECT_EQ(
        program_.Dialogs().MessageTexts(),
        std::vector<std::string>{"本软件自带的.xls表格读取程序缺失或已损坏，无法读取.xls文件！请重新安装本软件。"});
    EXPECT_FALSE(Form3->Visible());
    EXPECT_FALSE(Form18->ImportRunning());
}

// A year of a shop's orders, 300,000 of them in a CSV file of 33 MB, is read whole: what the
// cells hold beside their texts counts against a bound of its own. A file of more cells than that
// bound holds, however short their texts, is refused naming the cells, not the texts.
TEST_F(SpreadsheetImport, AYearOfOrdersIsReadAndARefusalNamesTheBoundItPassed) {
    Start();
    const std::string year = folder_.File("year.csv").string();
    {
        std::ofstream out(year, std::ios::binary);
        out << qlk::gbk::FromUtf8("订单号,收件人,手机,地址,品名,规格,数量,付款金额,备注\r\n");
        const std::string goods = qlk::gbk::FromUtf8(",连衣裙,红色 XL,1,128.00,请尽快发货，谢谢！\r\n");
        const std::string street = qlk::gbk::FromUtf8(",浙江省杭州市西湖区文三路");
        const std::string name = qlk::gbk::FromUtf8(",张三丰"), number = qlk::gbk::FromUtf8("号");
        for (int order = 0; order < 300000; ++order)
            out << 2024010100000000LL + order << name << "," << 13800000000LL + order << street << order % 1000
                << number << goods;
    }
    ASSERT_GT(std::filesystem::file_size(year), 32'900'000u);
    Open(year);
    EXPECT_TRUE(program_.Dialogs().MessageTexts().empty());
    ASSERT_TRUE(Form21->Visible());
    EXPECT_EQ(Form21->CsvText.RowCount(), 300001);
    EXPECT_EQ(Form21->CsvText.Cell(300001, 4), "浙江省杭州市西湖区文三路999号");
    Form21->SpeedButton6->Click();

    const std::string tiny = folder_.File("tiny.csv").string();
    {
        std::ofstream out(tiny, std::ios::binary);
        std::string line = "1";
        for (int column = 1; column < 50; ++column) line += ",1";
        for (int row = 0; row < 82000; ++row) out << line << "\r\n";
    }
    program_.Dialogs().AnswerMessage();
    Open(tiny);
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              std::vector<std::string>{
                  "表格文件“tiny.csv”太大，无法导入（单元格合计不能超过约400万个）！请分成几个较小的文件后分别导入。"});
    EXPECT_FALSE(Form21->Visible());
}

// Each hostile workbook is refused with its name and the bound it passed, and nothing is stored.
TEST_F(SpreadsheetImport, WorkbooksPastALimitAreRefusedByNameAndLimit) {
    Start();
    struct Case {
        const char* name;
        std::string rows;
        std::string limit;
    } cases[] = {
        {"far.xlsx", "<row><c r=\"A50000000\"><v>1</v></c></row>", "行号不能超过1048576"},
        {"wide.xlsx", "<row><c r=\"XFE1\"><v>1</v></c></row>", "列号不能超过16384"},
        {"deep.xlsx", "", "文件内容的嵌套不能超过64层"},
        {"attributes.xlsx", "", "一个标签的属性不能超过256个"},
        {"long-tag.xlsx", "", "一个标签的长度不能超过64KB"},
        {"bomb.xlsx", "", "工作表解压后不能超过压缩大小的100倍"},
    };
    for (int i = 0; i < 100; ++i) cases[2].rows += "<x>";
    for (int i = 0; i < 100; ++i) cases[2].rows += "</x>";
    cases[3].rows = "<row";
    for (int i = 0; i < 300; ++i) cases[3].rows += " a" + std::to_string(i) + "=\"\"";
    cases[3].rows += "/>";
    cases[4].rows = "<row";
    for (int i = 0; i < 300; ++i) cases[4].rows += " a" + std::to_string(i) + "=\"" + std::string(300, 'x') + "\"";
    cases[4].rows += "/>";
    for (int i = 0; i < 1 << 20; ++i) cases[5].rows += "<x/>";
    for (const Case& c : cases) {
        qlktest::XlsxWorkbook book;
        book.sheets = {"<row><c t=\"inlineStr\"><is><t>收件人</t></is></c></row>" + c.rows};
        book.Write(folder_.File(c.name));
        program_.Dialogs().AnswerMessage();
        Open(folder_.File(c.name).string());
        EXPECT_EQ(program_.Dialogs().MessageTexts().back(), std::string("表格文件“") + c.name + "”太大，无法导入（" +
                                                                c.limit + "）！请分成几个较小的文件后分别导入。");
        EXPECT_FALSE(Form21->Visible());
        EXPECT_FALSE(Form3->Visible());
        EXPECT_FALSE(Form18->ImportRunning());
    }
    EXPECT_EQ(Orders("count(*)"), (Rows{{"0"}}));
}

}  // namespace
