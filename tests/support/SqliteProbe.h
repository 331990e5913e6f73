#pragma once
// Reads a database file straight through SQLite, so tests see what is really stored.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qlktest {

using Rows = std::vector<std::vector<std::string>>;

// Runs one statement with text parameters and returns every row as text (NULL as "").
Rows Query(const std::filesystem::path& file, const std::string& sql, const std::vector<std::string>& params = {});

// Runs statements that return no rows; throws on error.
void Execute(const std::filesystem::path& file, const std::string& sql);

std::vector<std::string> ColumnsOf(const std::filesystem::path& file, const std::string& table);

// How SQLite would run `sql` on `file` (with `attached` files under their names): the steps of
// its query plan, one line each ("SEARCH shou USING INDEX ..."); its "?" marks stay unbound.
std::vector<std::string> QueryPlan(const std::filesystem::path& file, const std::string& sql,
                                   const std::vector<std::pair<std::string, std::filesystem::path>>& attached = {});
// Whether a plan reads every row of a table ("SCAN shou") where it could look its rows up.
bool ScansTable(const std::vector<std::string>& plan, const std::string& table = "shou");
// Whether a step of `plan` mentions `text` ("index_shou_pay_time", "pay_time>?").
bool PlanMentions(const std::vector<std::string>& plan, const std::string& text);

}  // namespace qlktest
