#pragma once
// A prepared SQLite statement with Variant binding, shared by the connection, the datasets and
// the compaction. Errors raise EDatabaseError with SQLite's message.
#include <sqlite3.h>

#include <string>
#include <string_view>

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

[[noreturn]] void Fail(sqlite3* db, const std::string& what);

// Runs every statement of `sql`, each bound by `bind`; returns the rows they changed.
template <typename Binder>
int RunAll(sqlite3* db, std::string_view sql, Binder&& bind) {
    int changed = 0;
    while (true) {
        Statement statement(db, sql);
        if (statement.Empty()) return changed;
        bind(statement);
        while (statement.Step()) {
        }
        if (sqlite3_stmt_readonly(statement.Handle()) == 0) changed += sqlite3_changes(db);
        sql = statement.Tail();
    }
}

}  // namespace qlk::data
