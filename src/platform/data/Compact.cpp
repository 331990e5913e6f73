#include "Compact.h"

#include <sqlite3.h>

#include <cstdlib>
#include <optional>

#include "platform/data/DataSet.h"

namespace {

constexpr int kIncrementalVacuum = 2;

class CompactConnection {
public:
    CompactConnection(const std::filesystem::path& file, int busyTimeoutMs) : file_(file) {
        // Never creates a file: a missing working file is start-up's business.
        const int opened = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        if (opened != SQLITE_OK)
            throw EDatabaseError("cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        sqlite3_busy_timeout(db_, busyTimeoutMs);
    }
    ~CompactConnection() { sqlite3_close(db_); }
    CompactConnection(const CompactConnection&) = delete;
    CompactConnection& operator=(const CompactConnection&) = delete;

    // False when other connections kept their locks.
    bool Run(const char* sql) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return false;
        throw EDatabaseError("cannot compact " + file_.string() + ": " + sqlite3_errmsg(db_));
    }

    // Nothing when other connections kept their locks.
    std::optional<int> AutoVacuum() {
        int mode = -1;
        auto keep = [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : -1;
            return 0;
        };
        const int rc = sqlite3_exec(db_, "PRAGMA auto_vacuum", keep, &mode, nullptr);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return std::nullopt;
        if (rc != SQLITE_OK) throw EDatabaseError("cannot compact " + file_.string() + ": " + sqlite3_errmsg(db_));
        return mode;
    }

private:
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
};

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
