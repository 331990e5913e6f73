/*
 * Checks what installing and upgrading leave on disk: tables, columns, seeded rows, indexes, print
 * layouts and file permissions. Each test begins with its own ProgramFolder, whose databases are
 * already installed when the body starts, so no test depends on another. The upgrade tests first
 * take the installed files back to an older or damaged state with plain SQL or file operations,
 * then run Upgrade on the same folder and query both what had to return and what had to stay.
 * Where a rule holds for the working order file and the backup file alike, one loop runs over
 * both, as each has its own order table shou.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "Install.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace fs = std::filesystem;
using qlktest::ColumnsOf;
using qlktest::ProgramFolder;
using qlktest::Query;

namespace {

// One expected column: the database file's name within the program folder, the table and the
// column. The entries come from the included list.
struct RequiredColumn {
    const char* file;
    const char* table;
    const char* column;
};

// Written from the table descriptions, not from the installer's own layout.
const RequiredColumn kRequired[] = {
#include "RequiredColumns.inc"
};

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(Install, CreatesEveryRequiredTableAndColumn) {
    ProgramFolder folder;
    // Gathered only for the check after the loop.
    std::set<std::pair<std::string, std::string>> tables;
    for (const auto& required : kRequired) {
        tables.insert({required.file, required.table});
        auto columns = ColumnsOf(folder.File(required.file), required.table);
        EXPECT_TRUE(Contains(columns, required.column))
            << required.file << ": " << required.table << "." << required.column;
    }
    // With no entries the loop would check nothing and still pass; this makes such a run fail.
    EXPECT_FALSE(tables.empty());
}

TEST(Install, SeedsLocalShopAndNoUser) {
    ProgramFolder folder;
    auto shops = Query(folder.OrderDb(), "select 用户名 from tuser");
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0][0], "admin");
    EXPECT_TRUE(Query(folder.OrderDb(), "select * from userid").empty());
}

TEST(Install, YesNoColumnsDefaultToFalse) {
    ProgramFolder folder;
    // Only tid is given, so the values read next can come from nowhere but the column defaults.
    qlktest::Execute(folder.OrderDb(), "insert into shou (tid) values ('T1')");
    auto row = Query(folder.OrderDb(), "select 快单打印, 货单打印, 已发货, cod from shou where tid='T1'");
    ASSERT_EQ(row.size(), 1u);
    // The default must be a real 0: in SQL a condition such as cod=0 does not match a NULL, so
    // rows without the default would drop out of such lists.
    EXPECT_EQ(row[0], (std::vector<std::string>{"0", "0", "0", "0"}));
}

TEST(Install, UniqueKeysRefuseRepeats) {
    ProgramFolder folder;
    for (const char* insert :
         {"insert into recent (tid) values ('T1')", "insert into sendn (sendphone) values ('13800000000')"}) {
        // The first insert has to succeed, so that the throw on the identical second one can only
        // come from the repeated key.
        qlktest::Execute(folder.OrderDb(), insert);
        EXPECT_ANY_THROW(qlktest::Execute(folder.OrderDb(), insert)) << insert;
    }
}

TEST(Install, RefusesToOverwriteExistingDatabases) {
    ProgramFolder folder;
    // The row marks the existing file. Finding it after the refused installation shows that
    // Install threw without replacing the database.
    qlktest::Execute(folder.OrderDb(), "insert into shou (tid) values ('KEEP')");
    EXPECT_THROW(qlkup::Install(folder.Path(), qlktest::DataDir()), qlkup::InstallError);
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from shou where tid='KEEP'")[0][0], "1");
}

TEST(Upgrade, RestoresDroppedColumnAndTableKeepingRows) {
    ProgramFolder folder;
    // The row goes in before the columns are dropped, so the test sees whether an upgrade that
    // adds columns keeps the rows already there.
    qlktest::Execute(folder.OrderDb(),
                     "insert into shou (tid, 姓名) values ('T1', '张三');"
                     "alter table shou drop column oaid;"
                     "alter table shou drop column cpcode;"
                     "drop table recent;");
    // Makes sure the drop took effect; otherwise the checks after the upgrade would pass without
    // Upgrade doing anything.
    ASSERT_FALSE(Contains(ColumnsOf(folder.OrderDb(), "shou"), "oaid"));

    qlkup::Upgrade(folder.Path(), qlktest::DataDir());

    auto columns = ColumnsOf(folder.OrderDb(), "shou");
    EXPECT_TRUE(Contains(columns, "oaid"));
    EXPECT_TRUE(Contains(columns, "cpcode"));
    EXPECT_FALSE(ColumnsOf(folder.OrderDb(), "recent").empty());
    auto rows = Query(folder.OrderDb(), "select tid, 姓名 from shou");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"T1", "张三"}));
    EXPECT_EQ(Query(folder.OrderDb(), "select count(*) from tuser")[0][0], "1") << "upgrade must not seed again";
}

// Older versions kept a merged order's number on a line where its head held none: after the
// upgrade the head holds the line's waybill, in the working file and the archive alike. A head
// with a number of its own and an order without any stay as they were.
TEST(Upgrade, GivesAMergedOrdersHeadTheWaybillAnOlderVersionKeptOnALine) {
    ProgramFolder folder;
    // Rows with the same tid form one order. M's head, M-1, has no number, while its lines hold
    // YT9 (orderno 2) and YT8 (orderno 3); the line with the higher orderno is inserted first, so
    // insertion order alone would pick the wrong one. N's head has its own ZT1, and S has no
    // number anywhere.
    for (const fs::path& file : {folder.OrderDb(), folder.BackupDb()})
        qlktest::Execute(file,
                         "insert into shou (tid,订单号,gid,orderno,快递单号,快递,cpcode,集包地) values "
                         "('M','M-1',0,1,'','','',''),('M','M-3',3,3,'YT8','圆通','YTO','杭州'),"
                         "('M','M-2',3,2,'YT9','圆通','YTO','上海'),"
                         "('N','N-1',1,1,'ZT1','中通','ZTO',''),('N','N-2',3,2,'ZT0','中通','ZTO',''),"
                         "('S','S',0,1,'','','','')");
    qlkup::Upgrade(folder.Path(), qlktest::DataDir());
    for (const fs::path& file : {folder.OrderDb(), folder.BackupDb()}) {
        SCOPED_TRACE(file.filename().string());
        // M-1 takes YT9 from the line with orderno 2, together with that line's courier, code and
        // 集包地: 上海, not the 杭州 of YT8. The four values must come from one line, and the lines
        // themselves keep theirs.
        EXPECT_EQ(Query(file, "select 订单号, 快递单号, 快递, cpcode, 集包地 from shou order by 订单号"),
                  (qlktest::Rows{{"M-1", "YT9", "圆通", "YTO", "上海"},
                                 {"M-2", "YT9", "圆通", "YTO", "上海"},
                                 {"M-3", "YT8", "圆通", "YTO", "杭州"},
                                 {"N-1", "ZT1", "中通", "ZTO", ""},
                                 {"N-2", "ZT0", "中通", "ZTO", ""},
                                 {"S", "", "", "", ""}}));
    }
}

TEST(Upgrade, AddsMissingTemplatesAndKeepsTheUsersEdits) {
    ProgramFolder folder;
    // Two templates vanish and a third gets a new name, index and cmid, so one upgrade has to add
    // the missing rows without touching the edited one.
    qlktest::Execute(folder.OrderDb(),
                     "delete from report where id in ('zto0', 'fhd1');"
                     "update report set name='我的圆通', \"index\"=0, cmid='77' where id='yto0';");
    // Counted after the deletion, so a correct upgrade ends at exactly this number plus two.
    const std::string before = Query(folder.OrderDb(), "select count(*) from report")[0][0];

    qlkup::Upgrade(folder.Path(), qlktest::DataDir());

    EXPECT_EQ(std::stoi(Query(folder.OrderDb(), "select count(*) from report")[0][0]), std::stoi(before) + 2);
    EXPECT_EQ(Query(folder.OrderDb(), "select name, \"group\" from report where id in ('zto0', 'fhd1') order by id"),
              (qlktest::Rows{{"发货单A4整张", "发货单"}, {"中通电子面单", "热敏"}}));
    EXPECT_EQ(Query(folder.OrderDb(), "select name, \"index\", cmid from report where id='yto0'"),
              (qlktest::Rows{{"我的圆通", "0", "77"}}));
    // A second upgrade finds nothing missing and must add nothing: the count stays at plus two.
    qlkup::Upgrade(folder.Path(), qlktest::DataDir());
    EXPECT_EQ(std::stoi(Query(folder.OrderDb(), "select count(*) from report")[0][0]), std::stoi(before) + 2);
}

// The files hold shop tokens and recipients: whoever creates them, they are their owner's alone.
TEST(Upgrade, CreatesMissingFileAndEveryNewFileIsItsOwnersAlone) {
    ProgramFolder folder;
    // Masked to the ordinary permission bits, the mode must be exactly 0600: read and write for
    // the owner, nothing for group and others.
    for (const fs::path& file : {folder.OrderDb(), folder.BackupDb()})
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << file << " as installed";
    // With the file gone, Upgrade has to create it, so the mode checked below comes from Upgrade
    // and not from the installation.
    fs::remove(folder.BackupDb());
    qlkup::Upgrade(folder.Path(), qlktest::DataDir());
    // The new file must hold the order table, not merely exist.
    EXPECT_FALSE(ColumnsOf(folder.BackupDb(), "shou").empty());
    EXPECT_EQ(fs::status(folder.BackupDb()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Upgrade, AddsTheLookUpIndexesOfTheOrderTableToOlderFiles) {
    ProgramFolder folder;
    // Indexed column, and whether the index holds only some rows.
    auto indexes = [](const fs::path& file) {
        return Query(file,
                     "select ii.name, il.partial from pragma_index_list('shou') il, pragma_index_info(il.name) ii"
                     " order by ii.name, il.partial");
    };
    // The archive is listed by print or ship time.
    const qlktest::Rows archive = {{"name", "0"}, {"pay_time", "0"}, {"printime", "0"}, {"sendtime", "0"},
                                   {"tid", "0"},  {"手机", "0"},     {"订单号", "0"}};
    // Only the working file keeps the few rows start-up and the statistics look for apart from the
    // many others, lists by shop and creation time, and finds its waybill numbers.
    const qlktest::Rows working = {
        {"creatime", "0"}, {"creatime", "0"}, {"gid", "1"},      {"name", "0"}, {"outb", "1"},  {"pay_time", "0"},
        {"pay_time", "0"}, {"pay_time", "1"}, {"printime", "1"}, {"tid", "0"},  {"tid", "1"},   {"店铺", "0"},
        {"店铺", "0"},     {"快递单号", "0"}, {"快递单号", "1"}, {"手机", "0"}, {"订单号", "0"}};
    // Compared once before the indexes are dropped, so a fresh installation and an upgraded file
    // are held to the same lists.
    EXPECT_EQ(indexes(folder.OrderDb()), working);
    EXPECT_EQ(indexes(folder.BackupDb()), archive);
    // The names are read completely before the first drop. SQLite lets only indexes made by CREATE
    // INDEX be dropped, not the automatic ones behind unique constraints, so this loop relies on
    // shou having none of those.
    for (const fs::path& file : {folder.OrderDb(), folder.BackupDb()})
        for (const auto& index : Query(file, "select name from pragma_index_list('shou')"))
            qlktest::Execute(file, "drop index \"" + index[0] + "\"");
    qlkup::Upgrade(folder.Path(), qlktest::DataDir());
    EXPECT_EQ(indexes(folder.OrderDb()), working);
    EXPECT_EQ(indexes(folder.BackupDb()), archive);
}

// A file made before the import's records were looked up by order number gets the indexes: the
// latest record of an order and an order's keys are found without reading every record.
TEST(Upgrade, AddsTheOrderNumberIndexesOfTheImportRecordsToOlderFiles) {
    ProgramFolder folder;
    const std::string latest = "select lines from import_part where 订单号=? order by id desc limit 1";
    const std::string keys = "delete from import_content where 订单号=?";
    // The drops name the indexes directly, so renaming one in the table layout means changing it
    // here too.
    qlktest::Execute(folder.OrderDb(), "drop index index_import_part_number; drop index index_import_content_order");
    // Without the indexes both statements must read the whole table. This shows that the better
    // plans further down are due to what Upgrade adds.
    EXPECT_TRUE(qlktest::ScansTable(qlktest::QueryPlan(folder.OrderDb(), latest), "import_part"));
    EXPECT_TRUE(qlktest::ScansTable(qlktest::QueryPlan(folder.OrderDb(), keys), "import_content"));
    qlkup::Upgrade(folder.Path(), qlktest::DataDir());
    // SQLite prints the column with "=?" in a plan only when it searches by that equality; a plain
    // scan of the table or of an index does not show it.
    EXPECT_TRUE(qlktest::PlanMentions(qlktest::QueryPlan(folder.OrderDb(), latest), "(订单号=?)"));
    EXPECT_TRUE(qlktest::PlanMentions(qlktest::QueryPlan(folder.OrderDb(), keys), "(订单号=?)"));
}

// A new order row starts at archive stage 0, so conditions on the stage find it; files made
// before the stage had its default get it, and their rows without a stage get 0 once.
TEST(Upgrade, GivesTheArchiveStageItsDefaultAndRowsWithoutOneAZero) {
    ProgramFolder folder;
    for (const fs::path& file : {folder.OrderDb(), folder.BackupDb()}) {
        SCOPED_TRACE(file.filename().string());
        qlktest::Execute(file, "insert into shou (tid) values ('NEW')");
        EXPECT_EQ(Query(file, "select outb from shou where tid='NEW'")[0][0], "0");
        // SQLite refuses to drop a column that an index uses, and outb is indexed in the working
        // file, so the indexes go first.
        for (const auto& index : Query(file, "select name from pragma_index_list('shou')"))
            qlktest::Execute(file, "drop index \"" + index[0] + "\"");
        // Rebuilds the older shape: outb without a default, one row that therefore has no stage,
        // and one already at stage 2, which the upgrade must not reset.
        qlktest::Execute(
            file,
            "delete from shou; alter table shou drop column outb; alter table shou add column \"outb\" INTEGER;"
            "insert into shou (tid, 姓名) values ('OLD', '张三');"
            "insert into shou (tid, outb) values ('ARCHIVED', 2)");
        // ifnull turns a missing value into the text NULL, so it cannot be mistaken for an empty
        // string or a 0.
        ASSERT_EQ(Query(file, "select ifnull(outb, 'NULL') from shou where tid='OLD'")[0][0], "NULL");
    }
    qlkup::Upgrade(folder.Path(), qlktest::DataDir());
    for (const fs::path& file : {folder.OrderDb(), folder.BackupDb()}) {
        SCOPED_TRACE(file.filename().string());
        // OLD tests the repair of existing rows; this row, inserted after the upgrade, tests the
        // column's new default.
        qlktest::Execute(file, "insert into shou (tid) values ('LATER')");
        EXPECT_EQ(Query(file, "select tid, 姓名, outb from shou order by id"),
                  (qlktest::Rows{{"OLD", "张三", "0"}, {"ARCHIVED", "", "2"}, {"LATER", "", "0"}}));
        // SQLite's ALTER TABLE cannot change the default of an existing column, so the upgrade
        // must reach it in another way; this checks that the file is still sound afterwards.
        EXPECT_EQ(Query(file, "pragma integrity_check")[0][0], "ok");
    }
}

TEST(Install, PlacesTheNoteAndStockListTemplatesAndAnUpgradeKeepsTheUsersLayouts) {
    ProgramFolder folder;
    for (const char* file : {"fhd1.rmf", "fhd2.rmf", "fhd3.rmf", "fhd4.rmf", "A4b.rmf"})
        EXPECT_TRUE(fs::exists(folder.File("rept") / file)) << file;
    EXPECT_FALSE(fs::exists(folder.File("rept/zto0.rmf"))) << "express templates are fetched when first designed";

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before Upgrade runs.
    std::ofstream(folder.File("rept/fhd2.rmf"), std::ios::trunc) << "my layout";
    // One layout is edited and another missing: Upgrade must tell them apart by whether the file
    // exists, not by its content.
    fs::remove(folder.File("rept/A4b.rmf"));
    qlkup::Upgrade(folder.Path(), qlktest::DataDir());
    std::ifstream kept(folder.File("rept/fhd2.rmf"));
    // The whole file is compared, so an upgrade that appended to the user's layout would fail as
    // well as one that replaced it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "my layout");
    EXPECT_TRUE(fs::exists(folder.File("rept/A4b.rmf")));
}
