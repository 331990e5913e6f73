// The two ways of writing orders that keep the grid buffer and the orders query in step.
#include <gtest/gtest.h>

#include "orders/OrderTable.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Unit1.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;

// Three waiting local orders inside the first list's time range.
class OrderTable : public ::testing::Test {
protected:
    // The orders are inserted before the program starts, so the first list already loads them into
    // the grid buffer and the orders query.
    OrderTable() {
        qlktest::Execute(folder_.OrderDb(),
                         "insert into shou (tid, 订单号, orderno, ordercount, statu, pay_time, paytime) values "
                         "('t1', 't1', 1, 1, '等待发货', '2023-12-10 12:00:00', '2023-12-10 12:00:00'),"
                         "('t2', 't2', 1, 1, '等待发货', '2023-12-10 11:00:00', '2023-12-10 11:00:00'),"
                         "('t3', 't3', 1, 1, '等待发货', '2023-12-10 10:00:00', '2023-12-10 10:00:00')");
        program_.Start();
    }
    std::string BufferTid() { return Form1->MemTableEh1->FieldByName("tid")->AsString(); }

    // Must stand before program_, which is built from it and has to be destroyed first.
    ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

TEST_F(OrderTable, FieldEditReachesTheDatabaseAtTheSameRow) {
    ASSERT_EQ(Form1->MemTableEh1->RecordCount(), 3);
    // The middle row is chosen because a cursor left on the first or last row would then show up
    // as a mismatch.
    Form1->MemTableEh1->SetRecNo(2);
    // The tid is taken from the buffer, so the test does not depend on how the list is sorted.
    const std::string tid = BufferTid();
    qlk::orders::PostOrderEdit(*Form1, {{"gid", 1}, {"快递单号", "YT1001"}});
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("gid")->AsInteger(), 1);
    EXPECT_EQ(Form1->ADOQuery1->FieldByName("tid")->AsString(), tid);
    // Selecting by gid rather than by tid also shows that no other order received the edit.
    EXPECT_EQ(Query(folder_.OrderDb(), "select tid, gid, 快递单号 from shou where gid=1"), (Rows{{tid, "1", "YT1001"}}));
}

TEST_F(OrderTable, StatementReloadsTheBufferAndKeepsTheRow) {
    Form1->MemTableEh1->SetRecNo(3);
    const std::string tid = BufferTid();
    // The values fill the question marks in order, the note first and the tid second. The result
    // is the number of rows changed, here 1.
    EXPECT_EQ(qlk::orders::RunOrderStatement(*Form1, "update shou set 卖家备注=? where tid=?", {"加急", tid}), 1);
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), 3);
    // The row number alone could stay at 3 while another order moved there, so the tid is compared
    // as well.
    EXPECT_EQ(BufferTid(), tid);
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("卖家备注")->AsString(), "加急");
}

TEST_F(OrderTable, StatementThatRemovesRowsShowsTheRest) {
    // Deletes t1 and t3, so the buffer must shrink from three rows to one, and the query with it.
    qlk::orders::RunOrderStatement(*Form1, "delete from shou where tid<>?", {"t2"});
    ASSERT_EQ(Form1->MemTableEh1->RecordCount(), 1);
    EXPECT_EQ(BufferTid(), "t2");
    EXPECT_EQ(Form1->ADOQuery1->RecordCount(), 1);
}

}  // namespace
