// 确定 on an opened order: the edits written back through the save, the waybill update, the
// archive copy dropped, the merge run and the list returned to the order.
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "EntryFixture.h"
#include "contents/OrderRows.h"
#include "core/OrderJobs.h"
#include "orders/domain/OrderTable.h"
#include "platform/text/Gbk.h"
#include "shops/Unit2.h"
#include "support/FileFaults.h"
#include "support/RestoredData.h"

namespace {

using qlktest::Query;
using qlktest::Rows;
using qlktest::Texts;

class Confirming : public qlktest::EntryForm {
protected:
    Confirming() {
        qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("W1", {{"channel", "OTHERS"},
                                                                               {"姓名", "王五"},
                                                                               {"省", "浙江省"},
                                                                               {"城市", "杭州市"},
                                                                               {"手机", "13800000001"},
                                                                               {"详细地址", "文三路1号"},
                                                                               {"品名", "帽子"},
                                                                               {"运费", "0"},
                                                                               {"快递", "T1"},
                                                                               {"快递单号", "N1"}}));
        for (const char* row : {"('T1', '热敏', 'PD', 't1')", "('T2', '热敏', 'KT', 't2')", "('T3', '多打', '', 't3')"})
            qlktest::Execute(folder_.OrderDb(),
                             std::string("insert into report (name, \"group\", numbo, id) values ") + row);
    }
    TForm10& OpenW1() {
        EXPECT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("W1")));
        Form1->MenuItem3->Click();
        return *Form10;
    }
    void Reopen() {
        Form2->MemTableEh1->Close();
        Form2->ADOQuery1->Close();
        Form2->MemTableEh1->Open();
    }
};

TEST_F(Confirming, TheWaybillUpdateAndTheArchiveFollowTheEditedOrder) {
    Start();
    Reopen();
    program_.Server().Script("/gateway/link.do", "{\"success\":\"true\"}");
    const struct {
        const char* name;
        const char* courier;
        const char* number;
        int outb;
        bool edited, splitDone;
        std::size_t updates;
        bool archived;
    } cases[] = {
        {"a Pinduoduo thermal template", "T1", "N1", 0, true, false, 1, false},
        {"a direct courier account", "T2", "N1", 0, true, false, 0, false},
        {"a plain template", "T3", "N1", 0, true, false, 0, false},
        {"no waybill number", "T1", "", 2, true, false, 0, true},
        {"printed, its archive copy pending", "T1", "", 1, true, false, 0, false},
        {"shipped after archiving", "T1", "", 3, true, false, 0, false},
        {"nothing changed", "T1", "N1", 2, false, false, 0, false},
        {"after a split", "T1", "N1", 0, true, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form1->ADOConnection2->Execute("update shou set 快递=?, 快递单号=?, outb=?, 卖家备注='' where tid='W1'",
                                       {Variant(c.courier), Variant(c.number), Variant(c.outb)});
        qlktest::Execute(folder_.BackupDb(), "delete from shou");
        qlktest::InsertOrderRow(folder_.BackupDb(), qlktest::WaitingLine("W1", {{"outb", "2"}}));
        Form1->ArchivePending = 0;
        qlk::orders::ReloadOrderList(Form1->RunSession());
        TForm10& form = OpenW1();
        const int row = Form1->EditRecNo;
        form.Edit19->SetText("改过");
        if (!c.edited) form.Modified = 0;
        form.SplitDone = c.splitDone ? 1 : 0;
        const std::size_t before = program_.Server().RequestsTo("/gateway/link.do").size();
        if (c.updates > 0) program_.Dialogs().AnswerMessage();
        form.SpeedButton8->Click();
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();

        EXPECT_FALSE(form.Visible());
        EXPECT_EQ(program_.Server().RequestsTo("/gateway/link.do").size(), before + c.updates);
        EXPECT_EQ(Query(folder_.OrderDb(), "select 卖家备注, outb from shou where tid='W1'"),
                  (Rows{{c.edited && !c.splitDone ? "改过" : "", std::to_string(c.archived ? 1 : c.outb)}}));
        EXPECT_EQ(Query(folder_.BackupDb(), "select count(*) from shou"), (Rows{{c.archived ? "0" : "1"}}));
        EXPECT_EQ(Form1->ArchivePending, c.archived ? 1 : 0);
        EXPECT_EQ(Form1->OrdersChanged, 0) << "the merge ran";
        EXPECT_EQ(Form1->MemTableEh1->RecNo(), row) << "the list returns to the order";
        EXPECT_EQ(form.ConfirmSaving, 0);
    }
}

// The form shows every goods field of the order it opens, so confirming an order unchanged
// keeps its own merchant code, not the one the order opened before left in the form.
TEST_F(Confirming, AnOpenedOrderKeepsItsOwnMerchantCode) {
    const std::vector<std::pair<std::string, std::string>> orders = {{"W2", "赵六"}, {"W3", "钱七"}};
    for (const auto& [tid, name] : orders)
        qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine(tid, {{"channel", "OTHERS"},
                                                                              {"姓名", name},
                                                                              {"省", "浙江省"},
                                                                              {"城市", "杭州市"},
                                                                              {"手机", "13800000002"},
                                                                              {"详细地址", "文三路2号"},
                                                                              {"品名", "帽子"},
                                                                              {"商家编码", "C-" + tid},
                                                                              {"运费", "0"}}));
    Start();
    for (const auto& [tid, name] : orders) {
        SCOPED_TRACE(tid);
        qlk::orders::ReloadOrderList(Form1->RunSession());
        ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant(tid)));
        Form1->MenuItem3->Click();
        TForm10& form = *Form10;
        EXPECT_EQ(form.Edit6->Text(), "C-" + tid);
        form.SpeedButton8->Click();
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
        EXPECT_FALSE(form.Visible());
        EXPECT_EQ(Query(folder_.OrderDb(), "select 商家编码 from shou where tid=?", {tid}), (Rows{{"C-" + tid}}));
    }
}

// The list reloads after 确定 with whatever came meanwhile: it returns to the edited order, not to
// the row number the order stood on.
TEST_F(Confirming, TheListReturnsToTheEditedOrderWhereverTheReloadPutsIt) {
    Start();
    Form1->ADOConnection2->Execute("update shou set 快递单号='' where tid='W1'");
    qlk::orders::ReloadOrderList(Form1->RunSession());
    TForm10& form = OpenW1();
    ASSERT_EQ(Form1->EditRecNo, 1);
    // Another station lists an order before it while the form is open.
    qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("W0", {{"channel", "OTHERS"}, {"姓名", "马强"}}));
    qlktest::Type(form.Edit19, "改过");
    form.SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(form.Visible());
    const std::string current = Form1->MemTableEh1->FieldByName("tid")->AsString();
    ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("W0")));
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), 1) << "the reload lists the new order first";
    EXPECT_EQ(current, "W1");
}

// An order found by a search, edited and confirmed: the list the seller searched stays, with the
// order in it, however it was searched.
TEST_F(Confirming, TheListKeepsTheSearchTheOrderWasFoundBy) {
    qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='', name=姓名 where tid='W1'");
    qlktest::InsertOrderRow(folder_.OrderDb(),
                            qlktest::WaitingLine("W2", {{"channel", "OTHERS"}, {"姓名", "马强"}, {"name", "马强"}}));
    Start();
    const std::pair<const char*, std::function<void()>> searches[] = {
        {"综合查询",
         [] {
             Form1->Edit22->SetText("王五");
             Form1->SpeedButton67->Click();
         }},
        {"查询 by 收件人",
         [] {
             Form1->ComboBox6->SetText("收件人");
             Form1->ComboBox7->SetText("王五");
             Form1->SpeedButton22->Click();
         }},
    };
    for (const auto& [name, search] : searches) {
        SCOPED_TRACE(name);
        search();
        ASSERT_EQ(Form1->MemTableEh1->RecordCount(), 1);
        TForm10& form = OpenW1();
        qlktest::Type(form.Edit19, std::string("改过") + name);
        form.SpeedButton8->Click();
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
        ASSERT_FALSE(form.Visible());
        EXPECT_EQ(Form1->MemTableEh1->RecordCount(), 1) << "the search's list";
        EXPECT_EQ(Form1->MemTableEh1->FieldByName("tid")->AsString(), "W1");
        Form1->ComboBox7->SetText("全部");
        Form1->SpeedButton22->Click();
    }
}

// 确定 merges only the orders the form wrote, on the merge thread as every other merge runs, and
// nothing at all when nothing was written.
TEST_F(Confirming, TheMergeTakesOnlyTheOrdersTheFormWroteAndNoneWhenNothingChanged) {
    for (const char* tid : {"X1", "X2", "Y1", "Y2"})
        qlktest::InsertOrderRow(folder_.OrderDb(),
                                qlktest::WaitingLine(tid, {{"channel", "OTHERS"},
                                                           {"姓名", tid[0] == 'X' ? "赵一" : "钱二"},
                                                           {"name", tid[0] == 'X' ? "赵一" : "钱二"},
                                                           {"省", "浙江省"},
                                                           {"城市", "杭州市"},
                                                           {"手机", tid[0] == 'X' ? "13800000011" : "13800000022"},
                                                           {"详细地址", "文三路3号"},
                                                           {"品名", "帽子"}}));
    Start();
    Form1->CheckBox47->SetChecked(true);
    qlk::orders::ReloadOrderList(Form1->RunSession());
    auto open = [](const char* tid) -> TForm10& {
        EXPECT_TRUE(Form1->MemTableEh1->Locate("tid", Variant(tid)));
        Form1->MenuItem3->Click();
        return *Form10;
    };

    // Opened and confirmed unchanged: no run starts, the editing ends at once.
    TThread* const before = Form1->MergeThread;
    open("X1").SpeedButton8->Click();
    EXPECT_FALSE(Form10->Visible());
    EXPECT_EQ(Form1->MergeThread, before) << "no merge run";
    EXPECT_EQ(Form1->EditOrderId, 0);
    EXPECT_EQ(Form1->OrdersChanged, 0);
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where ordercount>1"), (Rows{{"0"}}));

    // A remark changed: the run merges that order's recipient and leaves the others' as they are.
    qlktest::Type(open("X1").Edit19, "改过");
    Form10->SpeedButton8->Click();
    ASSERT_NE(Form1->MergeThread, before) << "the merge runs on its thread";
    Form1->MergeThread->WaitFor();
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select tid, ordercount from shou where tid like 'X%' or tid like 'Y%' order by 订单号"),
              (Rows{{"X1", "2"}, {"X1", "2"}, {"Y1", "1"}, {"Y2", "1"}}));
    EXPECT_EQ(Form1->OrdersChanged, 0);
    EXPECT_EQ(Form1->EditOrderId, 0);
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("tid")->AsString(), "X1") << "the list returns to the order";
}

// While a merge runs, an opened order written back would fall between the merge's read of the
// orders and its write: 确定 is refused naming the merge, and the form keeps the edit for a 确定
// once the merge is over. A new order is rows the merge never read: 增单 saves it meanwhile.
TEST_F(Confirming, WhileAMergeRunsAnEditWaitsAndANewOrderIsSaved) {
    qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='' where tid='W1'");
    Start();
    auto mergeStarted = [] {
        TThread* before = Form1->MergeThread;
        Form1->OrdersChanged = 1;
        // The run waits for the window's thread, which the test holds.
        Form1->StartMergeRun();
        ASSERT_NE(Form1->MergeThread, before);
    };

    TForm10& added = OpenNew();
    mergeStarted();
    added.Edit5->SetText("赵六");
    added.ComboBox1->SetText("浙江省");
    added.ComboBox2->SetText("杭州市");
    added.ComboBox3->SetText("西湖区");
    added.Edit9->SetText("文三路6号");
    added.Edit13->SetText("13800000006");
    qlktest::Type(added.ComboBox5, "杯子");
    added.SpeedButton6->Click();
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where 姓名='赵六'"), (Rows{{"1"}}));
    Form1->MergeThread->WaitFor();
    added.SpeedButton10->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(Form10->Visible());

    TForm10& form = OpenW1();
    qlktest::Type(form.Edit19, "改过");
    mergeStarted();
    program_.Dialogs().AnswerMessage();
    form.SpeedButton8->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Texts{"正在合并订单，请等这次合并完成后再修改订单！"}));
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(Query(folder_.OrderDb(), "select 卖家备注 from shou where tid='W1'"), (Rows{{""}}));
    Form1->MergeThread->WaitFor();
    form.SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(Query(folder_.OrderDb(), "select 卖家备注 from shou where tid='W1'"), (Rows{{"改过"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou"), (Rows{{"2"}}));
}

// A goods name typed over an opened line's leaves the merchant code of the goods it replaced; the
// line's own name brings the code back, and a code the seller typed stays.
TEST_F(Confirming, AMerchantCodeFollowsTheGoodsNameTyped) {
    qlktest::Execute(folder_.OrderDb(), "update shou set 商家编码='HAT-1', 快递单号='' where tid='W1'");
    Start();
    TForm10& form = OpenW1();
    ASSERT_EQ(form.Edit6->Text(), "HAT-1");
    qlktest::Type(form.ComboBox5, "围巾");
    EXPECT_EQ(form.Edit6->Text(), "") << "the code named the goods typed over";
    qlktest::Type(form.ComboBox5, "帽子");
    EXPECT_EQ(form.Edit6->Text(), "HAT-1") << "the line's own goods bring it back";
    qlktest::Type(form.ComboBox5, "围巾");
    form.SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(form.Visible());
    EXPECT_EQ(Query(folder_.OrderDb(), "select 品名, 商家编码 from shou where tid='W1'"), (Rows{{"围巾", ""}}));

    qlk::orders::ReloadOrderList(Form1->RunSession());
    OpenW1();
    qlktest::Type(form.Edit6, "SCARF-2");
    qlktest::Type(form.ComboBox5, "长围巾");
    EXPECT_EQ(form.Edit6->Text(), "SCARF-2") << "a code the seller typed stays";
}

// A save that finds the disk full says so, writes nothing and leaves the form open.
TEST_F(Confirming, AFullDiskIsNamed) {
    Start();
    TForm10& form = OpenW1();
    qlktest::Type(form.Edit19, "改过");
    {
        // Room for nothing the save writes.
        qlktest::FileSizeLimit full(4096);
        program_.Dialogs().AnswerMessage();
        form.SpeedButton8->Click();
    }
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              Texts{"订单保存失败，没有写入任何内容：订单数据所在的磁盘已满，请清理磁盘后重试！"});
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(Query(folder_.OrderDb(), "select 卖家备注 from shou where tid='W1'"), (Rows{{""}}));
}

TEST_F(Confirming, AStoppedSaveOrAnUnreachableArchiveKeepsTheFormOpen) {
    Start();
    TForm10& form = OpenW1();
    form.Edit19->SetText("改过");
    form.Edit2->SetText("不是时间");
    program_.Dialogs().AnswerMessage();
    form.SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"日期时间格式错误！"});
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.ConfirmSaving, 0);
    EXPECT_NE(Form1->EditOrderId, 0) << "no merge ran";
    EXPECT_EQ(Query(folder_.OrderDb(), "select 卖家备注 from shou where tid='W1'"), (Rows{{""}}));

    // The close buttons confirm a saved form the same way: stopped, it stays open.
    form.SavedSinceShow = 1;
    program_.Dialogs().AnswerMessage();
    form.SpeedButton3->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_TRUE(form.Visible());

    form.Edit2->SetText("2023-12-11 10:00:00");
    Form1->ADOConnection2->Execute("update shou set outb=2, 快递单号='' where tid='W1'");
    qlktest::InsertOrderRow(folder_.BackupDb(), qlktest::WaitingLine("W1", {{"outb", "2"}}));
    std::filesystem::rename(folder_.BackupDb(), folder_.File("away.dba"));
    program_.Dialogs().AnswerMessage();
    form.SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back().rfind("订单已修改，但历史订单未能更新", 0), 0u);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(Query(folder_.OrderDb(), "select 卖家备注, outb from shou where tid='W1'"), (Rows{{"改过", "2"}}));
    EXPECT_EQ(Query(folder_.File("away.dba"), "select count(*) from shou where tid='W1'"), (Rows{{"1"}}));
    EXPECT_EQ(Form1->ArchivePending, 0);
}

const std::string kDataSwitched =
    "订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。订单列表已重新读取，请核对后重试！";
const std::string kFormReadBefore =
    "订单数据已被另一个程序恢复为备份中的数据，这个窗口中的订单是恢复前读取的，没有写入任何订单，请核对后重试！";

// Another program's restore switches the data while W1 is open in the form: the restored order of
// W1's id is another order. Whether or not the run took the switched data before the press, the
// form closes at its first press and nothing of it reaches the restored orders, however often the
// seller presses.
struct AcrossARestoreCase {
    const char* name;
    bool takenBeforeThePress;
    TSpeedButton* TForm10::*button;
    std::vector<std::string> told;
};

class FormAcrossARestore : public Confirming, public ::testing::WithParamInterface<AcrossARestoreCase> {};

TEST_P(FormAcrossARestore, WritesNothingIntoTheRestoredOrders) {
    const AcrossARestoreCase& c = GetParam();
    Start();
    TForm10& form = OpenW1();
    qlktest::Type(form.Edit19, "改过");
    qlktest::RestoreUnder(folder_.OrderDb(), qlktest::kRestoredOrders);
    const Rows restored = Query(folder_.OrderDb(), "select * from shou");
    if (c.takenBeforeThePress) {
        program_.Dialogs().AnswerMessage();
        qlk::core::TakeSwitchedData();
    }
    program_.Dialogs().AnswerMessage();
    (form.*c.button)->Click();
    if (form.Visible()) (form.*c.button)->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();

    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(Query(folder_.OrderDb(), "select * from shou"), restored);
    EXPECT_EQ(program_.Dialogs().MessageTexts(), c.told);
    EXPECT_EQ(Form1->EditOrderId, 0);
}

INSTANTIATE_TEST_SUITE_P(
    , FormAcrossARestore,
    ::testing::Values(
        AcrossARestoreCase{"Confirmed", false, &TForm10::SpeedButton8, {kDataSwitched}},
        AcrossARestoreCase{
            "ConfirmedOnceTheDataWasTaken", true, &TForm10::SpeedButton8, {kDataSwitched, kFormReadBefore}},
        AcrossARestoreCase{"SavedOnceTheDataWasTaken", true, &TForm10::SpeedButton6, {kDataSwitched, kFormReadBefore}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list read before the switch opens no order in the form: its id names another order.
TEST_F(Confirming, AListReadBeforeAnotherProgramsRestoreOpensNoOrder) {
    Start();
    qlktest::RestoreUnder(folder_.OrderDb(), qlktest::kRestoredOrders);
    ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("W1")));
    program_.Dialogs().AnswerMessage();
    Form1->MenuItem3->Click();
    EXPECT_FALSE(Form10->Visible());
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{kDataSwitched});
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("tid")->AsString().substr(0, 1), "R") << "the list was read again";
}

// Orders as the shops deliver them: a manual one, a Pinduoduo one (国家 中国, a town the detailed
// address does not start with) and a masked Taobao order of three lines merged under one tid,
// each holding a waybill number of a thermal template.
class OpenedAndConfirmed : public qlktest::EntryForm {
protected:
    OpenedAndConfirmed() {
        qlktest::Execute(
            folder_.OrderDb(),
            "insert into tuser (用户名, 密码, type, lb, sort, sess) values "
            "('店A', '0', 'TB', '淘宝', 2, 'token-A'), ('店P', '0', 'PIN_DUO_DUO', '拼多多', 3, 'token-P')");
        qlktest::Execute(folder_.OrderDb(),
                         "insert into report (name, \"group\", numbo, id) values ('T1', '热敏', 'PD', 't1')");
        Add("MAN1", {{"channel", "OTHERS"},
                     {"姓名", "王五"},
                     {"name", "王五"},
                     {"手机", "13800000001"},
                     {"省", "浙江省"},
                     {"城市", "杭州市"},
                     {"区", "西湖区"},
                     {"town", "西溪街道"},
                     {"详细地址", "文三路1号"},
                     {"品名", "帽子"},
                     {"快递单号", "N1"}});
        Add("PDD1", {{"店铺", "店P"},
                     {"channel", "PIN_DUO_DUO"},
                     {"姓名", "马强"},
                     {"name", "马强"},
                     {"手机", "13900000002"},
                     {"电话", "13900000002"},
                     {"oaid", "oaid-pdd"},
                     {"国家", "中国"},
                     {"省", "内蒙古自治区"},
                     {"城市", "通辽市"},
                     {"区", "扎鲁特旗"},
                     {"town", "鲁北镇"},
                     {"详细地址", "团结路8号"},
                     {"地址", "内蒙古自治区 通辽市 扎鲁特旗 鲁北镇 团结路8号"},
                     {"品名", "茶叶"},
                     {"快递单号", "N2"}});
        for (int line = 1; line <= 3; ++line)
            Add("TB" + std::to_string(line), {{"tid", "TB1"},
                                              {"店铺", "店A"},
                                              {"channel", "TB"},
                                              {"orderno", std::to_string(line)},
                                              {"ordercount", "3"},
                                              {"gid", line == 1 ? "0" : "3"},
                                              {"姓名", line == 1 ? "宋**" : "已合并"},
                                              {"name", "宋**"},
                                              {"手机", "138****0009"},
                                              {"固话", ""},
                                              {"oaid", "oaid-tb"},
                                              {"国家", "中国"},
                                              {"省", "江苏省"},
                                              {"城市", "南京市"},
                                              {"区", "玄武区"},
                                              {"详细地址", "中山路****"},
                                              {"品名", "杯子" + std::to_string(line)},
                                              {"快递单号", "N3"}});
    }
    void Add(const std::string& orderNo, qlktest::Columns columns) {
        columns.emplace_back("快递", "T1");
        qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine(orderNo, columns));
    }
    // Every column of every row, by row id and column name.
    std::map<std::string, std::map<std::string, std::string>> Stored() {
        const Rows names = Query(folder_.OrderDb(), "select name from pragma_table_info('shou') order by cid");
        std::map<std::string, std::map<std::string, std::string>> rows;
        for (const auto& row : Query(folder_.OrderDb(), "select * from shou order by id"))
            for (std::size_t c = 0; c < names.size(); ++c) rows[row[0]][names[c][0]] = row[c];
        return rows;
    }
    // The columns whose value differs between two readings of the same rows.
    static std::set<std::string> Changed(const std::map<std::string, std::map<std::string, std::string>>& before,
                                         const std::map<std::string, std::map<std::string, std::string>>& after) {
        std::set<std::string> changed;
        for (const auto& [id, columns] : before)
            for (const auto& [name, value] : columns)
                if (!after.contains(id) || after.at(id).at(name) != value) changed.insert(name);
        return changed;
    }
    void Open(const char* shop, const char* orderNo) {
        Form1->DBLookupComboboxEh1->SetKeyValue(Variant(shop));
        Form1->SpeedButton22->Click();
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(orderNo)));
        Form1->MenuItem3->Click();
        ASSERT_TRUE(Form10->Visible());
    }
};

TEST_F(OpenedAndConfirmed, AnOrderConfirmedAsItWasOpenedKeepsItsRecipientItsLinesAndItsWaybill) {
    Start();
    // The merge runs after each confirmation; the orders stand as the merge left them.
    Form1->CheckBox47->SetChecked(true);
    Form1->OrdersChanged = 1;
    Form1->StartMergeRun();
    Form1->MergeThread->WaitFor();
    program_.Server().Script(
        "/qlkdata/qk/oaiddecrypt.jsp",
        qlk::gbk::FromUtf8(R"({"name":"宋江","mobile":"13800000009","address_detail":"中山路9号"})"));
    const struct {
        const char* shop;
        const char* orderNo;
        const char* shownName;
    } orders[] = {{"admin", "MAN1", "王五"}, {"店P", "PDD1", "马强"}, {"店A", "TB2", "宋江"}};
    // Opened and confirmed untouched: nothing is written, nothing sent, the merge keeps the order.
    for (const auto& o : orders) {
        SCOPED_TRACE(o.orderNo);
        const auto before = Stored();
        Open(o.shop, o.orderNo);
        EXPECT_EQ(Form10->Edit5->Text(), o.shownName);
        const std::size_t requests = program_.Server().Requests().size();
        Form10->SpeedButton8->Click();
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
        EXPECT_FALSE(Form10->Visible());
        EXPECT_EQ(program_.Server().Requests().size(), requests) << "no waybill update";
        EXPECT_EQ(Changed(before, Stored()), std::set<std::string>{});
        EXPECT_TRUE(program_.Dialogs().MessageTexts().empty());
    }

    // Only the remark changed: the save writes the remark and nothing else, no empty text or 0 over
    // a value the order holds none of (its merchant code, price, properties, sender, insured value).
    Form1->ADOConnection2->Execute("update shou set 快递单号=''");
    for (const auto& o : orders) {
        SCOPED_TRACE(o.orderNo);
        const auto before = Stored();
        Open(o.shop, o.orderNo);
        qlktest::Type(Form10->Edit19, "改过");
        EXPECT_EQ(Form1->OrdersChanged, 0);
        Form10->SpeedButton8->Click();
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
        EXPECT_FALSE(Form10->Visible());
        EXPECT_EQ(Changed(before, Stored()), std::set<std::string>{"卖家备注"});
    }

    // A line added to a shop's merged order is the shop's, and the seller's goods.
    Open("店A", "TB2");
    Form10->SpeedButton12->Click();  // 更多
    Form10->SpeedButton1->Click();   // 添加: a copy of the current line, which the goods boxes then edit
    qlktest::Type(Form10->ComboBox5, "杯垫");
    Form10->SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_FALSE(Form10->Visible());
    EXPECT_EQ(Query(folder_.OrderDb(), "select 店铺, tid, ordercount, 商品已改 from shou where 品名='杯垫'"),
              (Rows{{"店A", "TB1", "4", "1"}}));
}

}  // namespace
