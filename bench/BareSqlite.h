#pragma once
// The bare SQLite work the benchmarks measure the layer against: statements run straight through
// the library, and rows read into plain memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "MeasureRatio.h"

namespace benchsqlite {

inline void Run(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "?";
        sqlite3_free(error);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    sqlite3_close(db);
}

// Every row of `sql`, its "?" marks bound to `texts`, read into memory the plainest way: each
// row one block holding its values' types and bytes end to end. Returns the row count.
// `attached` names another file the statement reaches as "other".
inline size_t ReadRows(const std::filesystem::path& file, const std::string& sql,
                       const std::vector<std::string>& texts = {}, const std::filesystem::path& attached = {}) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (!attached.empty())
        sqlite3_exec(db, ("ATTACH DATABASE '" + attached.string() + "' AS other").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    for (size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> rows;
    std::string row;
    auto append = [&row](const void* bytes, size_t size) { row.append(static_cast<const char*>(bytes), size); };
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        row.clear();
        for (int i = 0; i < columns; ++i) {
            const int type = sqlite3_column_type(stmt, i);
            row.push_back(static_cast<char>(type));
            if (type == SQLITE_INTEGER) {
                const sqlite3_int64 number = sqlite3_column_int64(stmt, i);
                append(&number, sizeof number);
            } else if (type == SQLITE_FLOAT) {
                const double number = sqlite3_column_double(stmt, i);
                append(&number, sizeof number);
            } else if (type != SQLITE_NULL) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                const int size = sqlite3_column_bytes(stmt, i);
                append(&size, sizeof size);
                append(text, size);
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

}  // namespace benchsqlite
