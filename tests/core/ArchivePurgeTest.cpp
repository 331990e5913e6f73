// The purge of archived rows finds them through the working file's print-time index; it must
// still take exactly the rows that the hour difference between their print time and now selects.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/domain/Housekeeping.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlktest::Query;
using qlktest::Rows;

// Print times around the hour boundaries the cases below meet, in the forms stored print times
// take: whole seconds, and the shorter or longer forms SQLite reads as times too.
const char* const kPrintTimes[] = {
    "2024-03-09 11:59:59",
    "2024-03-09 12:00:00",
    "2024-03-09 12:00:01",
    "2024-03-09 12:59:59",
    "2024-03-09 11:00:00",
    "2024-03-09 11:59:59.999",
    "2024-03-09 12:00:00.5",
    "2024-03-09 11:59",
    "2024-03-09",
    "2024-03-08 23:59:59",
    "2024-03-09 00:00:00",
    "2024-03-10 12:30:00",
    "2024-03-11 00:00:00",
    "1899-12-30 00:00:00",
    "1969-12-31 23:59:59",
    "1970-01-01 00:00:00",
    "1970-01-01 00:59:59",
    "",
    "not a time",
};

struct PurgeCase {
    const char* name;
    const char* now;
    int hours;
};

class ArchivePurge : public ::testing::TestWithParam<PurgeCase> {
protected:
    ArchivePurge() {
        std::string rows;
        int id = 0;
        for (const char* printed : kPrintTimes)
            for (int outb : {2, 0, 1, 3}) {
                const std::string key = std::to_string(++id);
                rows += std::string(rows.empty() ? "" : ",") + "(" + key + ",'T" + key + "'," + std::to_string(outb) +
                        ",'" + printed + "')";
            }
        rows += ",(" + std::to_string(++id) + ",'null',2,null)";
        qlktest::Execute(folder_.OrderDb(), "insert into shou (id, 订单号, outb, printime) values " + rows);
        orders_.SetConnectionString(folder_.OrderDb().string());
        archive_.SetConnectionString(folder_.BackupDb().string());
    }

    // The rows the purge took before it went through the index.
    Rows Selected(const PurgeCase& c) {
        return Query(folder_.OrderDb(),
                     "select id from shou where outb=2 and cast(strftime('%s',?) as integer)/3600"
                     " - cast(strftime('%s',printime) as integer)/3600 > " +
                         std::to_string(c.hours) + " order by id",
                     {c.now});
    }

    // The rows of `before` no longer in the working file.
    Rows Removed(const Rows& before) {
        const Rows after = Query(folder_.OrderDb(), "select id from shou order by id");
        Rows removed;
        for (const auto& row : before)
            if (std::find(after.begin(), after.end(), row) == after.end()) removed.push_back(row);
        return removed;
    }

    qlktest::ProgramFolder folder_;
    TADOConnection orders_, archive_;
};

TEST_P(ArchivePurge, TakesExactlyTheRowsTheHourDifferenceSelects) {
    const PurgeCase c = GetParam();
    const Rows expected = Selected(c);
    const Rows before = Query(folder_.OrderDb(), "select id from shou order by id");
    qlk::core::ArchiveWork work;
    work.purgeAfterHours = c.hours;
    work.now = TextToDateTime(c.now);
    const auto result = qlk::core::ArchiveOrders(archive_, orders_, work);
    EXPECT_EQ(Removed(before), expected);
    EXPECT_EQ(result.purged, static_cast<int>(expected.size()));
}

// The start's purge, a slice at a time on the working file alone, takes the same rows.
TEST_P(ArchivePurge, TakesTheSameRowsASliceAtATime) {
    const PurgeCase c = GetParam();
    const Rows expected = Selected(c);
    const Rows before = Query(folder_.OrderDb(), "select id from shou order by id");
    std::vector<int> told;
    const int purged = qlk::core::PurgeArchivedInSlices(orders_, TextToDateTime(c.now), c.hours,
                                                        [&told](int done, int) { told.push_back(done); });
    EXPECT_EQ(Removed(before), expected);
    EXPECT_EQ(purged, static_cast<int>(expected.size()));
    EXPECT_EQ(told.back(), purged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchivePurge,
    ::testing::Values(PurgeCase{"OneDayAtHalfPast", "2024-03-10 12:30:00", 24},
                      PurgeCase{"OneDayJustAfterMidnight", "2024-03-10 00:10:00", 24},
                      PurgeCase{"OnTheHour", "2024-03-10 12:00:00", 24}, PurgeCase{"NoHours", "2024-03-10 12:30:00", 0},
                      PurgeCase{"NegativeHours", "2024-03-10 12:30:00", -48},
                      PurgeCase{"NearTheEpoch", "1970-01-01 01:30:00", 1},
                      PurgeCase{"BoundaryBeforeTheEpoch", "1970-01-01 00:30:00", 2},
                      PurgeCase{"BoundaryBeyondEveryDate", "2024-03-10 12:30:00", -24 * 366 * 8000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Stopped between two slices, the purge keeps what it did and leaves the rest to the next start;
// each slice is its own transaction, so another connection writes the file between two.
TEST(ArchivePurgeSlices, AStopKeepsTheSlicesDoneAndOthersWriteBetweenThem) {
    qlktest::ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(),
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<12000)"
                     " INSERT INTO shou (订单号, outb, printime) SELECT 'P'||i, 2, '2023-01-01 10:00:00' FROM n");
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    TADOConnection other;
    other.SetConnectionString(folder.OrderDb().string());
    other.SetBusyTimeout(1);
    std::atomic<bool> stop{false};
    int slices = 0;
    const int purged = qlk::core::PurgeArchivedInSlices(
        orders, TextToDateTime("2023-12-11 16:00:00"), 24,
        [&](int done, int total) {
            EXPECT_EQ(total, 12000);
            if (done == 0) return;
            other.Execute("insert into shou (订单号) values ('between')");
            if (++slices == 2) stop = true;
        },
        &stop);
    const int left = std::stoi(Query(folder.OrderDb(), "select count(*) from shou where outb=2")[0][0]);
    EXPECT_GT(purged, 0);
    EXPECT_GT(left, 0) << "the rest waits for the next start";
    EXPECT_EQ(purged + left, 12000);
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from shou where 订单号='between'"), (Rows{{"2"}}));
}

}  // namespace

namespace {

// The keys imports gave lines without an order number stay only as long as their orders: both
// purges take those of the orders they purge and of orders gone before, and keep the rest, past
// several slices of keys.
TEST(ArchivePurgeKeys, KeysOfLinesGoWithTheirOrders) {
    for (const bool slices : {false, true}) {
        qlktest::ProgramFolder folder;
        qlktest::Execute(folder.OrderDb(),
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<6000)"
                         " INSERT INTO shou (订单号, outb, printime) SELECT case when i%3=0 then 'K'||i else 'P'||i "
                         "end, case when i%3=0 then 0 else 2 end, '2023-01-01 10:00:00' FROM n");
        // Every order's key, and as many of orders gone before; keys of both signs.
        qlktest::Execute(folder.OrderDb(),
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<12000)"
                         " INSERT INTO import_content (content, 订单号) SELECT (i-6000)*1000000007, case when i>6000 "
                         "then 'G'||i when i%3=0 then 'K'||i else 'P'||i end FROM n");
        TADOConnection orders, archive;
        orders.SetConnectionString(folder.OrderDb().string());
        archive.SetConnectionString(folder.BackupDb().string());
        const TDateTime now = TextToDateTime("2023-12-11 16:00:00");
        if (slices) {
            EXPECT_EQ(qlk::core::PurgeArchivedInSlices(orders, now, 24), 4000);
        } else {
            qlk::core::ArchiveWork work;
            work.purgeAfterHours = 24;
            work.now = now;
            EXPECT_EQ(qlk::core::ArchiveOrders(archive, orders, work).purged, 4000);
        }
        EXPECT_EQ(Query(folder.OrderDb(), "select count(*), sum(substr(订单号,1,1)='K') from import_content"),
                  (Rows{{"2000", "2000"}}))
            << (slices ? "a slice at a time" : "with the archive");
        EXPECT_EQ(Query(folder.OrderDb(),
                        "select count(*) from shou s where not exists (select 1 from import_content c where "
                        "c.订单号=s.订单号)"),
                  (Rows{{"0"}}));
    }
}

}  // namespace
