/*
 * Remembers, for the whole process, the user_version stamp at which a database file was read, and
 * rolls back a commit to that file when its header holds another. KnownData objects enter, renew
 * and drop the entries; the commit hook looks them up by file identity, so the check does not
 * depend on which guarded connection writes. Both sides share one registry under one mutex. A
 * refusal comes back as a failed statement, and CommitRefused then tells the registered callback.
 */
#include "platform/data/KnownData.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"

namespace qlk::data {

namespace {

// KnownData objects on the same file share one entry, so an Accept through one of them counts for
// the others too.
struct Known {
    std::int32_t stamp = 0;
    int holders = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Known> files;  // by identity
    // Tells whether `files` has entries; it is set under the mutex but read without it, so commits
    // skip the lookup while nothing is known.
    std::atomic<bool> any{false};
    std::function<void()> refused;
};

Registry& Files() {
    static Registry registry;
    return registry;
}

// The file at `path` as "device:inode", whatever name reaches it; empty when it cannot be told.
std::string IdentityOf(const char* path) {
    struct stat file {};
    if (!path || !*path || ::stat(path, &file) != 0) return {};
    return std::to_string(static_cast<unsigned long long>(file.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(file.st_ino));
}

std::optional<std::int32_t> KnownStamp(const std::string& identity) {
    Registry& registry = Files();
    std::lock_guard lock(registry.mutex);
    const auto known = registry.files.find(identity);
    if (known == registry.files.end()) return std::nullopt;
    return known->second.stamp;
}

// The stamp in the file's header as it stands on the disk. Asked while the connection is about to
// commit: it holds the file's write lock, so no switch comes between, and its own changes are not
// in the file before its commit, or leave the stamp as it read it.
std::optional<std::int32_t> StampOnDisk(sqlite3* db, const char* schema) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return std::nullopt;
    unsigned char bytes[4] = {};
    constexpr int kUserVersionAt = 60;
    // A file too short to hold the four bytes reads as an error, so a database still empty on the
    // disk gives no stamp.
    if (file->pMethods->xRead(file, bytes, sizeof bytes, kUserVersionAt) != SQLITE_OK) return std::nullopt;
    // The header stores the number big-endian: bytes 0, 0, 1, 2 give 258. Each byte is widened to
    // unsigned first, so a high top byte is not shifted into the sign of an int.
    return static_cast<std::int32_t>((std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                     (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]});
}

// The commit hook: a non-zero answer turns the commit into a rollback.
int RefuseOnSwitchedData(void* connection) {
    if (!Files().any.load(std::memory_order_acquire)) return 0;
    auto* db = static_cast<sqlite3*>(connection);
    for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
        if (sqlite3_txn_state(db, schema) != SQLITE_TXN_WRITE) continue;
        const std::optional<std::int32_t> known = KnownStamp(IdentityOf(sqlite3_db_filename(db, schema)));
        if (!known) continue;
        const std::optional<std::int32_t> stamp = StampOnDisk(db, schema);
        if (!stamp) {
            os::Log(std::string("the stamp of ") + sqlite3_db_filename(db, schema) + " not read before a commit");
            continue;
        }
        // One switched file refuses the whole commit, the changes to other attached files
        // included.
        if (*stamp != *known) return 1;
    }
    return 0;
}

}  // namespace

std::int32_t StampOf(TADOConnection& connection) {
    Statement version(connection.Handle(), "PRAGMA main.user_version");
    return version.Step() ? static_cast<std::int32_t>(version.ColumnCell(0).integer) : 0;
}

KnownData::KnownData(TADOConnection& connection)
    : connection_(connection), file_(IdentityOf(connection.DatabaseFile().c_str())) {
    const std::int32_t stamp = StampOf(connection_);
    Registry& registry = Files();
    std::lock_guard lock(registry.mutex);
    Known& known = registry.files[file_];
    known.stamp = stamp;
    ++known.holders;
    registry.any.store(true, std::memory_order_release);
}

KnownData::~KnownData() {
    Registry& registry = Files();
    std::lock_guard lock(registry.mutex);
    const auto known = registry.files.find(file_);
    // The entry goes with its last holder: of two objects on a file, the first to end leaves a
    // count of 1 and the stamp stays known.
    if (known != registry.files.end() && --known->second.holders <= 0) registry.files.erase(known);
    registry.any.store(!registry.files.empty(), std::memory_order_release);
}

bool KnownData::Switched() {
    const std::optional<std::int32_t> known = KnownStamp(file_);
    return known && StampOf(connection_) != *known;
}

void KnownData::Accept() {
    const std::int32_t stamp = StampOf(connection_);
    Registry& registry = Files();
    std::lock_guard lock(registry.mutex);
    registry.files[file_].stamp = stamp;
}

void KnownData::OnRefused(std::function<void()> told) {
    Registry& registry = Files();
    std::lock_guard lock(registry.mutex);
    registry.refused = std::move(told);
}

void GuardCommits(sqlite3* db) { sqlite3_commit_hook(db, &RefuseOnSwitchedData, db); }

void CommitRefused() {
    std::function<void()> told;
    {
        Registry& registry = Files();
        std::lock_guard lock(registry.mutex);
        // Copied here and called after the lock is released: the mutex is not recursive, and a
        // callback that used Accept or Switched would otherwise block on it.
        told = registry.refused;
    }
    if (told) told();
}

}  // namespace qlk::data
