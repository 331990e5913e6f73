// The archive steps of the history page: printed orders before a print-time query, ship data
// before a ship-time query, each only when pending, one transaction over both files; the keep-days
// purge of start-up; and the compaction of the archive.
#include <filesystem>

#include "HistoryFixture.h"
#include "core/Unit3.h"
#include "support/LogCapture.h"

namespace {

using historytest::AddArchived;
using historytest::HistoryPage;
using ordertest::Names;
using qlktest::Rows;

const char* const kArchiveNotDone = "已打印订单本次未能转入历史订单库，订单都还在，下次查询时会再转。";
const char* const kShipDataNotDone = "已发货订单的发货信息本次未能写入历史订单库，下次按发货时间查询时会再写入。";

// After start-up: P1 printed, S1 shipped after it was archived, R1 (two lines) archived and
// printed again.
class ArchiveSteps : public HistoryPage {
protected:
    ArchiveSteps() {
        AddArchived(folder_.OrderDb(), "S1", {{"printime", "2023-12-11 09:00:00"}});
        AddArchived(folder_.BackupDb(), "S1", {{"printime", "2023-12-11 09:00:00"}});
        for (const auto& file : {folder_.OrderDb(), folder_.BackupDb()}) {
            AddArchived(file, "R1a", {{"tid", "R1"}, {"ordercount", "2"}, {"printime", "2023-12-11 08:00:00"}});
            AddArchived(file, "R1b",
                        {{"tid", "R1"},
                         {"orderno", "2"},
                         {"ordercount", "2"},
                         {"gid", "3"},
                         {"printime", "2023-12-11 08:00:00"}});
        }
        Start();
        // A print run and a shipping run after start-up.
        ordertest::AddLine(folder_.OrderDb(), "P1",
                           {{"outb", "1"}, {"快单打印", "1"}, {"printime", "2023-12-11 15:00:00"}});
        qlktest::Execute(folder_.OrderDb(), "update shou set outb=1, printime='2023-12-11 15:10:00' where tid='R1'");
        qlktest::Execute(folder_.OrderDb(),
                         "update shou set outb=3, 已发货=1, sendtime='2023-12-11 15:30:00' where 订单号='S1'");
        Form1->ArchivePending = 1;
        Form1->ShipSyncPending = 1;
    }
    static Rows Lines(const std::filesystem::path& file) {
        return qlktest::Query(file,
                              "select 订单号, outb, 已发货, ifnull(printime,''), ifnull(sendtime,'') from shou "
                              "where 订单号 in ('P1','S1','R1a','R1b') order by 订单号");
    }
};

TEST_F(ArchiveSteps, APrintTimeQueryArchivesThePrintedOrdersAndLeavesTheShipDataWaiting) {
    Query("买家ID", "全部");
    EXPECT_EQ(Form1->ArchivePending, 0);
    EXPECT_EQ(Form1->ShipSyncPending, 1);
    EXPECT_EQ(Lines(folder_.BackupDb()), (Rows{{"P1", "1", "0", "2023-12-11 15:00:00", ""},
                                               {"R1a", "1", "0", "2023-12-11 15:10:00", ""},
                                               {"R1b", "1", "0", "2023-12-11 15:10:00", ""},
                                               {"S1", "2", "0", "2023-12-11 09:00:00", ""}}))
        << "the re-printed order replaced its earlier copy; S1 is not shipped in the archive yet";
    EXPECT_EQ(Lines(folder_.OrderDb()), (Rows{{"P1", "2", "0", "2023-12-11 15:00:00", ""},
                                              {"R1a", "2", "0", "2023-12-11 15:10:00", ""},
                                              {"R1b", "2", "0", "2023-12-11 15:10:00", ""},
                                              {"S1", "3", "1", "2023-12-11 09:00:00", "2023-12-11 15:30:00"}}));
    EXPECT_EQ(Listed(), (Names{"H5", "R1a", "P1", "S1", "H1", "H2", "H3a"}));

    // Nothing pending: the next print-time query copies nothing, not even a new print.
    ordertest::AddLine(folder_.OrderDb(), "P2", {{"outb", "1"}, {"printime", "2023-12-11 15:40:00"}});
    Query("买家ID", "全部");
    EXPECT_TRUE(qlktest::Query(folder_.BackupDb(), "select 1 from shou where 订单号='P2'").empty());

    ByShipTime(true);
    Query("买家ID", "全部");
    EXPECT_EQ(Form1->ShipSyncPending, 0);
    EXPECT_EQ(qlktest::Query(folder_.BackupDb(), "select 已发货, sendtime from shou where 订单号='S1'"),
              (Rows{{"1", "2023-12-11 15:30:00"}}));
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select outb from shou where 订单号='S1'"), (Rows{{"2"}}));
    EXPECT_TRUE(qlktest::Query(folder_.BackupDb(), "select 1 from shou where 订单号='P2'").empty())
        << "a ship-time query never archives printed orders";
    EXPECT_EQ(Listed(), (Names{"S1", "H2"}));
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
}

TEST_F(ArchiveSteps, TheOrderListShowsTheArchivedState) {
    Form1->TabControl2->SetTabIndex(2);  // 已打印
    Form1->TabControl2Change(Form1->TabControl2);
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", "P1"));
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("outb")->AsInteger(), 1);
    Query("买家ID", "全部");
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", "P1"));
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("outb")->AsInteger(), 2);
}

// A failure in the middle of the copy: the second line of R1 is refused after the first went in.
TEST_F(ArchiveSteps, AFailureMidCopyLeavesBothFilesAsTheyWereAndTheStepPending) {
    qlktest::LogCapture log(folder_.Path());
    qlktest::Execute(folder_.BackupDb(),
                     "create trigger refuse before insert on shou when new.订单号='R1b' "
                     "begin select raise(abort, 'injected failure'); end");
    const Rows orders = Lines(folder_.OrderDb());
    const Rows archive = qlktest::Query(folder_.BackupDb(), "select * from shou order by id");
    program_.Dialogs().AnswerMessage();
    Query("买家ID", "全部");
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Names{kArchiveNotDone});
    EXPECT_EQ(Lines(folder_.OrderDb()), orders);
    EXPECT_EQ(qlktest::Query(folder_.BackupDb(), "select * from shou order by id"), archive);
    EXPECT_EQ(Form1->ArchivePending, 1) << "the next print-time query tries again";
    EXPECT_EQ(Listed(), (Names{"H5", "S1", "R1a", "H1", "H2", "H3a"})) << "the archive is listed as it is";
    EXPECT_TRUE(log.Contains("injected failure"));

    qlktest::Execute(folder_.BackupDb(), "drop trigger refuse");
    Query("买家ID", "全部");
    EXPECT_EQ(Form1->ArchivePending, 0);
    EXPECT_EQ(Listed(), (Names{"H5", "R1a", "P1", "S1", "H1", "H2", "H3a"}));
}

TEST_F(ArchiveSteps, AFailedShipStepLeavesBothFilesAsTheyWere) {
    qlktest::Execute(folder_.BackupDb(),
                     "create trigger refuse before update on shou "
                     "begin select raise(abort, 'injected failure'); end");
    const Rows orders = Lines(folder_.OrderDb());
    const Rows archive = Lines(folder_.BackupDb());
    ByShipTime(true);
    program_.Dialogs().AnswerMessage();
    Query("买家ID", "全部");
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Names{kShipDataNotDone});
    EXPECT_EQ(Lines(folder_.OrderDb()), orders);
    EXPECT_EQ(Lines(folder_.BackupDb()), archive);
    EXPECT_EQ(Form1->ShipSyncPending, 1);
    EXPECT_EQ(Form1->ArchivePending, 1) << "a ship-time query leaves the printed orders waiting";
}

TEST(ArchiveAtStartup, KeepDaysPurgeTheWorkingCopyAndTheHistoryStillFindsTheOrder) {
    qlktest::ProgramFolder folder;
    for (const auto& file : {folder.OrderDb(), folder.BackupDb()}) {
        AddArchived(file, "old", {{"printime", "2023-12-09 10:00:00"}});
        AddArchived(file, "recent", {{"printime", "2023-12-11 10:00:00"}});
    }
    qlktest::StartedProgram program(folder);
    program.Start();
    EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select 订单号 from shou order by 订单号"), (Rows{{"recent"}}));
    Form1->SpeedButton31->Click();
    Names listed;
    for (int row = 0; row < Form1->MemTableEh3->RecordCount(); ++row)
        listed.push_back(
            Form1->MemTableEh3->RowValue(row, Form1->MemTableEh3->FieldByName("订单号")->Index()).ToString());
    EXPECT_EQ(listed, (Names{"recent", "old"}));
}

class Compaction : public HistoryPage {
protected:
    Compaction() {
        // Room that a compaction gives back: many archived rows, most of them deleted again.
        std::string rows;
        for (int i = 0; i < 400; ++i)
            rows += (rows.empty() ? "" : ",") + std::string("('X") + std::to_string(i) + "', zeroblob(4000))";
        qlktest::Execute(folder_.BackupDb(), "insert into shou (订单号, 内件信息) values " + rows);
        qlktest::Execute(folder_.BackupDb(), "delete from shou where 订单号 like 'X%' and 订单号<>'X7'");
        Start();
    }
    std::uintmax_t Size() { return std::filesystem::file_size(folder_.BackupDb()); }
    Rows All() { return qlktest::Query(folder_.BackupDb(), "select * from shou order by id"); }
};

TEST_F(Compaction, NoChangesNothing) {
    const auto before = Size();
    program_.Dialogs().AnswerMessage(IDNO);
    Form1->SpeedButton73->Click();
    EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "提示");
    EXPECT_EQ(Size(), before);
}

TEST_F(Compaction, YesCompactsTheArchiveInPlaceAndKeepsEveryRow) {
    const auto before = Size();
    const Rows rows = All();
    program_.Dialogs().AnswerMessage(IDYES);
    Form1->SpeedButton73->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              Names{"仅用于因非正常退出造成的查询异常时进行数据优化处理，是否继续？"});
    EXPECT_LT(Size(), before / 4);
    EXPECT_EQ(All(), rows);
    EXPECT_FALSE(std::filesystem::exists(folder_.File("item.de")));
    Query("买家ID", "全部");
    EXPECT_EQ(Listed(), (Names{"H5", "H1", "H2", "H3a"})) << "the archive connection works again";
}

}  // namespace
