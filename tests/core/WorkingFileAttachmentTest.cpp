// The archive connection keeps the working file attached between archive steps. It must still
// reach the file the order connection names now, lock nothing it is not using, and see a layout
// another station changed meanwhile.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "core/domain/Housekeeping.h"
#include "core/domain/SchemaCheck.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace fs = std::filesystem;

namespace {

using qlktest::Query;
using qlktest::Rows;

class ArchiveAttachment : public ::testing::Test {
public:
    ArchiveAttachment() {
        // One order shipped since the last start, archived before it was shipped.
        qlktest::Execute(folder_.OrderDb(),
                         "insert into shou (id, tid, 订单号, outb, printime, sendtime) values"
                         " (1, 'T1', 'O1', 3, '2024-03-09 10:00:00', '2024-03-09 11:00:00')");
        qlktest::Execute(folder_.BackupDb(),
                         "insert into shou (id, tid, 订单号, outb, printime) values"
                         " (1, 'T1', 'O1', 1, '2024-03-09 10:00:00')");
        // The same file as it stood before this start's sync, for the cases that bring it back.
        fs::copy_file(folder_.OrderDb(), Spare());
        orders_.SetConnectionString(folder_.OrderDb().string());
        archive_.SetConnectionString(folder_.BackupDb().string());
    }

    fs::path Spare() const { return folder_.File("spare.dba"); }

    qlk::core::ArchiveResult SyncShipped() {
        qlk::core::ArchiveWork work;
        work.syncShipped = true;
        work.now = TextToDateTime("2024-03-09 12:00:00");
        return qlk::core::ArchiveOrders(archive_, orders_, work);
    }
    static Rows StageOf(const fs::path& file) { return Query(file, "select outb from shou where tid='T1'"); }

    qlktest::ProgramFolder folder_;
    TADOConnection orders_, archive_;
};

struct WorkingFileChange {
    const char* name;
    std::function<void(ArchiveAttachment&, TADOConnection& orders, TADOConnection& archive)> change;
};

void PrintTo(const WorkingFileChange& change, std::ostream* out) { *out << change.name; }

class ChangedWorkingFile : public ArchiveAttachment, public ::testing::WithParamInterface<WorkingFileChange> {};

TEST_P(ChangedWorkingFile, TheNextStepWorksOnTheFileTheOrderConnectionNames) {
    ASSERT_EQ(SyncShipped().shippedMarked, 1);
    GetParam().change(*this, orders_, archive_);
    const fs::path working = orders_.DatabaseFile();
    ASSERT_EQ(StageOf(working), (Rows{{"3"}})) << "the file in place still waits for its sync";
    EXPECT_EQ(SyncShipped().shippedMarked, 1);
    EXPECT_EQ(StageOf(working), (Rows{{"2"}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedWorkingFile,
                         ::testing::Values(
                             // A restored copy renamed into the working file's place.
                             WorkingFileChange{"ReplacedUnderItsName",
                                               [](ArchiveAttachment& t, TADOConnection&, TADOConnection&) {
                                                   fs::rename(t.Spare(), t.folder_.OrderDb());
                                               }},
                             // A reconnect to another data folder (the LAN share).
                             WorkingFileChange{"OrderConnectionOnAnotherFile",
                                               [](ArchiveAttachment& t, TADOConnection& orders, TADOConnection&) {
                                                   orders.SetConnectionString(t.Spare().string());
                                               }},
                             WorkingFileChange{"ArchiveReopenedAfterTheReplacement",
                                               [](ArchiveAttachment& t, TADOConnection&, TADOConnection& archive) {
                                                   archive.Close();
                                                   fs::rename(t.Spare(), t.folder_.OrderDb());
                                                   archive.Open();
                                               }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveAttachment, ATransactionOnTheArchiveAloneLeavesTheWorkingFileToOthers) {
    SyncShipped();
    archive_.SetBusyTimeout(100);
    sqlite3* station = nullptr;
    ASSERT_EQ(sqlite3_open_v2(folder_.OrderDb().c_str(), &station, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Another station is writing to the working file.
    ASSERT_EQ(sqlite3_exec(station, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NO_THROW({
        TADOTransaction transaction(&archive_);
        archive_.Execute("update shou set 卖家备注='kept' where tid='T1'");
        transaction.Commit();
    });
    sqlite3_exec(station, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(station);
    EXPECT_EQ(Query(folder_.BackupDb(), "select 卖家备注 from shou where tid='T1'"), (Rows{{"kept"}}));
    qlktest::Execute(folder_.OrderDb(), "update shou set outb=3 where tid='T1'");
    EXPECT_EQ(SyncShipped().shippedMarked, 1) << "the working file is attached again for the next step";
}

TEST_F(ArchiveAttachment, AColumnAnotherStationAddedIsNotLeftOutOfTheCopy) {
    SyncShipped();
    // A newer version on another station upgraded the working file only.
    qlktest::Execute(folder_.OrderDb(),
                     "alter table shou add column 新字段 TEXT;"
                     " insert into shou (id, tid, 订单号, outb, 新字段) values (2, 'T2', 'O2', 1, 'value')");
    qlk::core::ArchiveWork work;
    work.copyPrinted = true;
    work.now = TextToDateTime("2024-03-09 12:00:00");
    try {
        qlk::core::ArchiveOrders(archive_, orders_, work);
        ADD_FAILURE() << "copied without the new column";
    } catch (const qlk::core::ESchemaMissing& e) {
        EXPECT_EQ(e.Column(), "新字段");
    }
    EXPECT_EQ(Query(folder_.OrderDb(), "select outb from shou where tid='T2'"), (Rows{{"1"}}));
}

}  // namespace
