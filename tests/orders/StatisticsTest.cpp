// The statistics page over archived and open orders, its date presets and grid sorting, and the
// stock-up list of the order page.
#include "HistoryFixture.h"
#include "core/domain/Housekeeping.h"
#include "orders/domain/Statistics.h"
#include "printing/Unit13.h"

namespace {

using historytest::AddArchived;
using ordertest::AddLine;
using ordertest::Names;
using qlktest::Rows;

// Archived: A1 and A2 of one buyer, the merged order A3, A4 paid before the range. Working: W1
// open, W2 closed, A1's working copy, and W3 printed after start-up, not yet archived.
class Statistics : public ::testing::Test {
protected:
    using Columns = ordertest::Columns;

    // The order of the steps matters. The rows up to W2 must be in the files before the program
    // starts, and W3 must come after the start, so that it is still waiting for the archive when a
    // statistic runs.
    Statistics() {
        const auto backup = folder_.BackupDb();
        const auto orders = folder_.OrderDb();
        const Columns a1 = {{"品名", "连衣裙"},
                            {"数量", "2"},
                            {"付款总额", "100"},
                            {"运费", "10"},
                            {"省", "北京"},
                            {"城市", "北京市"},
                            {"电话", "111"},
                            {"trade_from", "WAP,WAP"},
                            {"statu", "已关闭"},
                            {"printime", "2023-12-10 11:00:00"},
                            {"pay_time", "2023-12-10 10:00:00"}};
        AddArchived(backup, "A1", a1);
        // The same order stands in both files, so a statistic that added up the files without care
        // would count its 100 twice.
        AddArchived(orders, "A1", a1);
        AddArchived(backup, "A2",
                    {{"品名", "连衣裙"},
                     {"数量", "1"},
                     {"付款总额", "50"},
                     {"运费", "0"},
                     {"省", "北京"},
                     {"城市", "北京市"},
                     {"电话", "111"},
                     {"trade_from", ""},
                     {"pay_time", "2023-12-09 10:00:00"}});
        // A3a and A3b are two rows under the shared tid M3. Only the first carries an amount and
        // freight, so the merged order adds 80 and 5.
        AddArchived(backup, "A3a",
                    {{"tid", "M3"},
                     {"ordercount", "2"},
                     {"品名", "T恤"},
                     {"数量", "1"},
                     {"付款总额", "80"},
                     {"运费", "5"},
                     {"省", "上海"},
                     {"城市", "上海市"},
                     {"电话", "222"},
                     {"pay_time", "2023-12-08 10:00:00"}});
        // The second row has its own quantity but no money, and unlike the goods lines of A5 it is
        // given a gid of 3.
        AddArchived(backup, "A3b",
                    {{"tid", "M3"},
                     {"orderno", "2"},
                     {"ordercount", "2"},
                     {"gid", "3"},
                     {"品名", "袜"},
                     {"数量", "2"},
                     {"付款总额", "0"},
                     {"运费", "0"},
                     {"省", "上海"},
                     {"城市", "上海市"},
                     {"电话", "222"},
                     {"pay_time", "2023-12-08 10:00:00"}});
        // Paid well before the seven days the tests select. Its 7 pieces and 700 would stand out
        // in any sum that let it in.
        AddArchived(backup, "A4",
                    {{"品名", "连衣裙"}, {"数量", "7"}, {"付款总额", "700"}, {"pay_time", "2023-11-01 10:00:00"}});
        AddLine(orders, "W1",
                {{"品名", "帽"},
                 {"数量", "3"},
                 {"付款总额", "30"},
                 {"运费", "0"},
                 {"省", "广东"},
                 {"城市", "深圳市"},
                 {"电话", "333"},
                 {"trade_from", "WAP"},
                 {"pay_time", "2023-12-11 09:00:00"}});
        // A closed order in the working file is left out, unlike the closed A1 in the archive; its
        // 999 would show at once.
        AddLine(orders, "W2",
                {{"品名", "帽"},
                 {"数量", "9"},
                 {"付款总额", "999"},
                 {"statu", "已关闭"},
                 {"pay_time", "2023-12-11 09:00:00"}});
        program_.Start();
        AddLine(orders, "W3",
                {{"outb", "1"},
                 {"快单打印", "1"},
                 {"品名", "连衣裙"},
                 {"数量", "1"},
                 {"付款总额", "40"},
                 {"运费", "0"},
                 {"省", "北京"},
                 {"城市", "北京市"},
                 {"电话", "444"},
                 {"trade_from", ""},
                 {"printime", "2023-12-11 15:00:00"},
                 {"pay_time", "2023-12-10 12:00:00"}});
        Form1->SpeedButton44->Click();
        // Sets the range from 2023-12-05 to 2023-12-11, which the tests keep unless they change
        // the pickers.
        Form1->SpeedButton50->Click();  // 最近7天
    }

    // Choosing a statistic does not calculate it; the second button does, for the page chosen
    // last.
    void Compute(TSpeedButton* page) {
        page->Click();
        Form1->SpeedButton48->Click();
    }
    static Names Captions(std::initializer_list<TLabel*> labels) {
        Names texts;
        for (TLabel* label : labels) texts.push_back(label->Caption());
        return texts;
    }
    // Reads the cells by the field names of the grid's columns, so the result has the grid's
    // column order. Rows are read by number, which leaves the table's cursor alone.
    static Rows GridRows(TDBGridEh* grid) {
        Rows rows;
        // Ranking and distribution share this table, so a grid's rows are meaningful only after
        // its own statistic has run.
        TMemTableEh& table = *Form1->MemTableEh4;
        for (int row = 0; row < table.RecordCount(); ++row) {
            std::vector<std::string> cells;
            for (int c = 0; c < grid->Columns()->Count(); ++c)
                cells.push_back(
                    table.RowValue(row, table.FieldByName(grid->Columns()->Items(c)->FieldName())->Index()).ToString());
            rows.push_back(cells);
        }
        return rows;
    }

    // The program is built on the folder and must be destroyed before it. Building it does not
    // start it, which gives the constructor room to add rows first.
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

TEST_F(Statistics, OpeningThePageShowsTheTradeAnalysisOfToday) {
    // Leaves another statistic chosen and another page open, on top of the seven-day range of the
    // fixture, so that reopening has to reset the statistic and both dates.
    Form1->SpeedButton54->Click();
    Form1->SpeedButton3->Click();
    Form1->SpeedButton44->Click();
    EXPECT_EQ(Form1->PageControl2->ActivePageIndex(), 0);
    EXPECT_FALSE(Form1->PageControl2->Pages(1)->TabVisible());
    EXPECT_EQ(FormatDateTime("yyyy-MM-dd", Form1->DateTimePicker5->Date()), "2023-12-11");
    EXPECT_EQ(FormatDateTime("yyyy-MM-dd", Form1->DateTimePicker6->Date()), "2023-12-11");
    Form1->SpeedButton50->Click();
    // Today counts as one of the seven days: the 5th to the 11th.
    EXPECT_EQ(FormatDateTime("yyyy-MM-dd", Form1->DateTimePicker5->Date()), "2023-12-05");
    Form1->SpeedButton52->Click();
    // Thirty days including today: 19 in November from the 12th on and 11 in December.
    EXPECT_EQ(FormatDateTime("yyyy-MM-dd", Form1->DateTimePicker5->Date()), "2023-11-12");
}

TEST_F(Statistics, TradeAnalysisCountsOrdersOnceAndOpenOrdersAlongsideArchivedOnes) {
    // A5: one order of two goods lines, neither of them a merged sub-row.
    for (const char* line : {"1", "2"})
        AddArchived(folder_.BackupDb(), "A5",
                    {{"orderno", line},
                     {"品名", "围巾"},
                     {"数量", "1"},
                     {"付款总额", "0"},
                     {"pay_time", "2023-12-07 10:00:00"}});
    // The amounts are 100 + 50 + 80 + 0 + 30 + 40 = 300, the freight 10 + 5 = 15, and the pieces 2
    // + 1 + 3 + 2 + 3 + 1 = 12, in the order A1, A2, A3, A5, W1, W3.
    Compute(Form1->SpeedButton46);
    // A1 (archived, closed), A2, the merged A3 once, A5 once, W1 open, W3 archived by the
    // computation.
    EXPECT_EQ(Captions({Form1->Label46, Form1->Label47, Form1->Label48, Form1->Label49}),
              (Names{"6", "300", "15", "12"}));
    // Open orders are only read where they are and must not be copied into the archive.
    EXPECT_EQ(qlktest::Query(folder_.BackupDb(), "select count(*) from shou where outb=0"), (Rows{{"0"}}));
    EXPECT_EQ(qlktest::Query(folder_.BackupDb(), "select count(*) from shou where 订单号='W3'"), (Rows{{"1"}}));
    // The working row of W3 stays and is marked with outb 2 once its copy is in the archive.
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select outb from shou where 订单号='W3'"), (Rows{{"2"}}));
    // This statistic fills labels only, so the table behind the grids stays closed.
    EXPECT_FALSE(Form1->MemTableEh4->Active());

    Compute(Form1->SpeedButton46);
    EXPECT_EQ(Form1->Label46->Caption(), "6") << "computed again, nothing is counted twice";

    // The range ends with the last second of its last day.
    Form1->DateTimePicker6->SetDate(EncodeDate(2023, 12, 10));
    Compute(Form1->SpeedButton46);
    // W1, paid on the 11th, drops out, taking the count from 6 to 5 and the amount from 300 to
    // 270. W3, paid at noon on the 10th, stays, which it would not if the range ended at the start
    // of that day.
    EXPECT_EQ(Captions({Form1->Label46, Form1->Label47}), (Names{"5", "270"}));
    Form1->DateTimePicker5->SetDate(EncodeDate(2024, 1, 1));
    Form1->DateTimePicker6->SetDate(EncodeDate(2024, 1, 1));
    Compute(Form1->SpeedButton46);
    // Without orders the count reads 0, but the sums stay blank.
    EXPECT_EQ(Captions({Form1->Label46, Form1->Label47, Form1->Label48, Form1->Label49}), (Names{"0", "", "", ""}));
}

TEST_F(Statistics, SalesRankingSortsByQuantityAndByTheClickedTitle) {
    Compute(Form1->SpeedButton49);
    // 连衣裙 adds up A1, A2 and the newly archived W3: 2 + 1 + 1 = 4 pieces and 100 + 50 + 40 = 190.
    EXPECT_EQ(GridRows(Form1->DBGridEh4),
              (Rows{{"连衣裙", "4", "190"}, {"帽", "3", "30"}, {"袜", "2", "0"}, {"T恤", "1", "80"}}));
    TDBGridColumnsEh& columns = *Form1->DBGridEh4->Columns();
    EXPECT_EQ(columns[1]->Title()->SortMarker(), smDownEh);
    // Sorted by amount, the rows run 190, 80, 30, 0, so T恤 moves from last place to second.
    Form1->DBGridEh4TitleClick(columns[2]);
    EXPECT_EQ(GridRows(Form1->DBGridEh4)[1], (std::vector<std::string>{"T恤", "1", "80"}));
    EXPECT_EQ(columns[2]->Title()->SortMarker(), smDownEh);
    Form1->DBGridEh4TitleClick(columns[0]);
    EXPECT_EQ(GridRows(Form1->DBGridEh4)[1], (std::vector<std::string>{"T恤", "1", "80"})) << "品名 does not sort";
}

TEST_F(Statistics, BuyerDistributionCountsBuyersByPhoneWithinACity) {
    // Runs another statistic first, so the shared table has to change its contents for this one.
    Compute(Form1->SpeedButton49);
    Compute(Form1->SpeedButton53);
    // In 北京 the orders A1 and A2 share phone 111 and W3 has 444, which makes 2 buyers for 3
    // orders. In 上海 the rows A3a and A3b count separately, giving 2 although the trade analysis
    // takes them as one order.
    EXPECT_EQ(GridRows(Form1->DBGridEh5), (Rows{{"上海", "上海市", "1", "2", "80"},
                                                {"北京", "北京市", "2", "3", "190"},
                                                {"广东", "深圳市", "1", "1", "30"}}));
    // The list opens sorted by province, ascending.
    EXPECT_EQ(Form1->DBGridEh5->Columns()->Items(0)->Title()->SortMarker(), smUpEh);
    Form1->DBGridEh5TitleClick(Form1->DBGridEh5->Columns()->Items(2));
    // 北京 leads with 2 buyers against 1 in the other provinces, and below with 190 by amount.
    EXPECT_EQ(GridRows(Form1->DBGridEh5)[0][0], "北京");
    Form1->DBGridEh5TitleClick(Form1->DBGridEh5->Columns()->Items(4));
    EXPECT_EQ(GridRows(Form1->DBGridEh5)[0][0], "北京");
    Compute(Form1->SpeedButton46);
    EXPECT_FALSE(Form1->MemTableEh4->Active()) << "the grids stay empty until their own statistic runs again";
}

TEST_F(Statistics, OrderSourcesSplitPcAndMobile) {
    Compute(Form1->SpeedButton54);
    // The non-mobile side takes A2, both rows of A3 and W3: 4 rows and 50 + 80 + 0 + 40 = 170.
    EXPECT_EQ(Captions({Form1->Label53, Form1->Label54, Form1->Label55}), (Names{"3", "4", "170"}));
    // An order is mobile when its trade_from holds WAP. A1 with "WAP,WAP" still counts once, and
    // with W1 the amount is 100 + 30 = 130.
    EXPECT_EQ(Captions({Form1->Label56, Form1->Label57, Form1->Label58}), (Names{"2", "2", "130"}));
}

// Each statistic reads the archive by payment time, and of the working file only the open
// orders, by an index that holds none of the archived rows around them.
TEST_F(Statistics, EveryStatisticReadsOnlyThePaymentRangeAndOfTheWorkingFileItsOpenOrders) {
    using qlk::orders::Statistic;
    // The flag picks the mobile or the other half of the sources, so only that statistic is listed
    // with both values.
    const std::pair<Statistic, bool> statistics[] = {{Statistic::Trade, false},
                                                     {Statistic::Ranking, false},
                                                     {Statistic::Distribution, false},
                                                     {Statistic::Sources, false},
                                                     {Statistic::Sources, true}};
    for (const auto& [statistic, mobile] : statistics) {
        SCOPED_TRACE(static_cast<int>(statistic));
        // The statement reads both files, so the working file has to be attached under the schema
        // name the statement uses before a plan can be made. The archive is opened directly and is
        // therefore main in the plan.
        const std::vector<std::string> plan = qlktest::QueryPlan(
            folder_.BackupDb(), qlk::orders::StatisticStatement(statistic, "2023-12-01", "2023-12-11", mobile).Text(),
            {{qlk::core::WorkingFileAttachment::Schema(), folder_.OrderDb()}});
        // The whole plan is printed on failure, since the failed check alone does not say which
        // table was read in full.
        EXPECT_FALSE(qlktest::ScansTable(plan)) << ::testing::PrintToString(plan);
        EXPECT_TRUE(qlktest::PlanMentions(plan, "main.shou USING INDEX index_shou_pay_time"))
            << ::testing::PrintToString(plan);
        EXPECT_TRUE(qlktest::PlanMentions(plan, "USING INDEX index_shou_unarchived_pay_time"))
            << ::testing::PrintToString(plan);
    }
}

TEST_F(Statistics, AFailedArchivingStopsTheComputation) {
    qlktest::Execute(folder_.BackupDb(),
                     "create trigger refuse before insert on shou "
                     "begin select raise(abort, 'injected failure'); end");
    // The answer is prepared before the click, because the message appears while the computation
    // is still running.
    program_.Dialogs().AnswerMessage();
    Compute(Form1->SpeedButton46);
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              Names{"已打印订单本次未能转入历史订单库，统计没有进行，订单都还在，请稍后再试！"});
    // No figures are shown, not even those that could be had without W3.
    EXPECT_EQ(Form1->Label46->Caption(), "");
    // W3 keeps outb 1, so the next run will try to archive it again.
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select outb from shou where 订单号='W3'"), (Rows{{"1"}}));
}

// The stock-up list sums the listed lines by product, code and specification.
TEST_F(Statistics, TheStockUpListSumsTheCurrentList) {
    // K1 and K3 agree in product and specification and add up to 2 + 4 = 6; K2 differs in
    // specification and keeps a row of its own. W1 is also a 帽 but has no specification, which
    // gives the row with 3.
    AddLine(folder_.OrderDb(), "K1", {{"品名", "帽"}, {"规格", "红"}, {"数量", "2"}});
    AddLine(folder_.OrderDb(), "K2", {{"品名", "帽"}, {"规格", "蓝"}, {"数量", "1"}});
    AddLine(folder_.OrderDb(), "K3", {{"品名", "帽"}, {"规格", "红"}, {"数量", "4"}});
    Form1->SpeedButton1->Click();
    // The search comes before the stock-up list, which sums what is listed; without it the three
    // new orders would be missing.
    Form1->SpeedButton22->Click();
    Form1->SpeedButton23->Click();
    EXPECT_TRUE(Form13->Visible());
    TMemTableEh& stock = *Form13->MemTableEh1;
    // Sorted here so the comparison does not depend on the order in which the sums were built. The
    // empty specification comes first.
    stock.SetSortOrder("规格");
    Rows rows;
    for (stock.First(); !stock.Eof(); stock.Next())
        rows.push_back({stock.FieldByName("品名")->AsString(), stock.FieldByName("规格")->AsString(),
                        stock.FieldByName("数量")->AsString()});
    EXPECT_EQ(rows, (Rows{{"帽", "", "3"}, {"帽", "红", "6"}, {"帽", "蓝", "1"}}));

    Form1->ComboBox5->SetItemIndex(4);  // 待付款: an empty list
    Form1->SpeedButton22->Click();
    Form1->SpeedButton23->Click();
    // The list is built anew for each click, so the earlier sums must not remain when nothing is
    // listed.
    EXPECT_TRUE(Form13->MemTableEh1->IsEmpty());
}

}  // namespace
