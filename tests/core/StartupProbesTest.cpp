// Start-up's probes of the installed databases and what the program does about a missing piece,
// on installed files without the program.
#include <gtest/gtest.h>

#include "core/domain/StartupProbes.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::core::AnswerToMissing;
using qlk::core::ESchemaMissing;
using qlk::core::MissingAnswer;

struct InstalledFiles {
    explicit InstalledFiles(const qlktest::ProgramFolder& folder) {
        orders.SetConnectionString(folder.OrderDb().string());
        orders.Open();
        archive.SetConnectionString(folder.BackupDb().string());
        archive.Open();
        shops.SetConnection(&orders);
        shops.SetTableName("tuser");
    }
    TADOConnection orders, archive;
    TADOTable shops;
};

TEST(StartupProbes, TheShopTableProbeNamesWhatTheWorkingFileLacks) {
    const struct {
        const char* damage;  // on order.dba
        const char* table;
        const char* column;  // "" for the whole table, nullptr for nothing missing
    } cases[] = {
        {"select 1", "", nullptr},
        {"drop table tuser", "tuser", ""},
        {"alter table tuser drop column tbid", "tuser", "tbid"},
        {"alter table tuser drop column down", "tuser", "down"},
        {"update tuser set ver=2; drop table recent", "recent", ""},
        {"drop table recent", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        qlktest::ProgramFolder folder;
        qlktest::Execute(folder.OrderDb(), c.damage);
        InstalledFiles files(folder);
        const std::optional<ESchemaMissing> missing = qlk::core::ProbeShopTable(files.orders, files.shops);
        ASSERT_EQ(missing.has_value(), c.column != nullptr);
        if (!missing) {
            EXPECT_TRUE(files.shops.Active());
            continue;
        }
        EXPECT_EQ(missing->Table(), c.table);
        EXPECT_EQ(missing->Column(), c.column);
    }
}

TEST(StartupProbes, OnlyAMissingShopTableEndsTheRunWithoutTheUpdater) {
    const struct {
        ESchemaMissing missing;
        MissingAnswer withUpdater, without;
    } cases[] = {
        {ESchemaMissing("tuser"), MissingAnswer::HandOver, MissingAnswer::End},
        {ESchemaMissing("tuser", "tbid"), MissingAnswer::HandOver, MissingAnswer::GoOn},
        {ESchemaMissing("recent"), MissingAnswer::HandOver, MissingAnswer::GoOn},
        {ESchemaMissing("jxc_citem"), MissingAnswer::HandOver, MissingAnswer::GoOn},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnswerToMissing(c.missing, true), c.withUpdater) << c.missing.what();
        EXPECT_EQ(AnswerToMissing(c.missing, false), c.without) << c.missing.what();
    }
}

TEST(StartupProbes, TheGoodsTableProbeAndTheDownloadMarks) {
    qlktest::ProgramFolder folder;
    qlktest::Execute(folder.BackupDb(), "alter table jxc_citem drop column 简称");
    qlktest::Execute(folder.OrderDb(), "update tuser set down=1");
    InstalledFiles files(folder);
    try {
        qlk::core::RequireGoodsTable(files.archive);
        ADD_FAILURE() << "the goods table lacks 简称";
    } catch (const ESchemaMissing& missing) {
        EXPECT_EQ(missing.Table(), "jxc_citem");
        EXPECT_EQ(missing.Column(), "简称");
    }
    files.shops.Open();
    qlk::core::ClearDownloadMarks(files.orders, files.shops);
    EXPECT_TRUE(files.shops.Active());
    EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select count(*) from tuser where down=1"), (qlktest::Rows{{"0"}}));
}

}  // namespace
