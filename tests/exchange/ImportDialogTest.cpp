// The import dialog as the user drives it: the kind it remembers, the switch to the local shop,
// and fixed-format files imported through the worker into the order file, with the end steps,
// the short-file message, a failure part-way and one import at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "contents/MergeThread.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "exchange/ImportSteps.h"
#include "exchange/ImportThread.h"
#include "exchange/domain/FixedFormat.h"
#include "exchange/domain/FixedImport.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "platform/os/IniFiles.h"
#include "platform/text/Gbk.h"
#include "support/Encoded.h"
#include "support/EventLoop.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "Sandbox.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;
using qlktest::StartedProgram;

class ImportDialog : public ::testing::Test {
protected:
    void Start() { program_.Start(); }

    // A file in the test's folder holding `utf8` as GBK (or as it stands).
    std::string Write(const std::string& name, const std::string& utf8, bool gbk = true) {
        const std::string path = folder_.File(name).string();
        std::ofstream(path, std::ios::binary) << (gbk ? qlk::gbk::FromUtf8(utf8) : utf8);
        return path;
    }

    // 导入 under 普通订单 without waiting.
    void PressImport(const std::string& path) {
        Form18->RadioButton2->SetChecked(true);
        Form18->Edit2->SetText(path);
        Form18->SpeedButton6->Click();
    }
    // The worker's run and the merge run it starts, to their ends.
    static void WaitForImport() {
        if (Form18->ImportThread) Form18->ImportThread->WaitFor();
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    }
    void Import(const std::string& path) {
        PressImport(path);
        WaitForImport();
    }
    // A file of `count` orders, 客户1 to 客户<count>, each its own recipient.
    std::string ManyOrders(int count) {
        std::string lines;
        for (int i = 1; i <= count; ++i)
            lines += "客户" + std::to_string(i) + ",13800000000,北京市朝阳区建国路1号,书,,1\r\n";
        return Write("many.txt", lines);
    }
    // Presses 导入 on a file of `count` orders and waits until the worker has stored some.
    void StartStoringManyOrders(int count) {
        Form18->Show();
        PressImport(ManyOrders(count));
        ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form14->Label1->Caption().starts_with("已导入订单数量："); }))
            << "the worker stores rows";
    }

    Rows Orders(const std::string& columns) const {
        return Query(folder_.OrderDb(), "select " + columns + " from shou order by id");
    }

    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

const char* const kFourFields =
    "收件人,电话,省,市,区县,乡镇街道具体地址,品名,规格,数量,单价,付款总额,代收金额,备注\r\n"
    "王五,13700137000,浙江省,杭州市,西湖区,文三路100号,连衣裙,红色,1,199,199,0,\r\n"
    "赵六,13600136000,,上海市,浦东新区,世纪大道1号,运动鞋,42码,2,299,,25,货到付款\r\n"
    "钱七,0571 88886666,江苏省,南京市,江心洲,中山路1号,围巾,灰,,9,9, ,\r\n";

TEST_F(ImportDialog, FixedFileFillsTheLocalListSortedAscendingAndMerged) {
    Start();
    Form1->TimeAscending = 0;
    Form18->Show();
    Import(Write("orders.csv", kFourFields));

    const Rows rows = Orders(
        "订单号,tid,channel,statu,gid,姓名,电话,手机,固话,省,城市,区,详细地址,地址,品名,规格,数量,总数量,单价,付款总额,代收金额,"
        "cod,type,卖家备注,ifnull(国家,'<null>'),内件信息,creatime,pay_time,paytime");
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::string> keys;
    for (const auto& row : rows) {
        EXPECT_EQ(row[0].size(), 15u) << row[0];
        EXPECT_EQ(row[1], row[0]);
        EXPECT_EQ(row[2], "OTHERS");
        EXPECT_EQ(row[3], "等待发货");
        EXPECT_FALSE(row[25].empty()) << "contents text";
        EXPECT_EQ(row[26], row[27]);
        EXPECT_EQ(row[27], row[28]);
        keys.insert(row[0]);
    }
    EXPECT_EQ(keys.size(), 3u);
    const std::vector<std::string> wang = {"王五",   "13700137000", "13700137000",
                                           "",       "浙江省",      "杭州市",
                                           "西湖区", "文三路100号", "浙江省杭州市西湖区文三路100号",
                                           "连衣裙", "红色",        "1",
                                           "1",      "199.0",       "199.0",
                                           "",       "0",           "",
                                           "",       "<null>"};
    EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 5, rows[0].begin() + 25), wang);
    const std::vector<std::string> zhao = {"赵六",     "13600136000", "13600136000",
                                           "",         "上海市",      "上海市",
                                           "浦东新区", "世纪大道1号", "上海市浦东新区世纪大道1号",
                                           "运动鞋",   "42码",        "2",
                                           "2",        "299.0",       "",
                                           "25.0",     "1",           "cod",
                                           "货到付款", "<null>"};
    EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 5, rows[1].begin() + 25), zhao);
    // 江心洲 is no district of 南京市 in the region table: the waybill takes its second row.
    EXPECT_EQ(rows[2][7], "");
    EXPECT_EQ(rows[2][8], "0571");
    EXPECT_EQ(rows[2][16], "1");
    EXPECT_EQ(rows[2][24], Query(folder_.OrderDb(), "select 地区 from code where 城市='南京市' order by rowid")[1][0]);

    EXPECT_EQ(Form1->TimeAscending, 1);
    EXPECT_EQ(Form1->List.OrderBy.Text(), " order by pay_time,tid,orderno");
    EXPECT_EQ(Form1->DBGridEh1->Columns()->Items(3)->Title()->SortMarker(), smUpEh);
    EXPECT_FALSE(Form18->Visible());
    EXPECT_FALSE(Form18->ImportRunning());
    EXPECT_EQ(Form1->OrdersChanged, 0) << "the merge run took the change";
    EXPECT_EQ(Form1->ADOQuery1->RecordCount(), 3) << "the reopened list shows the imported orders";
    EXPECT_TRUE(Form14->Visible());
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：3") << "the count stays until OK";
    ASSERT_TRUE(Form14->Button1->Visible());
    Form14->Button1->Click();
    EXPECT_FALSE(Form14->Visible());
}

// A one-field address is cut at a district the region table knows, not at the 市 inside its name.
TEST_F(ImportDialog, AOneFieldAddressKeepsADistrictTheRegionTableKnows) {
    Start();
    Form18->Show();
    Import(Write("orders.txt", "王五,13700137000,山东省青岛市市南区香港中路10号,书,,1\r\n"));
    EXPECT_EQ(Orders("省,城市,区,详细地址"), (Rows{{"山东省", "青岛市", "市南区", "香港中路10号"}}));
    if (Form14->Button1->Visible()) Form14->Button1->Click();
}

// A file that gives a recipient's mobile and no landline or buyer: its orders, and an order of
// the same recipient entered by hand with those columns empty, are one recipient's and merge.
TEST_F(ImportDialog, OrdersOfOneRecipientMergeThoughTheFileLeavesColumnsOut) {
    qlktest::Execute(
        folder_.OrderDb(),
        "insert into shou (tid,订单号,orderno,ordercount,gid,statu,姓名,name,手机,固话,buyer_nick,详细地址,"
        "pay_time,付款总额) values ('M1','M1',1,1,0,'等待发货','张三','张三','13800000001','','',"
        "'文三路1号','2023-12-11 09:00:00',5)");
    Start();
    Form1->CheckBox47->SetChecked(true);
    Import(Write("orders.csv",
                 "收件人,电话,地址,品名,规格,数量,单价,付款总额,代收金额,备注\r\n"
                 "张三,13800000001,浙江省杭州市西湖区文三路1号,T恤,红,1,10,10,0,\r\n"
                 "张三,13800000001,浙江省杭州市西湖区文三路1号,裤子,黑,1,20,20,0,\r\n"));
    EXPECT_EQ(Orders("ifnull(固话,'<null>'), ifnull(buyer_nick,'<null>')"),
              (Rows{{"", ""}, {"<null>", "<null>"}, {"<null>", "<null>"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(distinct tid), max(ordercount), sum(付款总额) from shou"),
              (Rows{{"1", "3", "35.0"}}));
    Form14->Button1->Click();
}

TEST_F(ImportDialog, AnAscendingListKeepsItsOrderClause) {
    Start();
    Form1->TimeAscending = 1;
    Form1->List.OrderBy = " order by tid";
    Import(Write("orders.csv", kFourFields));
    EXPECT_EQ(Form1->List.OrderBy.Text(), " order by tid");
    EXPECT_EQ(Form1->DBGridEh1->Columns()->Items(3)->Title()->SortMarker(), smUpEh);
}

TEST_F(ImportDialog, Utf8TextFileKeepsItsNames) {
    Start();
    Import(Write("orders.txt", "\xEF\xBB\xBF孙七，13500135000，江苏省南京市鼓楼区中山路1号，围巾，灰色，1，😀送礼\r\n",
                 false));
    EXPECT_EQ(Orders("姓名,城市,卖家备注"), (Rows{{"孙七", "南京市", "😀送礼"}}));
}

// A UTF-8 file whose first lines are plain ASCII is read as UTF-8 all through; a NUL is no
// character: it is left out, every order stored, and the closing text names its line.
TEST_F(ImportDialog, ATextIsReadByItsWholeBytesAndANulIsLeftOut) {
    Start();
    std::string english;
    for (int n = 1; n <= 3; ++n)
        english += "Tom" + std::to_string(n) + ",13800000001,Beijing Jianguo Road 1,book,,1\r\n";
    Import(Write("english.txt", english + "张三,13800000002,北京市朝阳区建国路1号,书,,1\r\n", false));
    EXPECT_EQ(Orders("姓名,城市").back(), (std::vector<std::string>{"张三", "北京市"}));
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：4");
    Form14->Button1->Click();

    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    Import(Write("nul.txt",
                 "甲,13800000000,北京市朝阳区丙路3号,纸,,1\r\n李" + std::string(1, '\0') +
                     "四,13800000001,北京市朝阳区甲路1号,书,,1\r\n王五,13800000002,北京市朝阳区乙路2号,笔,,1\r\n"));
    EXPECT_EQ(Orders("姓名"), (Rows{{"甲"}, {"李四"}, {"王五"}}));
    EXPECT_EQ(
        Form14->Label1->Caption(),
        "已导入订单数量：3。文件第2行有空字符（NUL）或无法识别的字节，已略去或以“\uFFFD”代替，共涉及1行（订单：李四），"
        "请核对这些行的订单。");
    Form14->Button1->Click();

    // "Unicode text" saved without its mark: read as UTF-16 by the shape of its bytes.
    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    Import(Write(
        "unicode.txt",
        qlktest::Encoded("张三,13800000001,北京市朝阳区甲路1号,书,,1\r\n李四,13800000002,北京市朝阳区乙路2号,笔,,1\r\n",
                         "UTF-16LE"),
        false));
    EXPECT_EQ(Orders("姓名,城市"), (Rows{{"张三", "北京市"}, {"李四", "北京市"}}));
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：2");
    Form14->Button1->Click();
}

// Files of spreadsheet programs (fixtures/make_text_fixtures.py) and of editors, in UTF-8 with
// the faults real files have, read as UTF-8 all through: every order stored as written, and the
// closing text names the line of the first byte replaced.
TEST_F(ImportDialog, AUtf8TextWithAStrayByteOrCutAtItsEndStaysUtf8) {
    Start();
    const std::string cut = folder_.File("cut.txt").string();
    std::filesystem::copy_file(kFixtures / "cut-last-character-libreoffice.txt", cut);
    Import(cut);
    EXPECT_EQ(
        Form14->Label1->Caption(),
        "已导入订单数量：200。文件第201行有空字符（NUL）或无法识别的字节，已略去或以“\uFFFD”代替，共涉及1行（订单：买家200），"
        "请核对这些行的订单。");
    Form14->Button1->Click();
    const Rows cutRows = Orders("姓名,城市,卖家备注");
    ASSERT_EQ(cutRows.size(), 200u);
    EXPECT_EQ(cutRows.front(), (std::vector<std::string>{"买家1", "杭州市", "第1单"}));
    EXPECT_EQ(cutRows.back(), (std::vector<std::string>{"买家200", "杭州市", "第200\uFFFD\uFFFD"}));

    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    std::string stray = "收件人,电话,地址,品名,规格,数量,备注\r\n";
    for (int n = 1; n <= 30; ++n)
        stray += "买家" + std::to_string(n) + ",13800000000,浙江省杭州市西湖区文三路1号,衣服,红,1," +
                 (n == 20 ? "Caf\xE9" : "") + "\r\n";
    Import(Write("stray.txt", stray, false));
    EXPECT_EQ(
        Form14->Label1->Caption(),
        "已导入订单数量：30。文件第21行有空字符（NUL）或无法识别的字节，已略去或以“\uFFFD”代替，共涉及1行（订单：买家20），"
        "请核对这些行的订单。");
    Form14->Button1->Click();
    const Rows strayRows = Orders("姓名,卖家备注");
    ASSERT_EQ(strayRows.size(), 30u);
    EXPECT_EQ(strayRows[0][0], "买家1");
    EXPECT_EQ(strayRows[19], (std::vector<std::string>{"买家20", "Caf\uFFFD"}));

    // Orders pasted in GBK into a twentieth of the lines after a mark: read as GBK, and named.
    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    std::string pasted = "\xEF\xBB\xBF收件人,电话,地址,品名,规格,数量,备注\r\n";
    for (int n = 1; n <= 100; ++n) {
        const std::string line = "买家" + std::to_string(n) + ",13800000000,浙江省杭州市西湖区文三路" +
                                 std::to_string(n) + "号,衣服,红,1,\r\n";
        pasted += n % 20 == 10 ? qlk::gbk::FromUtf8(line) : line;
    }
    Import(Write("pasted.txt", pasted, false));
    EXPECT_EQ(Form14->Label1->Caption(),
              "已导入订单数量：100。文件按UTF-8编码读出，但第11、31、51、71、91行有GBK编码的文字"
              "（多为从别处粘贴），已按GBK读出，共涉及5行，请核对。");
    Form14->Button1->Click();
    const Rows pastedRows = Orders("姓名,城市");
    ASSERT_EQ(pastedRows.size(), 100u);
    EXPECT_EQ(pastedRows[0], (std::vector<std::string>{"买家1", "杭州市"}));
    EXPECT_EQ(pastedRows[9], (std::vector<std::string>{"买家10", "杭州市"}));
    EXPECT_EQ(pastedRows[99], (std::vector<std::string>{"买家100", "杭州市"}));
}

// The encoding a file is read in is told where its text chose one other than GBK and UTF-8, or
// where it was read as GBK though too little of it shows which: a shop of Japanese goods in GBK is
// read whole and told nothing; Big5 orders are read as Big5 and told; a Big5 name or two is read
// as GBK and told it may be Big5.
TEST_F(ImportDialog, TheEncodingAFileIsReadInIsToldWhereItsTextChoseIt) {
    Start();
    std::string kana;
    for (int n = 1; n <= 50; ++n)
        kana += "张伟" + std::to_string(n) + ",13800000000,浙江省杭州市西湖区文三路" + std::to_string(n) + "号," +
                (n % 2 ? "ポケモンカード卡牌" : "サンリオクロミ抱枕") + ",,1,\r\n";
    std::string big5;
    for (int n = 1; n <= 5; ++n)
        big5 += "林志明" + std::to_string(n) + ",0912345678,台北市信義區信義路五段" + std::to_string(n) +
                "號,保溫杯,,1,\r\n";
    const std::string ifGarbled = "，请核对；如有乱码，请将文件另存为UTF-8编码后重新导入。";
    const struct {
        const char* what;
        std::string bytes;
        std::string closing;
        std::vector<std::string> first;  // recipient and goods, where the file is read right
    } cases[] = {
        {"GBK of goods named in kana", qlk::gbk::FromUtf8(kana), "已导入订单数量：50", {"张伟1", "ポケモンカード卡牌"}},
        {"Big5",
         qlktest::Encoded(big5, "BIG5"),
         "已导入订单数量：5。文件按繁体(Big5)编码读出" + ifGarbled,
         {"林志明1", "保溫杯"}},
        {"a Big5 name",
         qlktest::Encoded("王俊,0912345678,,,,1,\r\n", "BIG5"),
         "已导入订单数量：1。文件按GBK编码读出，但也可能是繁体(Big5)编码" + ifGarbled,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        const std::string path = folder_.File("encoded.txt").string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        Import(path);
        EXPECT_EQ(Form14->Label1->Caption(), c.closing);
        Form14->Button1->Click();
        if (!c.first.empty()) {
            EXPECT_EQ(Orders("姓名,品名").front(), c.first);
        }
    }
}

// Orders pasted in UTF-8 into a twentieth of the lines of a GBK file: the file stays GBK, the
// pasted lines are read as UTF-8, and the closing text names the first of them and how many
// there are.
TEST_F(ImportDialog, AGbkTextWithUtf8LinesPastedReadsThemAndNamesThem) {
    Start();
    std::string pasted = qlk::gbk::FromUtf8("收件人,电话,地址,品名,规格,数量,备注\r\n");
    Rows expected;
    for (int n = 1; n <= 100; ++n) {
        const std::string line = "买家" + std::to_string(n) + ",13800000000,浙江省杭州市西湖区文三路" +
                                 std::to_string(n) + "号,衣服,红,1,\r\n";
        pasted += n % 20 == 10 ? line : qlk::gbk::FromUtf8(line);
        expected.push_back({"买家" + std::to_string(n), "杭州市", "衣服"});
    }
    Import(Write("pasted.txt", pasted, false));
    EXPECT_EQ(Form14->Label1->Caption(),
              "已导入订单数量：100。文件按GBK编码读出，但第11、31、51、71、91行有UTF-8编码的文字"
              "（多为从别处粘贴），已按UTF-8读出，共涉及5行，请核对。");
    Form14->Button1->Click();
    EXPECT_EQ(Orders("姓名,城市,品名"), expected);
}

// A CSV file of the fixed layout as Excel writes it (fixtures/make_text_fixtures.py): an address
// typed over two lines with Alt+Enter and a remark of two lines stay in their orders, read as the
// program wrote them, without its quotes.
TEST_F(ImportDialog, ACellOverLinesOfASpreadsheetsCsvStaysInItsOrder) {
    Start();
    const std::string path = folder_.File("orders.csv").string();
    std::filesystem::copy_file(kFixtures / "alt-enter-excel.csv", path);
    Import(path);
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：3");
    Form14->Button1->Click();
    EXPECT_EQ(Orders("姓名,手机,地址,品名,数量,卖家备注"),
              (Rows{{"张三", "13800138000", "浙江省杭州市西湖区\n文三路200号", "杯子", "1", ""},
                    {"李四", "13900139000", "北京市朝阳区建国路88号", "帽子", "2", "加急"},
                    {"王五", "13700137000", "上海市浦东新区世纪大道1号", "雨伞", "1", "请放门卫\n谢谢"}}));
}

// Files of the fixed layout as Python's csv module writes them (fixtures/make_text_fixtures.py):
// lines another dialect appended after CR LF lines end where they end, and a cell over lines stays
// in its order under a short header and beside a quoted comma, its quotes no characters.
TEST_F(ImportDialog, EachLineBreakOfAFixedLayoutFileEndsALineWhereTheNextLineIsAnOrder) {
    Start();
    const struct {
        const char* name;
        int orders;
        std::size_t addressesOverLines;
    } cases[] = {
        {"excel-then-unix.csv", 70, 2},
        {"alt-enter-quoted-comma.txt", 3, 2},
        {"alt-enter-short-header.txt", 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        const std::string path = folder_.File(c.name).string();
        std::filesystem::copy_file(kFixtures / c.name, path, std::filesystem::copy_options::overwrite_existing);
        Import(path);
        EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：" + std::to_string(c.orders));
        Form14->Button1->Click();
        const Rows rows = Orders("手机,地址,卖家备注");
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.orders));
        std::size_t overLines = 0;
        for (const auto& row : rows) {
            // Every order has its own phone, and no remark took another order's line.
            EXPECT_NE(row[0].find("138"), std::string::npos) << row[1];
            EXPECT_EQ(row[2].find("138"), std::string::npos) << row[2];
            overLines += row[1].find('\n') != std::string::npos;
        }
        EXPECT_EQ(overLines, c.addressesOverLines);
        Form18->Show();
    }
}

// A file holding both a remark typed on over a line and a line pasted in with an LF of its own is
// asked about each apart, the second question counting with the first answer; 否 then 是 gives
// the orders the writer meant, and nothing is stored while asked.
TEST_F(ImportDialog, LinesPastedInAndARemarkOverALineAreAskedAboutApart) {
    Start();
    const std::string path = Write("pasted.txt",
                                   "收件人,电话,地址,品名,规格,数量,备注\r\n"
                                   "买家1,13800000001,浙江省杭州市西湖区文三路1号,保温杯,白,2,\r\n"
                                   "买家2,13800000002,北京市朝阳区建国路2号,帽子,红,1,快发\r\n"
                                   "买家3,13800000003,上海市浦东新区世纪大道3号,雨伞,蓝,1,加急\n王五,13700137000\r\n"
                                   "买家4,13800000004,广州市天河区天河路4号,毛巾,白,1,到付\n"
                                   "买家5,13800000005,深圳市南山区科技园5号,拖鞋,黑,1,送货上门\r\n"
                                   "买家6,13800000006,成都市武侯区人民南路6号,茶叶,,1,\r\n");
    auto question = [](int line, int apart, int joined) {
        const std::string a = std::to_string(apart), j = std::to_string(joined);
        return "第" + std::to_string(line) +
               "行末尾的换行后面像是另一条订单，但与前面连起来也正好是一条完整的订单（一格内容分成了几行）。"
               "在这些换行处分开共读出" +
               a + "条订单；连起来读为" + j + "条。是否在这些换行处分开？\n\n是：分开，按" + a +
               "条订单导入；否：连起来，按" + j + "条订单导入。";
    };
    const struct {
        int first, second;
        std::string secondQuestion;
        std::vector<std::string> names;
    } answers[] = {
        {IDNO, IDYES, question(6, 6, 5), {"买家1", "买家2", "买家3", "买家4", "买家5", "买家6"}},
        {IDYES, IDNO, question(6, 7, 6), {"买家1", "买家2", "买家3", "王五", "买家4", "买家6"}},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.first == IDYES ? "是, 否" : "否, 是");
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Form18->Show();
        auto nothingStored = [this] { EXPECT_TRUE(Orders("id").empty()); };
        program_.Dialogs().AnswerMessage(a.first, nothingStored).AnswerMessage(a.second, nothingStored);
        const std::size_t shown = program_.Dialogs().Messages().size();
        Import(path);
        ASSERT_EQ(program_.Dialogs().Messages().size(), shown + 2);
        EXPECT_EQ(program_.Dialogs().Messages()[shown].text, question(4, 7, 6));
        EXPECT_EQ(program_.Dialogs().Messages()[shown + 1].text, a.secondQuestion);
        Form14->Button1->Click();
        Rows names;
        for (const std::string& name : a.names) names.push_back({name});
        EXPECT_EQ(Orders("姓名"), names);
    }
}

// A line break that may end an order or stand in a remark is asked about before anything is
// stored, and the answer chooses the reading; a stray quote of a file whose quotes read as a
// spreadsheet program's (fixtures/make_text_fixtures.py) gets the spreadsheet road's question, and
// 否 stores nothing. 取消 while asked, or the program's end, stores nothing and hangs nothing.
TEST_F(ImportDialog, AFixedFileThatReadsTwoWaysIsAskedAboutBeforeAnythingIsStored) {
    Start();
    const std::string path = Write("contact.csv",
                                   "收件人,电话,地址,品名,规格,数量,备注\r\n"
                                   "买家1,13800000001,浙江省杭州市西湖区文三路1号,保温杯,白,2,\r\n"
                                   "买家2,13800000002,北京市朝阳区建国路2号,帽子,红,1,快发,谢谢\r\n"
                                   "买家3,13800000003,上海市浦东新区世纪大道3号,雨伞,,1,加急\n王五,13700137000\r\n");
    const std::string question =
        "第4行末尾的换行后面像是另一条订单，但与前面连起来也正好是一条完整的订单（一格内容分成了几行）。"
        "在这些换行处分开共读出4条订单；连起来读为3条。是否在这些换行处分开？\n\n"
        "是：分开，按4条订单导入；否：连起来，按3条订单导入。";
    const struct {
        int answer;
        Rows stored;
    } answers[] = {
        {IDYES,
         {{"买家1", "13800000001", ""},
          {"买家2", "13800000002", "快发,谢谢"},
          {"买家3", "13800000003", "加急"},
          {"王五", "13700137000", ""}}},
        {IDNO,
         {{"买家1", "13800000001", ""},
          {"买家2", "13800000002", "快发,谢谢"},
          {"买家3", "13800000003", "加急\n王五,13700137000"}}},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer == IDYES ? "是" : "否");
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Form18->Show();
        // Nothing is stored while the seller is asked.
        program_.Dialogs().AnswerMessage(a.answer, [this] { EXPECT_TRUE(Orders("id").empty()); });
        const std::size_t shown = program_.Dialogs().Messages().size();
        Import(path);
        ASSERT_EQ(program_.Dialogs().Messages().size(), shown + 1);
        EXPECT_EQ(program_.Dialogs().Messages().back().text, question);
        EXPECT_EQ(program_.Dialogs().Messages().back().caption, "提示信息");
        EXPECT_EQ(program_.Dialogs().Messages().back().flags, static_cast<unsigned>(MB_YESNO));
        EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：" + std::to_string(a.stored.size()));
        Form14->Button1->Click();
        EXPECT_EQ(Orders("姓名,手机,卖家备注"), a.stored);
    }

    // 取消 on the progress window while asked.
    Form18->Show();
    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    program_.Dialogs().AnswerMessage(IDYES, [] { Form14->Button2->Click(); });
    Import(path);
    EXPECT_TRUE(Orders("id").empty());
    EXPECT_EQ(Form14->Label1->Caption(), qlk::exchange::ImportCancelledText(0));
    EXPECT_FALSE(Form18->ImportRunning());
    Form14->Button1->Click();

    // The stray quote: 否 stores nothing and leaves the dialog open, 是 stores what was read.
    const std::string stray = folder_.File("stray.csv").string();
    std::filesystem::copy_file(kFixtures / "stray-quote-unquoted.csv", stray);
    program_.Dialogs().AnswerMessage(IDNO);
    Import(stray);
    ASSERT_EQ(program_.Dialogs().Messages().size(), 4u);
    EXPECT_EQ(
        program_.Dialogs().Messages().back().text,
        "第3行“备注”列的双引号到第5行才结束，第4行到第5行开头都读成了这一个单元格的文字（其中有“电话”为13800000003的订单）。"
        "共读出5条订单；"
        "若双引号是多输入的，应为7条。是否继续导入？\n\n是：按读出的内容导入；否：不导入任何订单。");
    EXPECT_EQ(program_.Dialogs().Messages().back().flags, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_TRUE(Orders("id").empty());
    EXPECT_FALSE(Form14->Visible());
    EXPECT_TRUE(Form18->Visible());
    EXPECT_FALSE(Form18->ImportRunning());
    program_.Dialogs().AnswerMessage(IDYES);
    Import(stray);
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：5");
    Form14->Button1->Click();
    const Rows read = Orders("姓名,卖家备注");
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[1][0], "买家2");
    EXPECT_TRUE(read[1][1].starts_with("急件\r\n买家3,")) << read[1][1];

    // The program ends while the worker waits to ask: nothing is shown or stored.
    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    Form18->Show();
    {
        TThread::SynchronizeHold hold;
        PressImport(path);
        qlk::app::DestroyForms();
    }
    EXPECT_TRUE(Orders("id").empty());
}

// Fixed lines brought again (fixtures/make_orders_again.py): the csv module's file, then
// LibreOffice's CSV export of it (every text quoted, phones and quantities as numbers) with a line
// appended. Another file's lines are named by recipient and goods: 是 skips the lines the list
// holds, the two equal lines of 孙一 each once, and stores the new one; 否 stores them again under
// new keys, as a returning buyer's, though never the line this very file brought; 取消 stores
// nothing.
TEST_F(ImportDialog, AFixedFileBroughtAgainAsksToSkipTheLinesTheListHolds) {
    Start();
    Form18->Show();
    auto file = [&](const char* name) {
        const std::string path = folder_.File(name).string();
        std::filesystem::copy_file(kFixtures / name, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    };
    const std::string first = file("fixed-again-python.csv"), again = file("fixed-again-libreoffice.txt");
    Import(first);
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：4");
    Form14->Button1->Click();
    const Rows stored = Orders("订单号,姓名,品名,数量");
    const std::string alike =
        "文件中有4个没有订单号的订单与订单列表中已有的订单相同（第2行 孙一 酒杯×6；第3行 孙一 酒杯×6；第4行 周二 "
        "红酒 赤霞珠×2；第5行 吴三 开瓶器×1），是否跳过这些订单？\n\n同一个文件另存后再导入，请选“是”；如果是买家再次购买的"
        "新订单，请选“否”，按新订单导入。";
    const struct {
        std::vector<int> answers;
        std::vector<std::string> questions;
        const char* closing;  // nullptr: nothing was stored
        std::size_t rows;
    } answers[] = {
        {{IDCANCEL}, {alike}, nullptr, 4},
        {{IDYES}, {alike}, "已导入订单数量：1，已跳过4个已在订单列表中的订单", 5},
        // The appended line came with this very file: it is skipped either way.
        {{IDNO, IDNO},
         {"文件中有1个订单已在订单列表中（第6行），是否跳过这些订单？", alike},
         "已导入订单数量：4，已跳过1个已在订单列表中的订单",
         9},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answers.front());
        // Nothing is stored while the seller is asked.
        const std::size_t before = Orders("id").size();
        for (const int answer : a.answers)
            program_.Dialogs().AnswerMessage(answer, [&] { EXPECT_EQ(Orders("id").size(), before); });
        const std::size_t shown = program_.Dialogs().Messages().size();
        Import(again);
        ASSERT_EQ(program_.Dialogs().Messages().size(), shown + a.questions.size());
        for (std::size_t q = 0; q < a.questions.size(); ++q) {
            EXPECT_EQ(program_.Dialogs().Messages()[shown + q].text, a.questions[q]);
            EXPECT_EQ(program_.Dialogs().Messages()[shown + q].flags, static_cast<unsigned>(MB_YESNOCANCEL));
        }
        if (a.closing) {
            EXPECT_EQ(Form14->Label1->Caption(), a.closing);
            Form14->Button1->Click();
        } else {
            EXPECT_FALSE(Form14->Visible());
            EXPECT_FALSE(Form18->ImportRunning());
        }
        EXPECT_EQ(Orders("id").size(), a.rows);
        if (a.answers.front() == IDYES) {
            const Rows now = Orders("订单号,姓名,品名,数量");
            EXPECT_EQ(Rows(now.begin(), now.begin() + 4), stored);
            EXPECT_EQ(now[4][1], "郑四");
        }
    }
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(distinct 订单号) from shou"), (Rows{{"9"}}))
        << "否 gives new keys";
}

TEST_F(ImportDialog, ShortOrUnreadableFileGivesTheMessageAndStoresNothing) {
    Start();
    const std::string message = "Excel表格文件打开失败,请输入正确的文件名或关闭已打开的Excel！";
    for (const std::string& path : {Write("five.txt", "ab,cd"), folder_.File("missing.txt").string()}) {
        Form18->Show();
        Form1->MergeThread = nullptr;
        Import(path);
        EXPECT_TRUE(Form14->Visible()) << path;
        EXPECT_EQ(Form14->Label1->Caption(), message) << path;
        EXPECT_TRUE(Form14->Button1->Visible()) << path;
        EXPECT_TRUE(Form18->Visible()) << path;
        EXPECT_EQ(Form1->MergeThread, nullptr) << path;
        EXPECT_TRUE(Form18->SpeedButton6->Enabled()) << path;
        Form14->Button1->Click();
    }
    EXPECT_TRUE(Orders("id").empty());
}

TEST_F(ImportDialog, StrayBytesAndUnclosedQuotesLoseNoOrder) {
    Start();
    // `remark` in GBK bytes.
    auto line = [](int n, const std::string& remark) {
        return qlk::gbk::FromUtf8("买家" + std::to_string(n) + ",13800000000,浙江省杭州市西湖区文三路1号,衣服,红,1,") +
               remark;
    };
    const std::string header = qlk::gbk::FromUtf8("收件人,电话,地址,品名,规格,数量,备注\r\n");
    // A bad byte before a comma and before a lost line feed.
    std::string stray = header + line(1, "") + "\n";
    stray.insert(stray.find(',', header.size()), "\xE9");
    stray += line(2, "Caf\xE9") + "\n" + line(3, "ok") + "\n";
    std::ofstream(folder_.File("stray.csv"), std::ios::binary) << stray;
    Import(folder_.File("stray.csv").string());
    EXPECT_EQ(Orders("姓名,电话,卖家备注"), (Rows{{"买家1\uFFFD", "13800000000", ""},
                                                  {"买家2", "13800000000", "Caf\uFFFD"},
                                                  {"买家3", "13800000000", "ok"}}));

    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    std::string unclosed = header + line(0, qlk::gbk::FromUtf8("\"急件")) + "\r\n";
    for (int n = 1; n <= 50; ++n) unclosed += line(n, qlk::gbk::FromUtf8("备注" + std::to_string(n))) + "\r\n";
    std::ofstream(folder_.File("quote.csv"), std::ios::binary) << unclosed;
    Import(folder_.File("quote.csv").string());
    const Rows rows = Orders("姓名,卖家备注");
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"买家0", "\"急件"}));
    EXPECT_EQ(rows[50], (std::vector<std::string>{"买家50", "备注50"}));
}

// Nothing is quoted in the fixed layouts: a quote is an ordinary character and every comma ends
// a field, so a remark opened with a quote, a goods name ending in an inch mark and a remark
// closed with a quote some orders on each stay in their own order, and every order is stored. In
// a text file the full-width comma of a remark separates as a comma does.
TEST_F(ImportDialog, AQuoteIsAnOrdinaryCharacterInTheFixedLayouts) {
    Start();
    auto order = [](int n, const std::string& goods, const std::string& remark) {
        return "买家" + std::to_string(n) + ",13800000000,北京市朝阳区甲路1号," + goods + ",,1," + remark + "\r\n";
    };
    std::string lines = "收件人,电话,地址,品名,规格,数量,备注\r\n";
    for (int n = 1; n <= 36; ++n)
        lines += order(n, n == 5 ? "显示器27\"" : "书", n == 1 ? "\"急件" : n == 9 ? "请放门口，谢谢\"" : "");
    for (const char* name : {"orders.csv", "orders.txt"}) {
        SCOPED_TRACE(name);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Form18->Show();
        Import(Write(name, lines));
        EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：36");
        Form14->Button1->Click();
        const Rows rows = Orders("姓名,品名,ifnull(卖家备注,'')");
        ASSERT_EQ(rows.size(), 36u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"买家1", "书", "\"急件"}));
        EXPECT_EQ(rows[4], (std::vector<std::string>{"买家5", "显示器27\"", ""}));
        EXPECT_EQ(rows[8][2], std::string(name) == "orders.txt" ? "请放门口,谢谢\"" : "请放门口，谢谢\"");
        EXPECT_EQ(rows[35][0], "买家36");
    }
}

// A field, or a remark of many fields, holds no more than one cell does on the other roads: the
// import stops before the line and names it, the orders before it stored.
TEST_F(ImportDialog, AFieldPastTheOneCellBoundStopsTheImportAtItsLine) {
    Start();
    const std::string bound(qlk::exchange::kFixedFormatFieldLimit, 'x');
    const std::string before =
        "甲,13800000000,北京市朝阳区甲路1号,书,,1\r\n乙,13800000001,北京市朝阳区乙路2号,笔,,1\r\n";
    std::string manyFields;
    for (std::size_t n = 0; n < qlk::exchange::kFixedFormatFieldLimit / 2; ++n) manyFields += "y,";
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"goods", "丙,13800000002,北京市朝阳区丙路3号," + bound + "x,,1\r\n"},
        {"a remark of many fields", "丙,13800000002,北京市朝阳区丙路3号,书,,1," + manyFields + "y\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Form18->Show();
        Import(Write("long.txt", before + c.line + "丁,13800000003,北京市朝阳区丁路4号,纸,,1\r\n", false));
        EXPECT_EQ(Form14->Label1->Caption(),
                  "第3行有一项内容超过16MB，无法导入，导入已停止。已导入2条订单，请检查这一行后从它开始重新导入。");
        EXPECT_EQ(Orders("姓名"), (Rows{{"甲"}, {"乙"}}));
        EXPECT_FALSE(Form18->ImportRunning());
        Form14->Button1->Click();
    }
    // A field of the bound itself is read.
    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    Import(Write("bound.txt", "丙,13800000002,北京市朝阳区丙路3号," + bound + ",,1\r\n", false));
    EXPECT_EQ(Orders("length(品名)"), (Rows{{std::to_string(bound.size())}}));
    Form14->Button1->Click();
    // A line of nothing but separators, past the bound, holds no field at all: it names no one and
    // is passed over.
    qlktest::Execute(folder_.OrderDb(), "delete from shou");
    Import(Write("commas.txt", before + std::string(20 << 20, ',') + "\r\n丁,13800000003,北京市朝阳区丁路4号,纸,,1\r\n",
                 false));
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：3");
    EXPECT_EQ(Orders("姓名"), (Rows{{"甲"}, {"乙"}, {"丁"}}));
    Form14->Button1->Click();
}

TEST_F(ImportDialog, AFilePastTheLimitIsNotReadAndNamedInTheMessage) {
    Start();
    const std::string path = Write("huge.csv", kFourFields);
    std::filesystem::resize_file(path, qlk::exchange::kFixedFormatFileLimit + 1);
    Form18->Show();
    Import(path);
    EXPECT_EQ(Form14->Label1->Caption(), "订单文件huge.csv超过64MB，无法导入！请分成几个较小的文件后分别导入。");
    EXPECT_TRUE(Form18->SpeedButton6->Enabled());
    Form14->Button1->Click();
    EXPECT_TRUE(Orders("id").empty());
}

TEST_F(ImportDialog, FailureKeepsTheRowsBeforeAndNamesTheLine) {
    qlktest::Execute(
        folder_.OrderDb(),
        "create trigger refuse before insert on shou when new.姓名='坏' begin select raise(abort, 'refused'); end");
    Start();
    Form18->Show();
    Form1->MergeThread = nullptr;
    Import(Write("orders.txt",
                 "甲,13800000001,北京市朝阳区甲路1号,书,,1\r\n"
                 "乙,13800000002,北京市朝阳区乙路2号,笔,,数量\r\n"
                 "坏,13800000003,北京市朝阳区丙路3号,纸,,1\r\n"
                 "丁,13800000004,北京市朝阳区丁路4号,墨,,1\r\n"));
    // Letters in 数量 leave it at its default; the line is stored.
    EXPECT_EQ(Orders("姓名,数量"), (Rows{{"甲", "1"}, {"乙", ""}}));
    EXPECT_EQ(Form14->Label1->Caption(), qlk::exchange::ImportStoppedText(3, 2));
    EXPECT_TRUE(Form14->Button1->Visible());
    EXPECT_TRUE(Form18->Visible());
    EXPECT_EQ(Form1->MergeThread, nullptr);
    EXPECT_FALSE(Form18->ImportRunning());
    EXPECT_EQ(Form1->ADOQuery1->RecordCount(), 2) << "the list was reopened";
}

// A failure past the first transaction, among the rows made while the file was left alone
// between two transactions: the rows before it are stored and named in the message.
TEST_F(ImportDialog, AFailureAfterTheFirstTransactionKeepsEveryRowBeforeIt) {
    qlktest::Execute(
        folder_.OrderDb(),
        "create trigger refuse before insert on shou when new.姓名='坏' begin select raise(abort, 'refused'); end");
    constexpr int kBad = qlk::exchange::kImportBatchRows + 5;
    std::string lines;
    for (int line = 1; line <= kBad + 5; ++line)
        lines += std::string(line == kBad ? "坏" : "甲") + ",13800000001,北京市朝阳区甲路1号,书,,1\r\n";
    Start();
    Form18->Show();
    Form1->MergeThread = nullptr;
    Import(Write("orders.txt", lines));
    EXPECT_EQ(Orders("count(*)"), (Rows{{std::to_string(kBad - 1)}}));
    EXPECT_EQ(Form14->Label1->Caption(), qlk::exchange::ImportStoppedText(kBad, kBad - 1));
}

// The run's end is recorded in the transaction of its last rows, also when those fill a whole
// transaction: a run told a success leaves no record that would take its rows out, and one whose
// end could not be recorded says what becomes of its rows.
TEST_F(ImportDialog, TheLastRowsGoWithTheRunsEnd) {
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger keep_record before delete on import_journal begin select raise(abort, 'kept'); "
                     "end");
    Start();
    Form18->Show();
    Form1->MergeThread = nullptr;
    Import(ManyOrders(qlk::exchange::kImportBatchRows));
    const int stored = std::stoi(Orders("count(*)")[0][0]);
    if (Query(folder_.OrderDb(), "select count(*) from import_journal")[0][0] == "0") {
        EXPECT_EQ(stored, qlk::exchange::kImportBatchRows);
        EXPECT_EQ(Form14->Label1->Caption(), qlk::exchange::ImportedCountText(stored));
    } else {
        // A slow run committed part of the file before its last rows.
        EXPECT_EQ(Form14->Label1->Caption(),
                  qlk::exchange::ImportStoppedText(stored + 1, stored, qlk::exchange::StoredRows::TakenOut))
            << "its rows are taken out: no success";
    }
}

// The rows made while the file is left alone between two transactions are stored as the others:
// a file of two order lines many times, one with cash on delivery and its further columns, gives
// rows that differ only in their keys and times.
TEST_F(ImportDialog, RowsMadeBetweenTwoTransactionsAreStoredAsTheOthers) {
    std::string lines = "收件人,电话,省,市,区县,乡镇街道具体地址,品名,规格,数量,单价,付款总额,代收金额,备注\r\n";
    constexpr int kLines = qlk::exchange::kImportBatchRows + 10;
    for (int line = 1; line <= kLines; ++line)
        lines += line % 3 == 0 ? "赵六,13600136000,,上海市,浦东新区,世纪大道1号,运动鞋,42码,2,299.5,,25,货到付款\r\n"
                               : "王五,13700137000,浙江省,杭州市,西湖区,文三路100号,连衣裙,红色,1,199,199,0,\r\n";
    Start();
    Form1->CheckBox47->SetChecked(false);  // one recipient's orders are not merged
    Form18->Show();
    Import(Write("orders.csv", lines));
    std::string columns;
    for (const auto& column : Query(folder_.OrderDb(), "select name from pragma_table_info('shou')")) {
        if (std::set<std::string>{"id", "订单号", "tid", "creatime", "pay_time", "paytime"}.contains(column[0]))
            continue;
        columns += (columns.empty() ? "" : ",") + ("typeof(\"" + column[0] + "\"),\"" + column[0] + "\"");
    }
    EXPECT_EQ(Orders("count(*)"), (Rows{{std::to_string(kLines)}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from (select distinct " + columns + " from shou)"),
              (Rows{{"2"}}));
}

TEST_F(ImportDialog, OneImportAtATimeAndKeysNeverRepeat) {
    qlktest::FakeTicks ticks;  // the clock stands still: every row falls in one second
    Start();
    const std::string path = ManyOrders(2500);
    Form18->Show();
    PressImport(path);
    TMyThread* first = Form18->ImportThread;
    EXPECT_FALSE(Form18->SpeedButton6->Enabled());
    EXPECT_FALSE(Form18->RadioButton1->Enabled());
    Form18->SpeedButton6->Click();
    EXPECT_EQ(Form18->ImportThread, first);
    WaitForImport();
    EXPECT_TRUE(Form18->SpeedButton6->Enabled());
    // The same orders in another file, stored again as a returning buyer's, as the seller chooses.
    std::string copy;
    for (int i = 1; i <= 2500; ++i) copy += "客户" + std::to_string(i) + ",13800000000,北京市朝阳区建国路1号,书,,1\n";
    program_.Dialogs().AnswerMessage(IDNO);
    Import(Write("again.txt", copy));
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*), count(distinct 订单号) from shou"), (Rows{{"5000", "5000"}}));
}

TEST_F(ImportDialog, ClosingTheProgramDuringAnImportKeepsTheRowsBeforeWhole) {
    Start();
    StartStoringManyOrders(2500);
    qlk::app::DestroyForms();
    EXPECT_EQ(Form18, nullptr);
    const Rows stored = Orders("姓名");
    EXPECT_FALSE(stored.empty());
    for (std::size_t i = 0; i < stored.size(); ++i) ASSERT_EQ(stored[i][0], "客户" + std::to_string(i + 1));
}

// 取消 on the progress window ends the run after the row it is storing: the rows before stay,
// and the window says how many.
TEST_F(ImportDialog, ACancelEndsTheImportAndSaysWhatItStored) {
    Start();
    StartStoringManyOrders(20000);
    ASSERT_TRUE(Form14->Button2->Visible());
    EXPECT_EQ(Form14->Button2->Caption(), "取消");
    Form14->Button2->Click();
    WaitForImport();
    const Rows stored = Orders("姓名");
    EXPECT_LT(stored.size(), 20000u);
    for (std::size_t i = 0; i < stored.size(); ++i) ASSERT_EQ(stored[i][0], "客户" + std::to_string(i + 1));
    EXPECT_EQ(Form14->Label1->Caption(), qlk::exchange::ImportCancelledText(static_cast<int>(stored.size())));
    EXPECT_FALSE(Form14->Button2->Visible());
    ASSERT_TRUE(Form14->Button1->Visible());
    EXPECT_TRUE(Form18->Visible());
    EXPECT_FALSE(Form18->ImportRunning());
    EXPECT_EQ(Form1->ADOQuery1->RecordCount(), static_cast<int>(stored.size()));
    Form14->Button1->Click();
    EXPECT_FALSE(Form14->Visible());
}

TEST_F(ImportDialog, ImportSwitchesToTheLocalShopBeforeItTestsTheName) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into tuser (用户名,密码,type,lb,sort) values ('店A','0','TB','淘宝',1)");
    Start();
    Form1->DBLookupComboboxEh1->SelectKeyValue(Variant("店A"));
    Form1->ComboBox5->SetItemIndex(2);
    Form18->Edit2->SetText("");
    program_.Dialogs().AnswerMessage();
    Form18->SpeedButton6->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{"请输入文件名！"});
    EXPECT_EQ(Form1->DBLookupComboboxEh1->Text(), "admin");
    EXPECT_EQ(Form1->ComboBox5->ItemIndex(), 0);
}

// 导入 from a platform shop leaves the local shop as choosing it in the shop box does: its waybill
// account, the template tab that fits it, its print mode and the download button, none of them
// the platform shop's.
class ImportFromAPlatformShop : public ::testing::Test {
protected:
    struct ShopShown {
        std::string account, tab, download;
        int providerMode = 0;
        bool operator==(const ShopShown&) const = default;
    };
    friend void PrintTo(const ShopShown& s, std::ostream* out) {
        *out << s.account << " / " << s.tab << " / " << s.download << " / mode " << s.providerMode;
    }
    void Choose(const std::string& shop) {
        ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant(shop))) << shop;
        Form1->DBLookupComboboxEh1CloseUp(Form1->DBLookupComboboxEh1);
    }
    static ShopShown Shown() {
        TTabControl& tabs = *Form1->TabControl1;
        return {Form1->ADOTable1->FieldByName("用户名")->AsString(),
                tabs.TabIndex() >= 0 ? tabs.Tabs()->Strings(tabs.TabIndex()) : std::string(),
                Form1->SpeedButton10->Caption(), Form1->ProviderMode};
    }

    struct Seeded {
        ProgramFolder folder;
        Seeded() { qlkup::SeedSandbox(folder.Path(), qlktest::DataDir(), "2023-12-11 16:00:00"); }
    } seeded_;
    StartedProgram program_{seeded_.folder};
};

TEST_F(ImportFromAPlatformShop, LeavesTheLocalShopAsChoosingItDoes) {
    program_.Start();
    Choose("admin");
    const ShopShown local = Shown();
    for (const char* shop : {"沙箱拼多多店", "沙箱淘宝店"}) {
        SCOPED_TRACE(shop);
        Choose(shop);
        ASSERT_NE(Shown(), local);
        Form18->Edit2->SetText("");
        program_.Dialogs().AnswerMessage();
        Form18->SpeedButton6->Click();
        EXPECT_EQ(Form1->DBLookupComboboxEh1->Text(), "admin");
        EXPECT_EQ(Shown(), local);
    }
}

TEST_F(ImportDialog, OtherKindsAndFilesTakeTheAnyFormatRoad) {
    Start();
    const std::string other = Write("other.csv", "订单号,收件人,地址\r\n1,张三,北京\r\n");
    Form18->RadioButton1->SetChecked(true);  // 微店订单
    Form18->Edit2->SetText(Write("orders.txt", "张三,1,北京市,书,,1\r\n"));
    Form18->SpeedButton6->Click();
    Form18->SheetReadThread->WaitFor();
    EXPECT_TRUE(Form21->Visible());
    EXPECT_EQ(Form21->CsvMode, 0) << "a .txt file is read by the sheet reader";
    Form21->SpeedButton6->Click();
    PressImport(other);
    Form18->SheetReadThread->WaitFor();
    EXPECT_TRUE(Form21->Visible());
    EXPECT_EQ(Form21->CsvMode, 1);
    EXPECT_EQ(Form18->ImportThread, nullptr);
    EXPECT_EQ(Form1->ImportMode, 1);
}

TEST_F(ImportDialog, RestoresTheKindItWasLeftWith) {
    struct Case {
        int stored;
        TRadioButton* TForm18::*checked;
        int mode;
        bool oneLine;
        const char* filter;
    } cases[] = {
        {-1, &TForm18::RadioButton1, -1, false, "*.csv|*.csv"},
        {0, &TForm18::RadioButton1, 0, false, "*.csv|*.csv"},
        {1, &TForm18::RadioButton2, 1, true, "*.xls;*.xlsx;*.csv;*.txt|*.xls;*.xlsx;*.csv;*.txt"},
        {2, &TForm18::RadioButton2, 1, true, "*.xls;*.xlsx;*.csv;*.txt|*.xls;*.xlsx;*.csv;*.txt"},
        {3, &TForm18::RadioButton3, 3, true, "*.de|*.de"},
        {4, &TForm18::RadioButton4, 4, true, "*.xls;*.xlsx;*.csv|*.xls;*.xlsx;*.csv"},
    };
    for (const Case& c : cases) {
        ProgramFolder folder;
        TIniFile(folder.File("daviz.dba").string()).WriteInteger("pacid", "icsv", c.stored);
        StartedProgram program(folder);
        program.Start();
        const std::string what = "icsv " + std::to_string(c.stored);
        EXPECT_TRUE((Form18->*c.checked)->Checked()) << what;
        EXPECT_EQ(Form1->ImportMode, c.mode) << what;
        EXPECT_EQ(Form18->Edit2->Top() == Form18->Edit1->Top(), c.oneLine) << what;
        EXPECT_EQ(Form18->Label4->Visible(), !c.oneLine) << what;
        EXPECT_EQ(Form18->OpenDialog1->Filter(), c.filter) << what;
        Form18->Show();
        EXPECT_EQ(Form18->Label5->Visible(), c.checked == &TForm18::RadioButton2) << what;
    }
}

TEST_F(ImportDialog, HelpPanelSamplesAndLinks) {
    Start();
    Form18->Show();
    Form18->SpeedButton9->Click();
    EXPECT_TRUE(Form18->Panel4->Visible());
    EXPECT_EQ(Form18->Memo1->Lines()->Count(), 18);
    Form18->SpeedButton3->Click();
    Form18->SpeedButton28->Click();
    Form18->SpeedButton4->Click();
    Form18->Label5->Click();
    const std::string dir = Form1->AppDir;
    EXPECT_EQ(program_.Shell().Opened(), (std::vector<std::string>{dir + "other1.csv", dir + "other2.csv",
                                                                   dir + "other.txt", dir + "订单导入模板.xls"}));
    // The title bar's close hides the help panel first, then the dialog.
    Form18->SpeedButton5->Click();
    EXPECT_FALSE(Form18->Panel4->Visible());
    EXPECT_TRUE(Form18->Visible());
    Form18->SpeedButton5->Click();
    EXPECT_FALSE(Form18->Visible());
}

}  // namespace
