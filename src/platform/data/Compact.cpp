#include "Compact.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/data/SqliteStatement.h"

namespace {

struct Database {
    sqlite3* db = nullptr;
    explicit Database(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw EDatabaseError("cannot open " + file.string() + ": " + message);
        }
        sqlite3_busy_timeout(db, 10000);
    }
    ~Database() { sqlite3_close(db); }
};

void SyncPath(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) throw EDatabaseError("cannot open " + path.string() + " to flush it");
    int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw EDatabaseError("cannot flush " + path.string());
}

}  // namespace

void CompactDatabase(const std::filesystem::path& file, const std::function<void(CompactStep)>& afterStep) {
    auto step = [&](CompactStep done) {
        if (afterStep) afterStep(done);
    };
    std::filesystem::path copy = file;
    copy += ".compact";
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);  // left by an earlier interrupted run
    try {
        {
            Database source(file);
            qlkdata::Statement vacuum(source.db, "VACUUM INTO ?");
            vacuum.Bind(1, Variant(copy.string()));
            vacuum.Step();
        }
        step(CompactStep::CopyWritten);
        {
            Database check(copy);
            qlkdata::Statement integrity(check.db, "PRAGMA integrity_check");
            if (!integrity.Step() || integrity.Column(0).ToString() != "ok")
                throw EDatabaseError("the compact copy of " + file.string() + " is damaged");
        }
        step(CompactStep::CopyVerified);
        SyncPath(copy, O_RDONLY);
        step(CompactStep::CopySynced);
    } catch (...) {
        std::filesystem::remove(copy, ignored);
        throw;
    }
    std::filesystem::rename(copy, file);
    SyncPath(file.parent_path().empty() ? "." : file.parent_path(), O_RDONLY | O_DIRECTORY);
    step(CompactStep::Replaced);
}
