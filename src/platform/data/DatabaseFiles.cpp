/*
 * Checks, copies, overwrites and stamps whole SQLite files, opening connections just for the call
 * and closing them on return. Short statements go through one helper whose empty optional means
 * failure, and a stop flag reaches them through SQLite's progress handler. The overwrite instead
 * runs a backup loop that looks at the flag between slices. Where a write fails, SQLite's error
 * and the system error together decide whether lack of room was the cause.
 */
#include "platform/data/DatabaseFiles.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"

namespace qlk::data {

namespace {

// Serves both as SQLite's own lock wait on a connection and as the time an overwrite keeps
// retrying without progress.
constexpr int kBusyMs = 5000;

// Owns one connection. A null handle after construction means the open failed and was logged, so
// callers test it before use.
struct Db {
    sqlite3* handle = nullptr;
    Db(const std::string& file, int flags) {
        if (sqlite3_open_v2(file.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails; it carries the message
            // and still has to be closed.
            os::Log("database " + file + " not opened: " + sqlite3_errmsg(handle));
            sqlite3_close(handle);
            handle = nullptr;
            return;
        }
        sqlite3_busy_timeout(handle, kBusyMs);
    }
    ~Db() { sqlite3_close(handle); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
};

// The first column of the first row, or nothing when the statement fails.
std::optional<std::string> FirstText(sqlite3* db, const char* sql, const std::string& parameter = {}) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return std::nullopt;
    // An empty parameter is left unbound, which SQLite reads as NULL.
    if (!parameter.empty()) sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::string> value;
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        value = text ? reinterpret_cast<const char*>(text) : "";
    } else if (step == SQLITE_DONE) {
        // A statement that succeeds without rows, such as "vacuum into", gives an empty text, so
        // callers can tell it from a failure, which gives nothing.
        value = "";
    }
    sqlite3_finalize(statement);
    return value;
}

// Interrupts the statements of `db` once `stop` is set.
void StopWith(sqlite3* db, StopFlag stop) {
    if (!stop) return;
    // SQLite calls back about every 1000 virtual machine instructions, and a nonzero answer makes
    // the running statement fail as interrupted. The flag is kept by address, so it must outlive
    // the work on this connection.
    sqlite3_progress_handler(
        db, 1000, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(stop));
}

// Pages an overwrite copies at a time: a few megabytes, so a stop is heard at once.
constexpr int kPagesPerStep = 1024;

}  // namespace

bool SoundDatabase(const std::string& file, const std::string& table, StopFlag stop) {
    Db db(file, SQLITE_OPEN_READONLY);
    if (!db.handle) return false;
    StopWith(db.handle, stop);
    // A sound file answers with the single row "ok"; otherwise the first row describes a problem.
    // A failed or stopped statement gives nothing, which equals neither "ok" nor "1".
    const auto check = FirstText(db.handle, "pragma quick_check");
    const auto found = FirstText(db.handle, "select count(*) from sqlite_master where type='table' and name=?", table);
    return check == "ok" && found == "1";
}

Snapshot SnapshotDatabase(const std::string& from, const std::string& to, StopFlag stop) {
    Db db(from, SQLITE_OPEN_READONLY);
    if (!db.handle) return Snapshot::Failed;
    StopWith(db.handle, stop);
    std::error_code error;
    // "vacuum into" refuses a target that already has content, so an earlier file goes first.
    std::filesystem::remove(to, error);
    if (FirstText(db.handle, "vacuum into ?", to)) return Snapshot::Written;
    // Read before other work on the connection can replace the error.
    const int systemError = sqlite3_system_errno(db.handle);
    os::Log("snapshot of " + from + " not written: " + sqlite3_errmsg(db.handle) + ", system error " +
            std::to_string(systemError));
    const bool full = FailedForRoom(db.handle, sqlite3_extended_errcode(db.handle), systemError);
    // Whatever part was written is not a usable copy.
    std::filesystem::remove(to, error);
    return full ? Snapshot::Full : Snapshot::Failed;
}

Overwrite OverwriteDatabase(const std::string& from, const std::string& to, const CopyProgress& progress,
                            StopFlag stop) {
    Db source(from, SQLITE_OPEN_READONLY);
    Db target(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!source.handle || !target.handle) return Overwrite::Failed;
    sqlite3_backup* backup = sqlite3_backup_init(target.handle, "main", source.handle, "main");
    if (!backup) {
        os::Log("database " + to + " not restored: " + sqlite3_errmsg(target.handle));
        return Overwrite::Failed;
    }
    int step = SQLITE_OK;
    // The deadline covers a wait without progress, not the whole copy: each slice that succeeds
    // moves it forward again.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
    do {
        if (stop && *stop) break;
        step = sqlite3_backup_step(backup, kPagesPerStep);
        if ((step == SQLITE_BUSY || step == SQLITE_LOCKED) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else if (step == SQLITE_OK) {
            until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
            const int pages = sqlite3_backup_pagecount(backup);
            // With 4096 pages, the first slice leaves 3072, so (4096 - 3072) * 100 / 4096 reports
            // 25. The last slice returns SQLITE_DONE and leaves the loop, which is why 100 is
            // reported separately below.
            if (progress && pages > 0) progress((pages - sqlite3_backup_remaining(backup)) * 100 / pages);
        } else {
            break;
        }
    } while (true);
    // Finishing an unfinished copy rolls its transaction on `to` back.
    sqlite3_backup_finish(backup);
    // Tested before the stop flag: a stop that comes after the last slice does not turn a finished
    // copy into a stopped one.
    if (step == SQLITE_DONE) {
        if (progress) progress(100);
        return Overwrite::Written;
    }
    if (stop && *stop) {
        os::Log("database " + to + " not restored: stopped");
        return Overwrite::Stopped;
    }
    // A write past the disk's end is SQLITE_FULL, or an I/O error whose system error says so.
    const int systemError = sqlite3_system_errno(target.handle);
    os::Log("database " + to + " not restored: " + sqlite3_errstr(step) + ", system error " +
            std::to_string(systemError));
    // Reached with a lock error only once the retry deadline has passed.
    if (step == SQLITE_BUSY || step == SQLITE_LOCKED) return Overwrite::Held;
    return FailedForRoom(target.handle, step, systemError) ? Overwrite::Full : Overwrite::Failed;
}

bool DatabaseFree(const std::string& file) {
    // Opened without the create flag, so a missing file counts as not free instead of being
    // created.
    Db db(file, SQLITE_OPEN_READWRITE);
    if (!db.handle) return false;
    if (sqlite3_exec(db.handle, "begin exclusive", nullptr, nullptr, nullptr) != SQLITE_OK) {
        os::Log("database " + file + " is held by another connection: " + sqlite3_errmsg(db.handle));
        return false;
    }
    sqlite3_exec(db.handle, "rollback", nullptr, nullptr, nullptr);
    return true;
}

namespace {

std::optional<std::int32_t> StampIn(sqlite3* db) {
    const std::optional<std::string> text = FirstText(db, "pragma user_version");
    // Guards stoll, which throws on an empty text.
    if (!text || text->empty()) return std::nullopt;
    return static_cast<std::int32_t>(std::stoll(*text));
}

}  // namespace

Overwrite StampAnew(const std::string& file, const std::string& unlike) {
    std::optional<std::int32_t> other;
    // This connection lives only for the if statement, so it is closed before `file` is opened. If
    // `unlike` cannot be read, `other` stays empty and excludes no value.
    if (Db db(unlike, SQLITE_OPEN_READONLY); db.handle) other = StampIn(db.handle);
    Db db(file, SQLITE_OPEN_READWRITE);
    if (!db.handle) return Overwrite::Failed;
    const std::optional<std::int32_t> own = StampIn(db.handle);
    std::random_device random;
    // Zero is what a database never stamped holds, so it is not used as a stamp; starting there
    // also forces a first draw. With stamps 7 and 12 in the two files, draws of 0, 7 and 12 are
    // repeated.
    std::int32_t stamp = 0;
    while (stamp == 0 || stamp == own || stamp == other) stamp = static_cast<std::int32_t>(random());
    const int written =
        sqlite3_exec(db.handle, ("pragma user_version=" + std::to_string(stamp)).c_str(), nullptr, nullptr, nullptr);
    if (written == SQLITE_OK) return Overwrite::Written;
    const int systemError = sqlite3_system_errno(db.handle);
    os::Log("database " + file + " not stamped: " + sqlite3_errmsg(db.handle) + ", system error " +
            std::to_string(systemError));
    return FailedForRoom(db.handle, sqlite3_extended_errcode(db.handle), systemError) ? Overwrite::Full
                                                                                      : Overwrite::Failed;
}

}  // namespace qlk::data
