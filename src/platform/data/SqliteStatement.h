#pragma once
// A prepared SQLite statement with Variant binding, shared by the connection, the datasets and
// the compaction. Errors raise EDatabaseError with SQLite's message.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/Cells.h"
#include "platform/data/DataSet.h"
#include "platform/data/QuoteName.h"

namespace qlk::data {

class Statement {
public:
    // Prepares the first statement of `sql`; `Tail()` is the text after it.
    Statement(sqlite3* db, std::string_view sql);
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Empty() const { return stmt_ == nullptr; }  // only blanks or comments were left
    std::string_view Tail() const { return tail_; }
    sqlite3_stmt* Handle() const { return stmt_; }

    void Bind(int index, const Variant& value) { Bind(index, Cell::Of(value)); }
    void Bind(int index, const Cell& value);
    // As Bind, but a text is not copied: it must stay as it is until the statement has run and
    // its values are cleared or bound again.
    void BindInPlace(int index, const Variant& value);
    // Binds ":name"; false when the statement has no such parameter.
    bool BindNamed(const std::string& name, const Variant& value);
    // True while a row is ready.
    bool Step();
    // Back to before the first row, to run again; the bound values stay.
    void Reset() { sqlite3_reset(stmt_); }
    // Every parameter back to null.
    void ClearBindings() { sqlite3_clear_bindings(stmt_); }
    // The number of parameters the statement takes.
    int ParameterCount() const { return sqlite3_bind_parameter_count(stmt_); }
    Variant Column(int index) const { return ColumnCell(index).ToVariant(); }
    // The value in place: a text stays valid until the next Step.
    Cell ColumnCell(int index) const;
    int ColumnCount() const { return sqlite3_column_count(stmt_); }
    // The result column's name as the statement gives it (its alias when it has one).
    std::string ColumnName(int index) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string_view tail_;
};

class StatementCache;

// A statement lent by a StatementCache for the life of this object, or compiled for it alone.
// When it ends, a kept statement goes back to its start with every value unbound.
class CachedStatement {
public:
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&&) = delete;
    ~CachedStatement();
    Statement& operator*() const { return *statement_; }
    Statement* operator->() const { return statement_; }

private:
    friend class StatementCache;
    struct Compiled {
        std::string sql;  // the statement's tail points into it
        std::unique_ptr<Statement> statement;
        bool lent = false;
    };
    CachedStatement(Compiled* kept, std::unique_ptr<Compiled> own);
    Statement* statement_;
    Compiled* kept_;
    std::unique_ptr<Compiled> own_;
};

// The compiled statements of one connection, kept by their text: compiling a statement costs far
// more than running a small one, and the same few texts come back again and again. The least
// recently used go first. A statement lent out is never lent twice at once; a text of several
// statements is compiled each time and not kept. Lent statements must be back before Clear.
class StatementCache {
public:
    explicit StatementCache(std::size_t capacity = 32) : capacity_(capacity) {}
    // The first statement of `sql`; its later statements follow in Tail().
    CachedStatement Take(sqlite3* db, std::string_view sql);
    // Finalizes every kept statement, as a connection must before it closes.
    void Clear() { kept_.clear(); }

private:
    std::size_t capacity_;
    std::vector<std::unique_ptr<CachedStatement::Compiled>> kept_;  // most recently used last
};

// Raises EDatabaseError with SQLite's message, EDatabaseFull when the disk had no room; `systemError`
// is the errno the failed call left, for when SQLite kept none.
[[noreturn]] void Fail(sqlite3* db, const std::string& what, int systemError = 0);
// Whether the failure `rc` of a write on `db` came of a full disk: SQLITE_FULL, or an I/O error
// whose system error (the connection's, or `systemError`) says so.
bool FailedForRoom(sqlite3* db, int rc, int systemError = 0);

// Nothing is left to run in `rest` but blanks and semicolons.
inline bool NothingLeft(std::string_view rest) { return rest.find_first_not_of(" \t\r\n;") == std::string_view::npos; }

// Runs one compiled statement bound by `bind`; returns the rows it changed.
template <typename Binder>
int RunStatement(sqlite3* db, Statement& statement, Binder& bind) {
    bind(statement);
    while (statement.Step()) {
    }
    return sqlite3_stmt_readonly(statement.Handle()) == 0 ? sqlite3_changes(db) : 0;
}

// Runs every statement of `sql`, each bound by `bind`; returns the rows they changed.
template <typename Binder>
int RunAll(sqlite3* db, std::string_view sql, Binder&& bind) {
    int changed = 0;
    while (true) {
        Statement statement(db, sql);
        if (statement.Empty()) return changed;
        changed += RunStatement(db, statement, bind);
        sql = statement.Tail();
    }
}

}  // namespace qlk::data
