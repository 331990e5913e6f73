#pragma once
// Another program's restore, as it switches the data under a running program: a copy of the order
// file as a backup held it, given a new stamp and copied into the file in place, as the restore's
// switch does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/data/DatabaseFiles.h"
#include "support/SqliteProbe.h"

namespace qlktest {

// Switches `orderFile` to what it holds now with `sql` run on it: the backup's other orders under
// the same ids.
inline void RestoreUnder(const std::filesystem::path& orderFile, const std::string& sql) {
    const std::filesystem::path backup = orderFile.string() + ".restored";
    std::filesystem::remove(backup);
    ASSERT_EQ(qlk::data::SnapshotDatabase(orderFile.string(), backup.string()), qlk::data::Snapshot::Written);
    Execute(backup, sql);
    ASSERT_EQ(qlk::data::StampAnew(backup.string(), orderFile.string()), qlk::data::Overwrite::Written);
    ASSERT_EQ(qlk::data::OverwriteDatabase(backup.string(), orderFile.string()), qlk::data::Overwrite::Written);
    std::filesystem::remove(backup);
}

// What the restored orders are called: the list's orders of the same ids were never in the backup.
inline const char* const kRestoredOrders = "update shou set 订单号='R'||id, tid='R'||id";

}  // namespace qlktest
