/*
 * Runs SQLite's vacuum commands on an existing database file over a connection of its own. The
 * connection sorts result codes into success, a file locked by others (false or no value) and an
 * EDatabaseError for the rest. The free functions open a connection per call and close it on
 * return, while FreePageRelease holds one for its lifetime so that a caller can alternate Left and
 * Release. Except for the plain rewrite, the auto_vacuum mode read from the file first decides
 * what is run.
 */
#include "Compact.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <optional>

#include "platform/data/DataSet.h"

namespace {

constexpr int kIncrementalVacuum = 2;

}  // namespace

namespace qlk::data::compaction {

class Connection {
public:
    Connection(const std::filesystem::path& file, int busyTimeoutMs) : file_(file) {
        // Never creates a file: a missing working file is start-up's business.
        const int opened = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        if (opened != SQLITE_OK)
            throw EDatabaseError("cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        sqlite3_busy_timeout(db_, busyTimeoutMs);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // False when other connections kept their locks.
    bool Run(const char* sql) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        // The low byte is the primary code, so extended codes count too: SQLITE_BUSY_SNAPSHOT is
        // 517, and 517 & 0xff is 5, SQLITE_BUSY.
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return false;
        throw EDatabaseError("cannot compact " + file_.string() + ": " + sqlite3_errmsg(db_));
    }

    // Nothing when other connections kept their locks.
    std::optional<int> AutoVacuum() { return Number("PRAGMA auto_vacuum"); }
    std::optional<int> FreePages() { return Number("PRAGMA freelist_count"); }

    // The pragma's number; nothing when other connections kept their locks.
    std::optional<int> Number(const char* pragma) {
        int value = -1;
        auto keep = [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : -1;
            // Anything but 0 would make sqlite3_exec stop with SQLITE_ABORT.
            return 0;
        };
        const int rc = sqlite3_exec(db_, pragma, keep, &value, nullptr);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return std::nullopt;
        if (rc != SQLITE_OK) throw EDatabaseError("cannot compact " + file_.string() + ": " + sqlite3_errmsg(db_));
        return value;
    }

private:
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
};

}  // namespace qlk::data::compaction

namespace {

using CompactConnection = qlk::data::compaction::Connection;

CompactResult ResultOf(bool done) { return done ? CompactResult::Compacted : CompactResult::Busy; }

}  // namespace

CompactResult CompactDatabase(const std::filesystem::path& file, int busyTimeoutMs) {
    CompactConnection db(file, busyTimeoutMs);
    return ResultOf(db.Run("VACUUM"));
}

CompactResult ReleaseFreePages(const std::filesystem::path& file, int busyTimeoutMs) {
    CompactConnection db(file, busyTimeoutMs);
    const std::optional<int> mode = db.AutoVacuum();
    if (!mode) return CompactResult::Busy;
    if (*mode == kIncrementalVacuum) return ResultOf(db.Run("PRAGMA incremental_vacuum"));
    // The mode takes effect with the rewrite, in the same atomic step.
    return ResultOf(db.Run("PRAGMA auto_vacuum=INCREMENTAL; VACUUM"));
}

CompactResult KeepFreePagesAtEnd(const std::filesystem::path& file, int busyTimeoutMs) {
    CompactConnection db(file, busyTimeoutMs);
    const std::optional<int> mode = db.AutoVacuum();
    if (!mode) return CompactResult::Busy;
    if (*mode == kIncrementalVacuum) return CompactResult::Compacted;
    return ResultOf(db.Run("PRAGMA auto_vacuum=INCREMENTAL; VACUUM"));
}

FreePageRelease::FreePageRelease(const std::filesystem::path& file, int busyTimeoutMs)
    : db_(std::make_unique<CompactConnection>(file, busyTimeoutMs)) {}

FreePageRelease::~FreePageRelease() = default;

int FreePageRelease::Left() {
    const std::optional<int> mode = db_->AutoVacuum();
    // A locked file also reads as 0 here, as does one in another mode.
    if (!mode || *mode != kIncrementalVacuum) return 0;
    return std::max(0, db_->FreePages().value_or(0));
}

CompactResult FreePageRelease::Release(int pages) {
    // At least 1, because SQLite takes a count below 1 as the whole free list, which would turn a
    // slice into one long transaction.
    return ResultOf(db_->Run(("PRAGMA incremental_vacuum(" + std::to_string(std::max(1, pages)) + ")").c_str()));
}
