#pragma once
// Creating and upgrading the program's databases and reference files in a program folder.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qlkup {

struct InstallError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Creates order.dba and backup.dba with every table, fills the reference tables and the
// local shop row, and copies the surname list, the delivery-note templates and the stock-up
// list's template into `programDir`. Refuses to overwrite
// existing database files, so a second install can never wipe a shop's orders.
void Install(const std::filesystem::path& programDir, const std::filesystem::path& dataDir);

// Adds missing tables, columns and indexes to existing files without touching their rows;
// a table it had to create gets its reference rows. A missing file is created, and so is a
// missing template file of the delivery notes and the stock-up list.
void Upgrade(const std::filesystem::path& programDir, const std::filesystem::path& dataDir);

// The same for the two database files of `databaseDir` alone (a LAN data server's share).
void UpgradeDatabases(const std::filesystem::path& databaseDir, const std::filesystem::path& dataDir);

// Where the reference data lies: `data/` beside the installer when installed, else the
// source tree's data folder.
std::filesystem::path DefaultDataDir(const std::filesystem::path& installerPath);

}  // namespace qlkup
