// The merge run as "自动合并订单" starts it: same-recipient orders become one order with one
// contents text, checked in the order file; and the run alone on a file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "OrderRows.h"
#include "contents/domain/Merge.h"
#include "contents/domain/OwedMerge.h"
#include "contents/MergeThread.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "support/ChildTest.h"
#include "support/EventLoop.h"
#include "support/RestoredData.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;
using qlktest::StartedProgram;
using qlktest::WaitingLine;

// An order of one line to the recipient 张三 at one address.
qlktest::Columns ToZhang(const std::string& buyer, qlktest::Columns more) {
    // Both halves of each pair are filled, the columns the merge compares (buyer_nick, name, 手机,
    // 固话, 详细地址) and the ones shown on the label (昵称, 姓名, 电话, 地址). A test that changes only name
    // therefore moves the line to another recipient while 姓名 still reads 张三.
    qlktest::Columns row = {{"buyer_nick", buyer},
                            {"昵称", buyer},
                            {"name", "张三"},
                            {"姓名", "张三"},
                            {"手机", "13800000001"},
                            {"固话", ""},
                            {"详细地址", "科技园路1号"},
                            {"地址", "广东 深圳 科技园路1号"},
                            {"电话", "13800000001"}};
    // The caller's columns go after the defaults, so a column can appear twice, as with name 张三
    // followed by name 王五. The tests need the later entry to win: otherwise the buyer2 lines of 王五
    // would join those of 张三 in a shop that does not compare buyers.
    for (auto& m : more) row.push_back(m);
    return row;
}

class Merge : public ::testing::Test {
protected:
    // Writes straight to the order file, so it works before Start, to lay out what the program
    // finds, and also between two merges, to play an order arriving while the program is open.
    void Insert(const std::string& tid, qlktest::Columns columns) {
        InsertOrderRow(folder_.OrderDb(), WaitingLine(tid, std::move(columns)));
    }
    // Kept apart from the fixture's construction so that a test can fill the file first. The start
    // itself composes rows whose 内件信息 is "-", so rows that must keep that mark have to get it
    // after this call.
    void Start() { program_.Start(); }

    // "自动合并订单" from the order menu, waiting for the run to end.
    void MergeCommand() {
        Form1->N27Click(nullptr);
        // A failing ASSERT here returns from this helper only and the calling test goes on, but it
        // does keep WaitFor from being called on a null thread.
        ASSERT_NE(Form1->MergeThread, nullptr);
        Form1->MergeThread->WaitFor();
    }

    // Sorting by 订单号, which the merge leaves alone, keeps the expected rows in one order whichever
    // line becomes the head. Sorting by tid or orderno would shuffle them with every change of
    // head.
    Rows Lines(const std::string& columns) {
        return Query(folder_.OrderDb(), "select " + columns + " from shou order by 订单号");
    }

    // The program is built with this folder and must be declared after it: it is then destroyed
    // first, while the order file it has open still exists.
    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

// The head A takes the sums of both lines: 2+1 = 3 pieces, 10+5.5 = 15.5 paid, 1+1 = 2.0 freight,
// and the two buyer messages joined by a space. B is emptied to zeros, gets gid 3 and the name
// 已合并, and its pay_time of 11:00:00 gives way to the one A holds. C has another recipient, so its
// empty sums and text stay as inserted.
TEST_F(Merge, TwoOrdersOfOneRecipientBecomeOneOrderWithOneText) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"},
                                   {"规格", "白色"},
                                   {"数量", "2"},
                                   {"总数量", "2"},
                                   {"付款总额", "10"},
                                   {"运费", "1"},
                                   {"买家留言", "尽快发货"},
                                   {"卖家备注", "送赠品"}}));
    Insert("B", ToZhang("buyer1", {{"pay_time", qlktest::Today("11:00:00")},
                                   {"品名", "裤子"},
                                   {"规格", "黑色"},
                                   {"数量", "1"},
                                   {"总数量", "1"},
                                   {"付款总额", "5.5"},
                                   {"运费", "1"},
                                   {"买家留言", "谢谢"}}));
    Insert("C", {{"name", "李四"}, {"手机", "13900000002"}, {"固话", ""}, {"详细地址", "别处"}, {"品名", "帽子"}});
    Start();
    // Unticked before the command, so that the check after the run can tell a setting put back
    // from one that was ticked all along.
    Form1->CheckBox47->SetChecked(false);
    MergeCommand();

    EXPECT_EQ(
        Lines(
            "订单号, tid, orderno, ordercount, gid, 姓名, pay_time, 总数量, 付款总额, 运费, 买家留言, 卖家备注, refound, 内件信息"),
        (Rows{{"A", "A", "1", "2", "0", "张三", qlktest::Today(), "3", "15.5", "2.0", "尽快发货 谢谢", "送赠品", "0",
               "T恤 白色 *2\r\n裤子 黑色 *1"},
              {"B", "A", "2", "2", "3", "已合并", qlktest::Today(), "0", "0.0", "0.0", "", "", "0", ""},
              {"C", "C", "1", "1", "0", "", qlktest::Today(), "", "", "", "", "", "0", ""}}));
    EXPECT_FALSE(Form1->CheckBox47->Checked()) << "the command ticked 订单自动合并 for this run only";
    EXPECT_EQ(Form1->AutoMergeUserSet, 1);
    EXPECT_EQ(Form1->OrdersChanged, 0);
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Form1->ADOQuery1->RecordCount(), 3) << "the list is reopened on the merged rows";
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
}

// The first merge leaves 3 pieces and 15 on A and zeros on B. Adding D gives 3+4 = 7 and 15+2 =
// 17.0, now on D, while the former head A drops to zeros with gid 3. The zeros on rows under a
// head are what keeps a second merge from counting a line twice.
TEST_F(Merge, AMergedOrderTakesANewOneWithTheSameTotals) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}, {"数量", "2"}, {"付款总额", "10"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}, {"数量", "1"}, {"付款总额", "5"}}));
    Start();
    MergeCommand();
    Insert("D", ToZhang("buyer1", {{"品名", "A袜子"}, {"数量", "4"}, {"付款总额", "2"}}));
    MergeCommand();
    // Lines go by orderno, then title: the new order's title sorts first and it becomes the head.
    EXPECT_EQ(Lines("订单号, tid, orderno, ordercount, gid, 总数量, 付款总额"),
              (Rows{{"A", "D", "2", "3", "3", "0", "0.0"},
                    {"B", "D", "3", "3", "3", "0", "0.0"},
                    {"D", "D", "1", "3", "0", "7", "17.0"}}));
}

// A's refunded 2 pieces and 10 are left out, so its order holds only B's 1 and 5.0 and is marked
// refound 1. The order of E and F is marked 2 although only E has a refund: F has quantity 0, so
// the total is 0. F is still listed, as "*0". The two spaces in "裤子  *1" come from the empty
// specification between title and quantity.
TEST_F(Merge, RefundedLinesCountButAddNothing) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}, {"数量", "2"}, {"付款总额", "10"}, {"退款", "已退款"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}, {"数量", "1"}, {"付款总额", "5"}}));
    Insert("E", ToZhang("buyer2", {{"name", "王五"}, {"品名", "帽子"}, {"数量", "1"}, {"退款", "已申请"}}));
    Insert("F", ToZhang("buyer2", {{"name", "王五"}, {"品名", "围巾"}, {"数量", "0"}}));
    Start();
    MergeCommand();
    EXPECT_EQ(Lines("订单号, orderno, ordercount, 总数量, 付款总额, refound, 内件信息"),
              (Rows{{"A", "1", "2", "1", "5.0", "1", "裤子  *1"},
                    {"B", "2", "2", "0", "0.0", "1", ""},
                    {"E", "1", "2", "0", "0.0", "2", "围巾  *0"},
                    {"F", "2", "2", "0", "0.0", "2", ""}}))
        << "refunded lines come first and are left out of the text";
}

// A refund the seller refused holds nothing back: the line counts, adds its sums and is on the
// label's text.
TEST_F(Merge, ALineWhoseRefundWasRefusedIsAnOrdinaryLine) {
    Insert("A", ToZhang("buyer1", {{"品名", "保温杯"}, {"数量", "3"}, {"付款总额", "30"}, {"退款", "已拒绝"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}, {"数量", "1"}, {"付款总额", "5"}}));
    Start();
    MergeCommand();
    // Nothing is held back, so the sums are 3+1 = 4 and 30+5 = 35.0, refound stays 0 and both
    // lines are in the text.
    EXPECT_EQ(Lines("订单号, orderno, 总数量, 付款总额, refound, 内件信息"),
              (Rows{{"A", "1", "4", "35.0", "0", "保温杯  *3\r\n裤子  *1"}, {"B", "2", "0", "0.0", "0", ""}}));
}

// A refunded line heads the merged order and holds its sums: merging again keeps them, as does
// the first merge of a downloaded trade whose first line was refunded.
TEST_F(Merge, ARefundedHeadKeepsItsOrdersSumsWhenMergedAgain) {
    // B is refunded, so it sorts first and becomes the head, yet the sums it then carries are
    // those of A: 2 pieces and 10.0, without its own 5. In the second trade T and U already share
    // a tid. The 8 on T is the whole trade's payment and stays although T is refunded, while the
    // quantity is U's 3 alone.
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"},
                                   {"数量", "2"},
                                   {"付款总额", "10"},
                                   {"运费", "1"},
                                   {"代收金额", "10"},
                                   {"买家留言", "周末送货"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}, {"数量", "1"}, {"付款总额", "5"}, {"退款", "已退货"}}));
    Insert("T", ToZhang("buyer2", {{"name", "王五"},
                                   {"数量", "1"},
                                   {"付款总额", "8"},
                                   {"代收金额", "8"},
                                   {"卖家备注", "加急"},
                                   {"退款", "已退款"}}));
    Insert("U", ToZhang("buyer2", {{"name", "王五"}, {"tid", "T"}, {"orderno", "2"}, {"数量", "3"}}));
    Start();
    const std::string columns = "订单号, orderno, 总数量, 付款总额, 运费, 代收金额, 买家留言, 卖家备注";
    const Rows merged{{"A", "2", "0", "0.0", "0.0", "0.0", "", ""},
                      {"B", "1", "2", "10.0", "1.0", "10.0", "周末送货", ""},
                      {"T", "1", "3", "8.0", "0.0", "8.0", "", "加急"},
                      {"U", "2", "0", "0.0", "0.0", "0.0", "", ""}};
    MergeCommand();
    EXPECT_EQ(Lines(columns), merged);
    // After the first run the refunded rows B and T hold their orders' sums. A second run that
    // dropped every amount on a refunded line would wipe them, so the same expected rows are
    // checked again.
    Form1->OrdersChanged = 1;
    MergeCommand();
    EXPECT_EQ(Lines(columns), merged) << "merged again, the orders keep their sums";
}

// After the first merge A is the head and receives the waybill. The refund then puts B first, so
// address, phone, 快递单号 and 目的地 must move to B and be cleared on A, or the label would print from a
// row without a number. 快递 and cpcode are the exception: they are copied to B and stay on A as
// well.
TEST_F(Merge, ARefundedLineThatHeadsTheOrderKeepsItsRecipientAndNumber) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}, {"数量", "2"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}, {"数量", "1"}}));
    Start();
    MergeCommand();
    // The merged order got its number; then the buyer asked a refund for the sub-row's line.
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 快递单号='YT100', 快递='圆通', cpcode='YTO', 目的地='杭州' where 订单号='A';"
                     "update shou set 退款='已申请' where 订单号='B';");
    Form1->OrdersChanged = 1;
    MergeCommand();
    EXPECT_EQ(Lines("订单号, orderno, gid, 地址, 电话, 快递单号, 快递, cpcode, 目的地"),
              (Rows{{"A", "2", "3", "", "", "", "圆通", "YTO", ""},
                    {"B", "1", "0", "广东 深圳 科技园路1号", "13800000001", "YT100", "圆通", "YTO", "杭州"}}))
        << "the head row shows and prints the order's recipient and its waybill";
}

// The mark "-" in 内件信息 is what brings a row back for composing. A holds 旧 and no mark, but is
// composed again because B of the same order is marked. C is composed as well, despite its date in
// 2023. D has no mark and keeps its text: the single space in "围巾 *1" shows it was not rewritten,
// since composing would give two.
TEST_F(Merge, OrdersARunCutOffBeforeTheirTextGetItAtTheNextStart) {
    // A merged order whose head was composed before the program was killed, its sub-row not; and
    // an older order, outside the list's days, left untouched.
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}, {"数量", "2"}, {"ordercount", "2"}, {"内件信息", "旧"}}));
    Insert(
        "B",
        ToZhang(
            "buyer1",
            {{"tid", "A"}, {"品名", "裤子"}, {"ordercount", "2"}, {"orderno", "2"}, {"gid", "3"}, {"内件信息", "-"}}));
    Insert("C", {{"pay_time", "2023-09-01 10:00:00"}, {"品名", "帽子"}, {"内件信息", "-"}});
    Insert("D", {{"品名", "围巾"}, {"内件信息", "围巾 *1"}});
    Start();
    EXPECT_EQ(Lines("订单号, 内件信息"),
              (Rows{{"A", "T恤  *2\r\n裤子  *1"}, {"B", ""}, {"C", "帽子  *1"}, {"D", "围巾 *1"}}));
    EXPECT_TRUE(Form1->MemTableEh1->Locate("内件信息", Variant("T恤  *2\r\n裤子  *1"))) << "the list shows it";
}

// Without a Taobao shop the buyer is not compared, so all three orders join and the head lists
// each buyer name once, buyer2 not twice. With one, A of buyer1 stays alone and only B and C of
// buyer2 join, headed by C because 帽子 sorts before 裤子.
TEST_F(Merge, OtherShopsJoinBuyersWithOneRecipientTaobaoKeepsThemApart) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}}));
    Insert("B", ToZhang("buyer2", {{"品名", "裤子"}}));
    Insert("C", ToZhang("buyer2", {{"品名", "帽子"}}));
    Start();
    MergeCommand();
    EXPECT_EQ(Lines("订单号, tid, ordercount, 昵称"),
              (Rows{{"A", "A", "3", "buyer1\r\nbuyer2"}, {"B", "A", "3", ""}, {"C", "A", "3", ""}}));

    // Undoes the first merge by hand so the same three rows can be merged again under the other
    // rule. 昵称 is restored from buyer_nick, because the merge joined the names on the head and
    // emptied them below it.
    qlktest::Execute(
        folder_.OrderDb(),
        "update shou set tid=订单号, ordercount=1, orderno=1, gid=0, 昵称=buyer_nick;"
        "insert into tuser (用户名, 密码, type, lb, sort, sess) values ('淘宝店', '1', 'TB', '淘宝', 1, 't');");
    // The shop was inserted behind the open query's back, so it is reopened before Locate can find
    // it. The row it stands on is the shop the next merge works for.
    Form1->ADOQuerya->Close();
    Form1->ADOQuerya->Open();
    ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant("淘宝店")));
    MergeCommand();
    EXPECT_EQ(Lines("订单号, tid, ordercount"), (Rows{{"A", "A", "1"}, {"B", "C", "2"}, {"C", "C", "2"}}));
}

// Each group is written whole or not at all: the trigger refuses only Y's change of tid, and X,
// which belongs to the same order, is back to ordercount 1 as well. The failure does not stop the
// run for others, as A and B are merged and have their text.
TEST_F(Merge, AGroupThatFailsStaysUnmergedAndTheUserIsTold) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}}));
    Insert("X", ToZhang("buyer9", {{"name", "赵六"}, {"品名", "杯子"}}));
    Insert("Y", ToZhang("buyer9", {{"name", "赵六"}, {"品名", "碗"}}));
    // The second line of 赵六's order cannot be written.
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger stop_y before update of tid on shou when old.订单号='Y' "
                     "begin select raise(abort, 'disk trouble'); end;");
    Start();
    MergeCommand();
    EXPECT_EQ(Lines("订单号, tid, ordercount, gid, 内件信息"), (Rows{{"A", "A", "2", "0", "T恤  *1\r\n裤子  *1"},
                                                                     {"B", "A", "2", "3", ""},
                                                                     {"X", "X", "1", "0", ""},
                                                                     {"Y", "Y", "1", "0", ""}}));
    EXPECT_TRUE(Form14->Visible());
    EXPECT_TRUE(Form14->Button1->Visible());
    EXPECT_NE(Form14->Label1->Caption().find("订单合并未能全部完成"), std::string::npos);
    EXPECT_EQ(Form1->OrdersChanged, 1) << "the next run takes the request up again";
    Form14->Button1->Click();
}

// Another program's restore switched the data before the run's writes: none is committed, and the
// run leaves no failure of its own beside what the program says of the switch.
TEST_F(Merge, ARunOnSwitchedDataLeavesOnlyTheSwitchToldOnce) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}}));
    Start();
    // The restore comes after Start, so the program opened the earlier data and meets the switched
    // file only when the run goes to write. The remark 恢复 marks the restored rows, so the last
    // check proves both that the new data is in place and that it was not merged.
    qlktest::RestoreUnder(folder_.OrderDb(), "update shou set 卖家备注='恢复'");
    program_.Dialogs().AnswerMessage();
    MergeCommand();
    EXPECT_TRUE(qlktest::RunEventsUntil([&] { return !program_.Dialogs().Messages().empty(); }));
    // A condition that never holds keeps events running for the full wait after the first message.
    // A second message would arrive in that time and break the comparison, which expects exactly
    // one.
    qlktest::RunEventsUntil([] { return false; }, 200);
    EXPECT_EQ(
        program_.Dialogs().MessageTexts(),
        std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。"
                                 "订单列表已重新读取，请核对后重试！"});
    EXPECT_FALSE(Form14->Visible()) << Form14->Label1->Caption();
    EXPECT_EQ(Lines("订单号, tid, ordercount, 卖家备注"), (Rows{{"A", "A", "1", "恢复"}, {"B", "B", "1", "恢复"}}));
}

// The environment variable by which the parent test hands its folder to the child process. The
// child test skips itself when it is not set, as in an ordinary run of all tests.
const char* const kMergeChildFolder = "QLK_TEST_MERGE_FOLDER";

// A program killed after it asked for a merge run, before the run wrote anything: the next start on
// the same data runs it; a start on data another program's restore switched to since does not.
TEST(OwedMerge, TheNextStartRunsTheMergeAKilledProgramAskedForOnItsOwnDataOnly) {
    // Both cases kill the program at the same point and differ only in the restore between. Owed
    // to the same data, the merge runs and gives both rows tid A and count 2; owed to data since
    // replaced, it is dropped and each row keeps its own tid and count 1.
    const struct {
        const char* name;
        bool restoredBetween;
        Rows lines;
    } cases[] = {
        {"the same data", false, {{"A", "A", "2"}, {"B", "A", "2"}}},
        {"data a restore switched to", true, {{"A", "A", "1"}, {"B", "B", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        for (const char* tid : {"A", "B"})
            InsertOrderRow(folder.OrderDb(), WaitingLine(tid, ToZhang("buyer1", {{"品名", tid}})));
        const std::filesystem::path asked = folder.File("asked");
        const pid_t child = qlktest::StartChildTest("OwedMerge.AskedForByAProgramKilledBeforeItRuns",
                                                    {std::string(kMergeChildFolder) + "=" + folder.Path().string()});
        ASSERT_NE(child, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The child writes this file after its click, so seeing it means the request has been
        // made. The 60 seconds only bound the wait when the child never gets there, and SIGKILL
        // then ends it with no chance to tidy up or finish the run.
        while (!std::filesystem::exists(asked) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(child, SIGKILL);
        ASSERT_TRUE(qlktest::Ends(child, std::chrono::seconds(10)));
        ASSERT_TRUE(std::filesystem::exists(asked)) << "the child asked for no merge";
        ASSERT_EQ(Query(folder.OrderDb(), "select count(*) from shou where tid='A'"), (Rows{{"1"}}))
            << "the killed program merged nothing";
        // The restore's statement changes no row, so the switch of data is the sole reason for the
        // next start to refuse the run.
        if (c.restoredBetween) qlktest::RestoreUnder(folder.OrderDb(), "select 1");

        StartedProgram program(folder);
        program.Start();
        // The run waits for the start's clean-up, then goes.
        EXPECT_EQ(Form1->RunSession().Writers.Waiting(qlk::core::OrderJob::Merge) || Form1->MergeThread,
                  !c.restoredBetween);
        if (!c.restoredBetween) {
            ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form1->MergeThread != nullptr; }));
            Form1->MergeThread->WaitFor();
            qlktest::RunEventsUntil([] { return !Form14->Visible(); });
        }
        EXPECT_EQ(Query(folder.OrderDb(), "select 订单号, tid, ordercount from shou order by 订单号"), c.lines);
        EXPECT_TRUE(program.Dialogs().Messages().empty());
        // The record of the owed merge must be gone in both cases, whether the run was made or
        // refused. Left behind, it would ask for the merge again at the next start.
        EXPECT_FALSE(std::filesystem::exists(qlk::contents::OwedMergeFile(folder.OrderDb().string())));
    }
}

// The program OwedMerge kills: it asks for a merge run, says so in the folder's file "asked", and
// answers its window's calls no more, so the run never writes.
TEST(OwedMerge, AskedForByAProgramKilledBeforeItRuns) {
    const char* folder = std::getenv(kMergeChildFolder);
    if (!folder) GTEST_SKIP() << "started by OwedMerge only";
    // Adopts the parent's folder instead of making a new one, so the request is left beside the
    // order file the parent starts its own program on.
    ProgramFolder adopted(ProgramFolder::Existing{folder});
    StartedProgram program(adopted);
    program.Start();
    Form1->N27Click(nullptr);
    std::ofstream(adopted.File("asked")).put('\n');
    // Never returns, so no destructor closes the program in an orderly way and only the parent's
    // kill ends it. The loop handles no events either.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST_F(Merge, NothingChangedStillRefreshesTheList) {
    Insert("A", ToZhang("buyer1", {}));
    Start();
    // The mark is set after Start, which would have composed the row itself. With OrdersChanged at
    // 0 and a single listed row the run has nothing to merge or compose, so "-" is still there at
    // the end.
    qlktest::Execute(folder_.OrderDb(), "update shou set 内件信息='-'");
    Form1->OrdersChanged = 0;
    Form1->CheckBox47->SetChecked(true);
    Form1->StartMergeRun();
    Form1->MergeThread->WaitFor();
    EXPECT_EQ(Lines("内件信息"), (Rows{{"-"}})) << "one listed row: no contents pass";
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Form1->ADOQuery1->RecordCount(), 1);
}

// The goods list gives 裤 as the short name of 裤子 and has no entry for T恤. The run therefore writes
// 裤 both into the head's text and into 品名 of row B, and leaves A's title alone.
TEST_F(Merge, AMergedOrdersTextTakesTheShortNames) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}}));
    Start();
    Form1->CheckBox47->SetChecked(true);
    Form1->CheckBox84->SetChecked(true);
    InsertOrderRow(
        folder_.BackupDb(),
        {{"zid", ""}, {"品名", "裤子"}, {"简称", "裤"}, {"modi", "1"}, {"type", "0"}, {"shop", "admin"}, {"lb", ""}},
        "jxc_citem");
    // The goods row was added after the program started, so the query is loaded again before the
    // run; rows read earlier would not contain the short name.
    Form1->ADOQuery4->Close();
    Form1->ADOQuery4->SQL()->SetText("select id,zid,品名,简称,modi,type,modified,shop,lb from jxc_citem");
    Form1->ADOQuery4->Open();
    Form1->OrdersChanged = 1;
    Form1->StartMergeRun();
    Form1->MergeThread->WaitFor();
    EXPECT_EQ(Lines("订单号, 品名, 内件信息"), (Rows{{"A", "T恤", "T恤  *1\r\n裤  *1"}, {"B", "裤", ""}}));
    EXPECT_FALSE(Form14->Visible());
}

TEST_F(Merge, AStartWhileARunHoldsTheFileWaitsAndFollowsIt) {
    Insert("A", ToZhang("buyer1", {{"品名", "T恤"}}));
    Insert("B", ToZhang("buyer1", {{"品名", "裤子"}}));
    Insert("D", ToZhang("buyer1", {{"品名", "袜子"}}));
    Start();
    Form1->CheckBox47->SetChecked(true);
    // Another program on the LAN writes the file: the run waits for its lock.
    sqlite3* other = nullptr;
    sqlite3_open(folder_.OrderDb().c_str(), &other);
    // BEGIN IMMEDIATE takes the write lock at once, so the first run cannot finish its writes
    // before the COMMIT below. That makes sure the second StartMergeRun finds a run in progress,
    // without relying on timing.
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    Form1->OrdersChanged = 1;
    Form1->StartMergeRun();
    TThread* first = Form1->MergeThread;
    // An import's start, which asks for its count at the end.
    Form1->OrdersChanged = 1;
    // The text is left for the run that follows, not the one already waiting on the lock, so it
    // has to be set before the second start. It stays in Form14 with its button until clicked.
    qlk::contents::LeaveAfterNextMerge("已导入订单数量：3");
    Form1->StartMergeRun();
    EXPECT_EQ(Form1->MergeThread, first) << "one run at a time";
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    first->WaitFor();
    // The next thread is started from this thread's event handling, so WaitFor alone would never
    // show it. The loop has a limit, so that a start that got lost fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 200 && Form1->MergeThread == first; ++i) QCoreApplication::processEvents();
    ASSERT_NE(Form1->MergeThread, first) << "the waiting start runs once the first run has ended";
    Form1->MergeThread->WaitFor();
    EXPECT_EQ(Lines("订单号, tid, ordercount"), (Rows{{"A", "A", "3"}, {"B", "A", "3"}, {"D", "A", "3"}}));
    EXPECT_TRUE(Form14->Visible()) << "the run that followed leaves the import's count";
    EXPECT_EQ(Form14->Label1->Caption(), "已导入订单数量：3");
    ASSERT_TRUE(Form14->Button1->Visible());
    Form14->Button1->Click();
}

// The run over today's waiting orders of an order file, with plain settings.
qlk::contents::MergeSettings MergeOfToday(const ProgramFolder& folder) {
    // Settings not named here keep their defaults; tests set taobaoShop or listRows themselves
    // where they matter. Both ends of the day are included, and the times are bound as values, not
    // written into the condition.
    qlk::contents::MergeSettings settings;
    settings.orderFile = folder.OrderDb();
    settings.ordersChanged = 1;
    settings.autoMerge = true;
    settings.waitingList = true;
    settings.timeFilter = SqlFragment(std::string("pay_time>=? and pay_time<=?"),
                                      {Variant(qlktest::Today("00:00:00")), Variant(qlktest::Today("23:59:59"))});
    settings.orderBy = " order by pay_time DESC,tid,orderno";
    return settings;
}

// A recipient column without a value (NULL: an import leaves a column so that the file gives
// nothing for) matches one holding the empty text, in every column the merge compares, for
// Taobao shops and the others.
TEST(MergeRunOnTheFile, NoValueAndAnEmptyValueAreTheSameRecipients) {
    // A null inB clears the column on both rows; otherwise A gets NULL and B the given value. So
    // 固话 NULL against "" merges, while NULL against "0571-1" does not. The buyer counts for Taobao
    // only: NULL against "buyer1" keeps the orders apart there.
    ProgramFolder folder;
    const struct {
        const char* column;
        const char* inB;  // A holds no value; nullptr: B holds none either
        bool taobao, merged;
    } cases[] = {
        {"固话", "", false, true},
        {"固话", nullptr, false, true},
        {"固话", "0571-1", false, false},
        {"手机", nullptr, false, true},
        {"手机", "", true, true},
        {"详细地址", "", false, true},
        {"name", "", false, true},
        {"buyer_nick", "", false, true},
        {"buyer_nick", nullptr, true, true},
        {"buyer_nick", "buyer1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.inB ? " \"" + std::string(c.inB) + "\"" : " null") +
                     (c.taobao ? ", Taobao" : ""));
        // The one file serves every case, so the rows of the case before must go first, or they
        // would join the new A and B and change the counts.
        qlktest::Execute(folder.OrderDb(), "delete from shou");
        InsertOrderRow(folder.OrderDb(), WaitingLine("A", ToZhang("buyer1", {{"品名", "T恤"}})));
        InsertOrderRow(folder.OrderDb(), WaitingLine("B", ToZhang("buyer1", {{"品名", "裤子"}})));
        const std::string set = std::string("update shou set ") + c.column;
        qlktest::Execute(folder.OrderDb(), set + "=null where 订单号" + (c.inB ? "='A'" : " in ('A','B')"));
        if (c.inB) Query(folder.OrderDb(), set + "=? where 订单号='B'", {c.inB});
        qlk::contents::MergeSettings settings = MergeOfToday(folder);
        settings.taobaoShop = c.taobao;
        qlk::contents::MergeRun run(settings, nullptr);
        qlk::contents::MergeOutcome outcome;
        run.MergePass(outcome);
        EXPECT_EQ(Query(folder.OrderDb(), "select tid, ordercount from shou order by 订单号"),
                  c.merged ? (Rows{{"A", "2"}, {"A", "2"}}) : (Rows{{"A", "1"}, {"B", "1"}}));
    }
}

// A recipient's lines are looked up by name and mobile together, which tells apart even masked
// recipients ("张**", "138****0001"), and the rows to compose among the few marked for it: neither
// reads every order of the window.
TEST(MergeRunOnTheFile, ARecipientsLinesAndTheRowsToComposeAreLookedUpByTheirIndexes) {
    ProgramFolder folder;
    const SqlFragment scope =
        SqlFragment("pay_time>=? and pay_time<=?", {"2023-12-05 17:00:00", "2023-12-11 23:59:59"}) +
        " and statu='等待发货' and 快单打印=false";
    auto plan = [&](const SqlFragment& statement) {
        const std::vector<std::string> steps = qlktest::QueryPlan(folder.OrderDb(), statement.Text());
        std::string text;
        for (const std::string& step : steps) text += step + "\n";
        return text;
    };
    for (const bool taobao : {false, true}) {
        SCOPED_TRACE(taobao ? "Taobao" : "other shops");
        const std::string lines = plan(
            qlk::contents::RecipientLinesStatement(scope, {"tb001", "张**", "138****0001", "", "科技园路***"}, taobao));
        // This is SQLite's own wording for a search that matches both index columns. A plan that
        // used the name alone would read "(name=?)" and fail, as would a scan by pay_time.
        EXPECT_NE(lines.find("USING INDEX index_shou_name (name=? AND 手机=?)"), std::string::npos) << lines;
    }
    const std::string rows = plan(qlk::contents::ContentsRowsStatement(
        SqlFragment("pay_time>=? and pay_time<=?", {"2023-12-05 17:00:00", "2023-12-11 23:59:59"}),
        " order by pay_time DESC,tid,orderno"));
    EXPECT_NE(rows.find("index_shou_cut_off_contents"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("index_shou_pay_time"), std::string::npos) << rows;
}

// The run itself, as a worker runs it, on an order file and plain settings: no window is made.
TEST(MergeRunOnTheFile, SameRecipientOrdersBecomeOneAndTheOthersStayApart) {
    ProgramFolder folder;
    InsertOrderRow(folder.OrderDb(), WaitingLine("A", ToZhang("buyer1", {{"品名", "T恤"},
                                                                         {"规格", "白色"},
                                                                         {"数量", "2"},
                                                                         {"总数量", "2"},
                                                                         {"付款总额", "10"},
                                                                         {"运费", "1"},
                                                                         {"买家留言", "尽快发货"}})));
    InsertOrderRow(folder.OrderDb(), WaitingLine("B", ToZhang("buyer1", {{"pay_time", qlktest::Today("11:00:00")},
                                                                         {"品名", "裤子"},
                                                                         {"规格", "黑色"},
                                                                         {"总数量", "1"},
                                                                         {"付款总额", "5.5"},
                                                                         {"运费", "1"},
                                                                         {"买家留言", "谢谢"}})));
    InsertOrderRow(
        folder.OrderDb(),
        WaitingLine("C",
                    {{"name", "李四"}, {"手机", "13900000002"}, {"固话", ""}, {"详细地址", "别处"}, {"品名", "帽子"}}));
    // Outside the list's days: never touched, though it goes to the same recipient.
    InsertOrderRow(folder.OrderDb(),
                   WaitingLine("D", ToZhang("buyer1", {{"pay_time", "2023-09-01 10:00:00"}, {"品名", "袜子"}})));

    qlk::contents::MergeSettings settings = MergeOfToday(folder);
    // More than one listed row is needed for the contents pass to be wanted; the test with a
    // single listed row leaves its text uncomposed.
    settings.listRows = 4;
    std::vector<std::string> progress;
    qlk::contents::MergeRun run(settings, [&](const std::string& text, int) { progress.push_back(text); });
    qlk::contents::MergeOutcome outcome;
    // The calls follow the order a run needs: MergePass fills the outcome, ContentsPassWanted
    // decides from it, and ContentsPass composes the rows the merge marked. Of the four orders
    // only A and B form a group, so one group is merged and two rows are composed.
    ASSERT_TRUE(run.MergePassWanted());
    run.MergePass(outcome);
    ASSERT_TRUE(run.ContentsPassWanted(outcome));
    run.ContentsPass(outcome);

    EXPECT_EQ(outcome.groups, 1);
    EXPECT_EQ(outcome.mergedGroups, 1);
    EXPECT_EQ(outcome.contentsRows, 2) << "both lines of the merged order were marked and composed";
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(
        Query(folder.OrderDb(),
              "select 订单号, tid, orderno, ordercount, gid, 姓名, 总数量, 付款总额, 运费, "
              "买家留言, 内件信息 from shou order by 订单号"),
        (Rows{{"A", "A", "1", "2", "0", "张三", "3", "15.5", "2.0", "尽快发货 谢谢", "T恤 白色 *2\r\n裤子 黑色 *1"},
              {"B", "A", "2", "2", "3", "已合并", "0", "0.0", "0.0", "", ""},
              {"C", "C", "1", "1", "0", "", "", "", "", "", ""},
              {"D", "D", "1", "1", "0", "张三", "", "", "", "", ""}}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().rfind("正在检查相同收件人及地址订单", 0), 0u);
}

// The values fit whole-number division plus one, capped at 100: 1 of 3 gives 33+1 = 34, 2 of 3
// gives 66+1 = 67, 99 of 100 gives 100. The last case has more done than the total and still stops
// at 100.
TEST(MergeProgress, PercentStartsAtOneAndNeverPassesAHundred) {
    EXPECT_EQ(qlk::contents::MergePercent(0, 3), 1);
    EXPECT_EQ(qlk::contents::MergePercent(1, 3), 34);
    EXPECT_EQ(qlk::contents::MergePercent(2, 3), 67);
    EXPECT_EQ(qlk::contents::MergePercent(99, 100), 100);
    EXPECT_EQ(qlk::contents::MergePercent(5, 1), 100);
}

}  // namespace
