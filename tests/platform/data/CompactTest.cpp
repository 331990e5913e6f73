#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/data/Compact.h"
#include "platform/data/DataSet.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

namespace fs = std::filesystem;

// 240 orders with bulky contents, the older half deleted as the archive moves them: whole pages
// free, room for the compaction to win.
void FillAndThin(const fs::path& file) {
    qlktest::Execute(file,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<240)"
                     " INSERT INTO shou (tid, 内件信息) SELECT 'T'||i, hex(randomblob(200)) FROM n;"
                     "DELETE FROM shou WHERE id <= 120;");
}

qlktest::Rows Summary(const fs::path& file) { return qlktest::Query(file, "SELECT count(*), sum(id) FROM shou"); }

ino_t InodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Another program's connection to the same file.
class OtherConnection {
public:
    explicit OtherConnection(const fs::path& file) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~OtherConnection() { sqlite3_close(db_); }
    void Run(const char* sql) {
        ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }

private:
    sqlite3* db_ = nullptr;
};

using Compaction = CompactResult (*)(const fs::path&, int);

// The start's way: a file made to keep its free pages at its end once, then the pages given back a
// few at a time.
CompactResult ReleaseInSlices(const fs::path& file, int busyTimeoutMs) {
    if (KeepFreePagesAtEnd(file, busyTimeoutMs) == CompactResult::Busy) return CompactResult::Busy;
    FreePageRelease pages(file, busyTimeoutMs);
    while (pages.Left() > 0)
        if (pages.Release(2) == CompactResult::Busy) return CompactResult::Busy;
    return CompactResult::Compacted;
}

// The two ways of compacting: the whole file (the archive) and giving its free pages back (the
// working file, as the installer makes it or as an older install left it).
struct Way {
    const char* name;
    Compaction compact;
    bool incrementalFile;
};

class CompactTest : public ::testing::TestWithParam<Way> {
protected:
    CompactTest() {
        if (GetParam().incrementalFile)
            EXPECT_EQ(qlktest::Query(file_, "PRAGMA auto_vacuum"), (qlktest::Rows{{"2"}})) << "as installed";
        else
            qlktest::Execute(file_, "PRAGMA auto_vacuum=NONE; VACUUM");
        FillAndThin(file_);
    }
    CompactResult Compact() { return GetParam().compact(file_, 100); }
    qlktest::ProgramFolder folder_;
    fs::path file_ = folder_.OrderDb();
};

TEST_P(CompactTest, ShrinksTheSameFileAndKeepsEveryRow) {
    const auto expected = Summary(file_);
    const auto sizeBefore = fs::file_size(file_);
    const ino_t inode = InodeOf(file_);
    EXPECT_EQ(Compact(), CompactResult::Compacted);
    EXPECT_EQ(Summary(file_), expected);
    EXPECT_LT(fs::file_size(file_), sizeBefore);
    EXPECT_EQ(InodeOf(file_), inode) << "compacted in place, never replaced";
    EXPECT_EQ(qlktest::Query(file_, "PRAGMA freelist_count"), (qlktest::Rows{{"0"}}));
    if (GetParam().compact == ReleaseFreePages) {
        EXPECT_EQ(qlktest::Query(file_, "PRAGMA auto_vacuum"), (qlktest::Rows{{"2"}}))
            << "an older file keeps its free pages at the end from now on";
        qlktest::Execute(file_, "DELETE FROM shou WHERE id <= 180");
        const auto sizeThinned = fs::file_size(file_);
        EXPECT_EQ(Compact(), CompactResult::Compacted);
        EXPECT_LT(fs::file_size(file_), sizeThinned) << "the next start gives the new free pages back";
    }
}

TEST_P(CompactTest, AnIdleConnectionElsewhereKeepsWritingToTheSameFile) {
    OtherConnection other(file_);
    other.Run("SELECT count(*) FROM shou");
    EXPECT_EQ(Compact(), CompactResult::Compacted);
    other.Run("INSERT INTO shou (tid) VALUES ('after')");
    EXPECT_EQ(qlktest::Query(file_, "SELECT count(*) FROM shou WHERE tid='after'"), (qlktest::Rows{{"1"}}));
}

TEST_P(CompactTest, AReadTransactionElsewhereMakesItSkipAndLeaveTheFile) {
    const auto sizeBefore = fs::file_size(file_);
    OtherConnection other(file_);
    other.Run("BEGIN; SELECT count(*) FROM shou");
    EXPECT_EQ(Compact(), CompactResult::Busy);
    EXPECT_EQ(fs::file_size(file_), sizeBefore);
    other.Run("INSERT INTO shou (tid) VALUES ('after'); COMMIT");
    EXPECT_EQ(qlktest::Query(file_, "SELECT count(*) FROM shou WHERE tid='after'"), (qlktest::Rows{{"1"}}));
}

// Each slice is a transaction of its own: another connection writes between two.
TEST(Compact, SlicesLetAnotherConnectionWriteBetweenThem) {
    qlktest::ProgramFolder folder;
    const fs::path file = folder.OrderDb();
    FillAndThin(file);
    OtherConnection other(file);
    FreePageRelease pages(file, 100);
    const int first = pages.Left();
    ASSERT_GT(first, 4);
    int slices = 0;
    while (pages.Left() > 0) {
        ASSERT_EQ(pages.Release(2), CompactResult::Compacted);
        other.Run("INSERT INTO shou (tid) VALUES ('between')");
        ++slices;
    }
    EXPECT_GE(slices, first / 2);
    EXPECT_EQ(qlktest::Query(file, "SELECT count(*) FROM shou WHERE tid='between'"),
              (qlktest::Rows{{std::to_string(slices)}}));
}

TEST(Compact, AFileThatIsNoDatabaseIsLeftAlone) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    auto file = folder.File("order.dba");
    { std::ofstream(file) << "not a database at all, just some text that is long enough"; }
    for (Compaction compact : {CompactDatabase, ReleaseFreePages}) {
        EXPECT_THROW(compact(file, 100), EDatabaseError);
        EXPECT_EQ(fs::file_size(file), 57u);
    }
}

// ---- a process killed in the middle of the compaction

// A VFS over the default one that ends the process, as a power cut would, just before its
// n-th change to a file (write, truncate, sync, delete).
namespace killvfs {

sqlite3_vfs* real = nullptr;
int remaining = 0;

void Step() {
    if (--remaining == 0) ::_exit(42);
}

struct File {
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

int Close(sqlite3_file* f) {
    int rc = Inner(f)->pMethods ? Inner(f)->pMethods->xClose(Inner(f)) : SQLITE_OK;
    sqlite3_free(Inner(f));
    return rc;
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Inner(f)->pMethods->xRead(Inner(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    Step();
    return Inner(f)->pMethods->xWrite(Inner(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 s) {
    Step();
    return Inner(f)->pMethods->xTruncate(Inner(f), s);
}
int Sync(sqlite3_file* f, int flags) {
    Step();
    return Inner(f)->pMethods->xSync(Inner(f), flags);
}
int Size(sqlite3_file* f, sqlite3_int64* s) { return Inner(f)->pMethods->xFileSize(Inner(f), s); }
int Lock(sqlite3_file* f, int l) { return Inner(f)->pMethods->xLock(Inner(f), l); }
int Unlock(sqlite3_file* f, int l) { return Inner(f)->pMethods->xUnlock(Inner(f), l); }
int Reserved(sqlite3_file* f, int* r) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), r); }
int Control(sqlite3_file* f, int op, void* a) { return Inner(f)->pMethods->xFileControl(Inner(f), op, a); }
int Sector(sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); }
int Device(sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); }

// Version 1: no shared memory, so SQLite keeps the rollback journal the program uses.
const sqlite3_io_methods kMethods = {
    .iVersion = 1,
    .xClose = Close,
    .xRead = Read,
    .xWrite = Write,
    .xTruncate = Truncate,
    .xSync = Sync,
    .xFileSize = Size,
    .xLock = Lock,
    .xUnlock = Unlock,
    .xCheckReservedLock = Reserved,
    .xFileControl = Control,
    .xSectorSize = Sector,
    .xDeviceCharacteristics = Device,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->inner = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
    if (!file->inner) return SQLITE_NOMEM;
    int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(file->inner);
        return rc;
    }
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    Step();
    return real->xDelete(real, name, syncDir);
}

void Install(int killAt) {
    real = sqlite3_vfs_find(nullptr);
    remaining = killAt;
    static sqlite3_vfs vfs;
    vfs = *real;
    vfs.szOsFile = sizeof(File);
    vfs.zName = "killvfs";
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace killvfs

// Kills the compaction at its `step`-th file change for every step `next` walks through, until a
// run gets to the end; after each kill the file must hold every row.
void SweepKills(const fs::path& file, Compaction compact, int (*next)(int step)) {
    const auto expected = Summary(file);
    bool finished = false;
    int step = 1;
    for (; step < 5000 && !finished; step = next(step)) {
        SCOPED_TRACE(step);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            killvfs::Install(step);
            try {
                compact(file, 100);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 1) << "the compaction failed instead of being cut off";
        finished = WEXITSTATUS(status) == 0;
        // The next connection rolls back what the journal holds of an interrupted run.
        EXPECT_EQ(qlktest::Query(file, "PRAGMA integrity_check"), (qlktest::Rows{{"ok"}}));
        ASSERT_EQ(Summary(file), expected);
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(step, 10) << "the compaction was cut off at many steps";
}

// Every step of the first few, then every seventh: each phase of the compaction is cut at least
// once. The whole sweep runs by name (below).
TEST_P(CompactTest, AKillAtSampledStepsLosesNoRow) {
    SweepKills(file_, GetParam().compact, [](int step) { return step < 16 ? step + 1 : step + 7; });
}

// --gtest_also_run_disabled_tests --gtest_filter='*AKillAtEveryStep*'
TEST_P(CompactTest, DISABLED_AKillAtEveryStepLosesNoRow) {
    SweepKills(file_, GetParam().compact, [](int step) { return step + 1; });
}

INSTANTIATE_TEST_SUITE_P(Ways, CompactTest,
                         ::testing::Values(Way{"WholeFile", CompactDatabase, false},
                                           Way{"FreePages", ReleaseFreePages, true},
                                           Way{"FreePagesOfAnOlderFile", ReleaseFreePages, false},
                                           Way{"FreePagesInSlices", ReleaseInSlices, true},
                                           Way{"FreePagesInSlicesOfAnOlderFile", ReleaseInSlices, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
