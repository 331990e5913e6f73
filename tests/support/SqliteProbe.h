#pragma once
// Reads a database file straight through SQLite, so tests see what is really stored.
#include <filesystem>
#include <string>
#include <vector>

namespace qlktest {

using Rows = std::vector<std::vector<std::string>>;

// Runs one statement with text parameters and returns every row as text (NULL as "").
Rows Query(const std::filesystem::path& file, const std::string& sql, const std::vector<std::string>& params = {});

// Runs statements that return no rows; throws on error.
void Execute(const std::filesystem::path& file, const std::string& sql);

std::vector<std::string> ColumnsOf(const std::filesystem::path& file, const std::string& table);

}  // namespace qlktest
