#include "SqliteProbe.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qlktest {

namespace {

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Handle Open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    Handle handle(db, &sqlite3_close);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
    sqlite3_busy_timeout(db, 5000);
    return handle;
}

}  // namespace

Rows Query(const std::filesystem::path& file, const std::string& sql, const std::vector<std::string>& params) {
    Handle db = Open(file);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.get()) + std::string(" in: ") + sql);
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(stmt, int(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            auto text = sqlite3_column_text(stmt, c);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()) + std::string(" in: ") + sql);
    return rows;
}

void Execute(const std::filesystem::path& file, const std::string& sql) {
    Handle db = Open(file);
    char* err = nullptr;
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in: " + sql);
    }
}

std::vector<std::string> ColumnsOf(const std::filesystem::path& file, const std::string& table) {
    std::vector<std::string> names;
    for (auto& row : Query(file, "select name from pragma_table_info(?1)", {table})) names.push_back(row[0]);
    return names;
}

std::vector<std::string> QueryPlan(const std::filesystem::path& file, const std::string& sql,
                                   const std::vector<std::pair<std::string, std::filesystem::path>>& attached) {
    Handle db = Open(file);
    for (const auto& [alias, other] : attached) {
        const std::string attach = "attach '" + other.string() + "' as \"" + alias + "\"";
        if (sqlite3_exec(db.get(), attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db.get()) + std::string(" in: ") + attach);
    }
    const std::string explain = "explain query plan " + sql;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), explain.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.get()) + std::string(" in: ") + sql);
    std::vector<std::string> steps;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        steps.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return steps;
}

bool ScansTable(const std::vector<std::string>& plan, const std::string& table) {
    // "SCAN shou" or "SCAN main.shou"; a scan of an index that holds only some rows says which.
    return std::any_of(plan.begin(), plan.end(), [&](const std::string& step) {
        return step == "SCAN " + table ||
               (step.starts_with("SCAN ") && step.ends_with("." + table) && step.find(' ', 5) == std::string::npos);
    });
}

bool PlanMentions(const std::vector<std::string>& plan, const std::string& text) {
    return std::any_of(plan.begin(), plan.end(),
                       [&](const std::string& step) { return step.find(text) != std::string::npos; });
}

}  // namespace qlktest
