// The shop table at start-up: the start shop, the notice base address and the download marks.
#include <gtest/gtest.h>

#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Unit1.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// The rows go in before the program starts; startShop and noticeBelowDataBase are what the form
// must show afterwards.
struct StartShopCase {
    const char* name;
    const char* rows;  // statements on order.dba besides the installed admin row
    const char* startShop;
    // True expects Label65 to equal Label61, ending in /qlkdata/qk/; false expects it one folder
    // higher, at /qlkdata/.
    bool noticeBelowDataBase;
};

class StartShop : public ::testing::TestWithParam<StartShopCase> {};

TEST_P(StartShop, ChoosesTheShopAndTheNoticeBase) {
    const StartShopCase c = GetParam();
    ProgramFolder folder;
    // Must run before Start, because the shop is chosen from the rows found at start-up.
    qlktest::Execute(folder.OrderDb(), c.rows);
    StartedProgram program(folder);
    program.Start();
    EXPECT_EQ(Form1->NoticeUserName, c.startShop);
    const std::string host = "http://" + Deploy().ServiceHost();
    EXPECT_EQ(Form1->Label61->Caption(), host + "/qlkdata/qk/");
    EXPECT_EQ(Form1->Label65->Caption(), host + (c.noticeBelowDataBase ? "/qlkdata/qk/" : "/qlkdata/"));
    EXPECT_EQ(Form1->Label80->Caption(), host + "/");
}

// shopB beats shopA despite its higher sort, as its 密码 is '1' and not '0'. That mark does not help
// a PIN_DUO_DUO row: mall also has '1', yet shopA is chosen, and with mall alone the choice falls
// back to admin. "select 1" changes nothing, so that case runs on the installed row.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartShop,
    ::testing::Values(
        StartShopCase{"OnlyAdmin", "select 1", "admin", false},
        StartShopCase{"AdminOnTheTaobaoService", "update tuser set ver=1", "admin", true},
        StartShopCase{"MainTaobaoAccountWins",
                      "insert into tuser (用户名, 密码, type, lb, sort) values ('shopA', '0', 'TB', '淘宝', 1);"
                      "insert into tuser (用户名, 密码, type, lb, sort) values ('shopB', '1', 'TB', '淘宝', 2);",
                      "shopB", true},
        StartShopCase{
            "FirstTaobaoShop",
            "insert into tuser (用户名, 密码, type, lb, sort) values ('shopA', '0', 'TB', '淘宝', 1);"
            "insert into tuser (用户名, 密码, type, lb, sort) values ('mall', '1', 'PIN_DUO_DUO', '拼多多', 1);",
            "shopA", true},
        StartShopCase{
            "PinduoduoOnly",
            "insert into tuser (用户名, 密码, type, lb, sort, ver) values ('mall', '1', 'PIN_DUO_DUO', '拼多多', 1, 2);",
            "admin", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShopTable, InterruptedDownloadIsFreeAfterTheNextStart) {
    ProgramFolder folder;
    // A down of 1 stands for a download that was cut off before this start.
    qlktest::Execute(folder.OrderDb(),
                     "insert into tuser (用户名, type, lb, sort, down) values ('shopA', 'TB', '淘宝', 1, 1)");
    StartedProgram program(folder);
    program.Start();
    // Reading the database file shows that the reset was stored; admin's empty mark must stay
    // empty rather than become 0.
    EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select 用户名, down from tuser order by 用户名"),
              (qlktest::Rows{{"admin", ""}, {"shopA", "0"}}));
    EXPECT_EQ(Form1->ADOQuerya->RecordCount(), 2);
}

}  // namespace
