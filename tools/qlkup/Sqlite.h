#pragma once
// Minimal SQLite handle for the installer, which must not depend on the program's libraries.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/QuoteName.h"

namespace qlkup {

class Database {
public:
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const std::string& sql);
    // Runs one statement once per row of bound text values.
    void ExecEach(const std::string& sql, const std::vector<std::vector<std::string>>& rows);
    bool HasTable(const std::string& table);
    // Runs `work` in one write transaction: all of it is kept, or none when it raises.
    void InTransaction(const std::function<void()>& work);
    // The first column of the first row of `sql` with its bound text values, as text ("" when
    // there is none).
    std::string Scalar(const std::string& sql, const std::vector<std::string>& values = {});
    std::vector<std::string> Columns(const std::string& table);

private:
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    [[noreturn]] void Fail(const std::string& what);
};

using qlk::data::QuoteName;

}  // namespace qlkup
