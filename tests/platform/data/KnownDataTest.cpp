// The data a program has read, known by its stamp: another program's restore switches the file and
// gives it a new stamp, and from then on no connection of the program commits to it, whichever
// connection, thread or road writes, until the program takes the new data.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/data/ADO.h"
#include "platform/data/DatabaseFiles.h"
#include "platform/data/KnownData.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

namespace fs = std::filesystem;

class KnownDataTest : public ::testing::Test {
protected:
    KnownDataTest() {
        qlktest::Execute(folder_.OrderDb(), "insert into shou(订单号) values('before-1'),('before-2')");
        // What a backup holds: other orders under the same ids.
        fs::copy_file(folder_.OrderDb(), restored_);
        qlktest::Execute(restored_, "update shou set 订单号='restored-'||id");
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
    }
    ~KnownDataTest() override { qlk::data::KnownData::OnRefused({}); }

    // Another program's restore: the data switched in place, with a new stamp.
    void SwitchAsARestoreDoes() {
        ASSERT_EQ(qlk::data::StampAnew(restored_.string(), folder_.OrderDb().string()), qlk::data::Overwrite::Written);
        ASSERT_EQ(qlk::data::OverwriteDatabase(restored_.string(), folder_.OrderDb().string()),
                  qlk::data::Overwrite::Written);
    }
    qlktest::Rows Numbers() { return qlktest::Query(folder_.OrderDb(), "select 订单号 from shou order by id"); }

    qlktest::ProgramFolder folder_;
    fs::path restored_ = folder_.File("restored.dba");
    TADOConnection orders_;
};

TEST_F(KnownDataTest, NoConnectionOfTheProgramCommitsToDataSwitchedUnderIt) {
    qlk::data::KnownData known(orders_);
    std::atomic<int> refusals{0};
    qlk::data::KnownData::OnRefused([&] { ++refusals; });
    // Connections the program opened before the switch, and an archive connection that attaches it.
    TADOConnection worker;
    worker.SetConnectionString(folder_.OrderDb().string());
    worker.Open();
    TADOConnection archive;
    archive.SetConnectionString(folder_.BackupDb().string());
    archive.Attach(folder_.OrderDb(), "work");
    EXPECT_FALSE(known.Switched());
    orders_.Execute("update shou set 快单打印=0 where id=1");  // the data it read takes its writes

    SwitchAsARestoreDoes();
    EXPECT_TRUE(known.Switched());
    const qlktest::Rows restored = Numbers();
    ASSERT_EQ(restored, (qlktest::Rows{{"restored-1"}, {"restored-2"}}));
    const struct {
        const char* road;
        std::function<void()> write;
    } roads[] = {
        {"a statement of its own", [&] { orders_.Execute("update shou set 快单打印=1 where id=1"); }},
        {"a transaction",
         [&] {
             TADOTransaction transaction(&worker);
             worker.Execute("update shou set 快单打印=1");
             worker.Execute("insert into shou(订单号) values('new')");
             transaction.Commit();
         }},
        {"an attached file", [&] { archive.Execute("update work.shou set 快单打印=1 where id=2"); }},
        {"a dataset's post",
         [&] {
             TADOQuery query(orders_);
             query.SQL()->Add("select id,快单打印 from shou where id=1");
             query.Open();
             query.Edit();
             query.FieldByName("快单打印")->SetValue(Variant(1LL));
             query.Post();
         }},
        {"a connection opened after the switch, on another thread",
         [&] {
             std::exception_ptr failure;
             std::thread([&] {
                 try {
                     TADOConnection late;
                     late.SetConnectionString(folder_.OrderDb().string());
                     late.Execute("delete from shou");
                 } catch (...) {
                     failure = std::current_exception();
                 }
             }).join();
             if (failure) std::rethrow_exception(failure);
         }},
    };
    for (const auto& road : roads) {
        const int before = refusals;
        EXPECT_THROW(road.write(), EDataSwitched) << road.road;
        EXPECT_EQ(refusals, before + 1) << road.road << ": the program is told";
        EXPECT_EQ(Numbers(), restored) << road.road;
        EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select sum(快单打印) from shou")[0][0], "0") << road.road;
    }
    // It reads the switched data, and once it has taken it, writes again.
    EXPECT_EQ(qlk::data::FirstText(worker, SqlFragment("select 订单号 from shou where id=1")), "restored-1");
    known.Accept();
    EXPECT_FALSE(known.Switched());
    orders_.Execute("update shou set 快单打印=1 where id=1");
    worker.Execute("update shou set 快单打印=1 where id=2");
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select sum(快单打印) from shou")[0][0], "2");
}

// A program that does not know the data (one that never read it, or has let go of it) writes as
// before, and another file is no part of the data it knows.
TEST_F(KnownDataTest, OnlyTheDataTheProgramKnowsIsGuarded) {
    SwitchAsARestoreDoes();
    orders_.Execute("update shou set 快单打印=1 where id=1");
    {
        qlk::data::KnownData known(orders_);
        SwitchAsARestoreDoes();
        TADOConnection archive;
        archive.SetConnectionString(folder_.BackupDb().string());
        archive.Execute("insert into shou(订单号) values('archived')");
        EXPECT_THROW(orders_.Execute("update shou set 快单打印=1 where id=2"), EDataSwitched);
    }
    orders_.Execute("update shou set 快单打印=1 where id=2");
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select sum(快单打印) from shou")[0][0], "1");
}

}  // namespace
