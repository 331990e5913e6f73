/*
 * Compiles, binds and steps SQLite statements, and turns SQLite's failures into exceptions. Step
 * reports through Fail, which sorts a failure into a refused commit, a full disk or another
 * database error. StatementCache lends out compiled statements by their text; CachedStatement is
 * the loan, and its end makes a kept statement ready for the next taker. Until then that statement
 * is neither lent again nor evicted.
 */
#include "SqliteStatement.h"

#include <algorithm>
#include <cerrno>

#include "platform/data/KnownData.h"
#include "platform/os/Files.h"

namespace qlk::data {

void Fail(sqlite3* db, const std::string& what, int systemError) {
    if (!db) throw EDatabaseError(what + ": no database");
    // The text is copied before CommitRefused runs a callback, which may use this connection and
    // so change its last error.
    const std::string message = what + ": " + sqlite3_errmsg(db);
    if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_COMMITHOOK) {
        CommitRefused();
        throw EDataSwitched(message + " (the database was switched since it was read)");
    }
    if (FailedForRoom(db, sqlite3_extended_errcode(db), systemError)) throw EDatabaseFull(message);
    throw EDatabaseError(message);
}

bool FailedForRoom(sqlite3* db, int rc, int systemError) {
    // The low byte of an extended code is its primary code: 778, a failed write, gives 10,
    // SQLITE_IOERR.
    if ((rc & 0xFF) == SQLITE_FULL) return true;
    return (rc & 0xFF) == SQLITE_IOERR &&
           (os::IsDiskFullError(sqlite3_system_errno(db)) || os::IsDiskFullError(systemError));
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db);
        // A constructor that throws runs no destructor for its object, so the handle is released
        // here.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw EDatabaseError(message + " in: " + std::string(sql.substr(0, 300)));
    }
    // A view into the caller's text, which has to live as long as the tail is used.
    tail_ = tail ? sql.substr(tail - sql.data()) : std::string_view();
}

void Statement::Bind(int index, const Cell& value) {
    int rc;
    switch (value.kind) {
    case Cell::Null: rc = sqlite3_bind_null(stmt_, index); break;
    case Cell::Integer: rc = sqlite3_bind_int64(stmt_, index, value.integer); break;
    case Cell::Real: rc = sqlite3_bind_double(stmt_, index, value.real); break;
    default:
        rc = sqlite3_bind_text(stmt_, index, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) Fail(db_, "cannot bind parameter " + std::to_string(index));
}

void Statement::BindInPlace(int index, const Variant& value) {
    const Cell cell = Cell::Of(value);
    if (cell.kind != Cell::Text) return Bind(index, cell);
    if (sqlite3_bind_text(stmt_, index, cell.text.data(), static_cast<int>(cell.text.size()), SQLITE_STATIC) !=
        SQLITE_OK)
        Fail(db_, "cannot bind parameter " + std::to_string(index));
}

bool Statement::BindNamed(const std::string& name, const Variant& value) {
    int index = sqlite3_bind_parameter_index(stmt_, (":" + name).c_str());
    if (index == 0) return false;
    Bind(index, value);
    return true;
}

bool Statement::Step() {
    // What the system said while the statement ran: the connection's own record of it may be
    // lost to the clean-up after a failed write.
    errno = 0;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // SQLite does not always keep the system's error of a failed write: it is taken here, before
    // anything else can change it.
    Fail(db_, "statement failed", errno);
}

std::string Statement::ColumnName(int index) const {
    const char* name = sqlite3_column_name(stmt_, index);
    return name ? name : "";
}

Cell Statement::ColumnCell(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return Cell::OfInteger(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT: return Cell::OfReal(sqlite3_column_double(stmt_, index));
    default: {
        // The text is asked for before its length, as fetching it may convert the value and change
        // the byte count.
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return Cell::OfText({text, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))});
    }
    }
}

// Members are initialized in declaration order, so `statement_` is taken from `own` before `own`
// is moved away.
CachedStatement::CachedStatement(Compiled* kept, std::unique_ptr<Compiled> own)
    : statement_(kept ? kept->statement.get() : own->statement.get()), kept_(kept), own_(std::move(own)) {}

// The source gives up `kept_`, so a loan is returned once. The statement itself stays where it is
// on the heap, so the copied pointer remains good.
CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : statement_(other.statement_), kept_(std::exchange(other.kept_, nullptr)), own_(std::move(other.own_)) {}

CachedStatement::~CachedStatement() {
    if (!kept_) return;
    kept_->statement->Reset();
    kept_->statement->ClearBindings();
    kept_->lent = false;
}

CachedStatement StatementCache::Take(sqlite3* db, std::string_view sql) {
    // Lent entries are passed over: taking a text that is still in use compiles a second statement
    // for it.
    auto found = std::find_if(kept_.rbegin(), kept_.rend(), [&](const auto& c) { return !c->lent && c->sql == sql; });
    if (found != kept_.rend()) {
        // To the most recent end, so the least used stay at the front for eviction.
        std::rotate(found.base() - 1, found.base(), kept_.end());
        kept_.back()->lent = true;
        return CachedStatement(kept_.back().get(), nullptr);
    }
    auto compiled = std::make_unique<CachedStatement::Compiled>();
    compiled->sql = sql;
    // Compiled from the entry's own copy of the text, since the tail points into it and the
    // caller's `sql` may end sooner.
    compiled->statement = std::make_unique<Statement>(db, compiled->sql);
    const bool single = !compiled->statement->Empty() && NothingLeft(compiled->statement->Tail());
    if (!single || capacity_ == 0) return CachedStatement(nullptr, std::move(compiled));
    if (kept_.size() >= capacity_) {
        // Only an idle entry can go, as a loan points straight at its entry; with all of them
        // lent, the list grows past its capacity.
        const auto idle = std::find_if(kept_.begin(), kept_.end(), [](const auto& c) { return !c->lent; });
        if (idle != kept_.end()) kept_.erase(idle);
    }
    compiled->lent = true;
    kept_.push_back(std::move(compiled));
    return CachedStatement(kept_.back().get(), nullptr);
}

}  // namespace qlk::data
