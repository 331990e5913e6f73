#include <gtest/gtest.h>

#include <fstream>

#include "platform/data/Compact.h"
#include "platform/data/DataSet.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

struct Interrupted {};

TEST(CompactDatabase, AnInterruptionAtAnyStepLosesNoRow) {
    qlktest::ProgramFolder folder;
    auto file = folder.OrderDb();
    qlktest::Execute(file,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500)"
                     " INSERT INTO shou (tid, 内件信息) SELECT 'T'||i, hex(randomblob(200)) FROM n;"
                     "DELETE FROM shou WHERE id % 2 = 0;");
    auto rowsNow = [&] { return qlktest::Query(file, "SELECT count(*), sum(id) FROM shou")[0]; };
    const auto expected = rowsNow();
    const auto sizeBefore = std::filesystem::file_size(file);

    for (CompactStep failAt : {CompactStep::CopyWritten, CompactStep::CopyVerified, CompactStep::CopySynced,
                               CompactStep::Replaced}) {
        SCOPED_TRACE(static_cast<int>(failAt));
        EXPECT_THROW(CompactDatabase(file, [&](CompactStep step) { if (step == failAt) throw Interrupted{}; }),
                     Interrupted);
        EXPECT_EQ(rowsNow(), expected);
    }
    // A copy left behind by a crash does not stop the next run.
    std::filesystem::path leftover = file;
    leftover += ".compact";
    { std::ofstream(leftover) << "half a file"; }
    CompactDatabase(file);
    EXPECT_EQ(rowsNow(), expected);
    EXPECT_LT(std::filesystem::file_size(file), sizeBefore);
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST(CompactDatabase, AFileThatIsNoDatabaseIsLeftAlone) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    auto file = folder.File("order.dba");
    { std::ofstream(file) << "not a database at all, just some text that is long enough"; }
    EXPECT_THROW(CompactDatabase(file), EDatabaseError);
    EXPECT_EQ(std::filesystem::file_size(file), 57u);
}

}  // namespace
