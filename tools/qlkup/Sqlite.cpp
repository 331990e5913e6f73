/*
 * Wraps one SQLite connection per object, open from constructor to destructor, and turns failed
 * opens, prepares and statement runs into InstallError with the file's path in the message.
 * Callers pass values separately from the SQL, and these are bound as text. InTransaction groups
 * calls made on the same object inside its callback, so an exception from one of them rolls back
 * the whole group.
 */
#include "Sqlite.h"

#include <fcntl.h>
#include <unistd.h>

#include "Install.h"

namespace qlkup {

Database::Database(const std::filesystem::path& file) : file_(file) {
    // The files hold shop tokens and recipients: a new one is its owner's alone (SQLite gives its
    // journal the same mode).
    const int created = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Closed before SQLite opens the file, since closing a descriptor later would drop the POSIX
    // locks this process holds on it.
    if (created >= 0) ::close(created);
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        Fail("cannot open");
    // A statement that meets another connection's lock retries for up to 5 seconds before it fails
    // as busy.
    sqlite3_busy_timeout(db_, 5000);
}

Database::~Database() { sqlite3_close(db_); }

void Database::Fail(const std::string& what) {
    std::string msg = file_.string() + ": " + what;
    if (db_) msg += ": " + std::string(sqlite3_errmsg(db_));
    throw InstallError(msg);
}

void Database::Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw InstallError(file_.string() + ": " + msg + " in: " + sql);
    }
}

void Database::ExecEach(const std::string& sql, const std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail("cannot prepare " + sql);
    for (const auto& row : rows) {
        // Parameters count from 1, so row[0] fills ?1. Column affinity still applies: the text
        // "12" is stored as a number in an INTEGER column.
        for (size_t i = 0; i < row.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), row[i].data(), int(row[i].size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            sqlite3_finalize(stmt);
            Fail("cannot run " + sql);
        }
        sqlite3_reset(stmt);
        // A reset keeps the old bindings; clearing them makes a shorter row's missing values NULL
        // instead of the previous row's.
        sqlite3_clear_bindings(stmt);
    }
    sqlite3_finalize(stmt);
}

bool Database::HasTable(const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "select 1 from sqlite_master where type='table' and name=?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

void Database::InTransaction(const std::function<void()>& work) {
    // Takes the write lock before work reads anything, so no other writer can slip in between.
    // SQLite refuses a BEGIN inside a transaction, so calls must not nest.
    Exec("BEGIN IMMEDIATE");
    try {
        work();
        Exec("COMMIT");
    } catch (...) {
        try {
            Exec("ROLLBACK");
        } catch (...) {
            // The failure that brought us here is the one to report.
        }
        throw;
    }
}

std::string Database::Scalar(const std::string& sql, const std::vector<std::string>& values) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail("cannot prepare " + sql);
    for (size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(stmt, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
    std::string value;
    // No row, a NULL and an empty text all come back as "".
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return value;
}

std::vector<std::string> Database::Columns(const std::string& table) {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "select name from pragma_table_info(?1)", -1, &stmt, nullptr) != SQLITE_OK)
        Fail("cannot read columns");
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

}  // namespace qlkup
