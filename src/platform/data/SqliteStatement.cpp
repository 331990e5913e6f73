#include "SqliteStatement.h"

namespace qlk::data {

void Fail(sqlite3* db, const std::string& what) {
    throw EDatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw EDatabaseError(message + " in: " + std::string(sql.substr(0, 300)));
    }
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

bool Statement::BindNamed(const std::string& name, const Variant& value) {
    int index = sqlite3_bind_parameter_index(stmt_, (":" + name).c_str());
    if (index == 0) return false;
    Bind(index, value);
    return true;
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "statement failed");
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
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return Cell::OfText({text, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))});
    }
    }
}

}  // namespace qlk::data
