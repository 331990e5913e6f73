#include "Compact.h"

#include <sqlite3.h>

#include "platform/data/DataSet.h"

CompactResult CompactDatabase(const std::filesystem::path& file, int busyTimeoutMs) {
    sqlite3* db = nullptr;
    // Never creates a file: a missing working file is start-up's business.
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    if (opened != SQLITE_OK)
        throw EDatabaseError("cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_busy_timeout(db, busyTimeoutMs);
    const int rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return CompactResult::Compacted;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return CompactResult::Busy;
    throw EDatabaseError("cannot compact " + file.string() + ": " + sqlite3_errmsg(db));
}
