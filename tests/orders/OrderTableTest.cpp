// The two ways of writing orders that keep the grid buffer and the orders query in step, on a
// session without the program.
#include <gtest/gtest.h>

#include "ListSession.h"
#include "orders/domain/OrderTable.h"
#include "support/SqliteProbe.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;

// Three waiting local orders, listed before the session reads them.
struct ThreeOrders : ProgramFolder {
    ThreeOrders() {
        // The times fall from t1 to t3, so sorting by paytime turns the order of the tids round.
        qlktest::Execute(OrderDb(),
                         "insert into shou (tid, 订单号, orderno, ordercount, statu, pay_time, paytime) values "
                         "('t1', 't1', 1, 1, '等待发货', '2023-12-10 12:00:00', '2023-12-10 12:00:00'),"
                         "('t2', 't2', 1, 1, '等待发货', '2023-12-10 11:00:00', '2023-12-10 11:00:00'),"
                         "('t3', 't3', 1, 1, '等待发货', '2023-12-10 10:00:00', '2023-12-10 10:00:00')");
    }
};

class OrderTable : public ::testing::Test {
protected:
    // Names the row the buffer's cursor stands on, so a test can tell whether it moved.
    std::string BufferTid() { return list_.Buffer().FieldByName("tid")->AsString(); }

    // The folder comes first because the session reads its rows while it is being built; session_
    // is only a reference into list_.
    ThreeOrders folder_;
    ordertest::ListSession list_{folder_};
    qlk::core::Session& session_ = list_.session;
};

// The buffer's view as the grid shows it, sorted by another column or filtered, so its row
// numbers no longer match the query's.
struct ViewCase {
    const char* name;
    const char* sortOrder;
    // An empty string leaves the filter off.
    const char* filter;
    const char* target;
    Rows stored;  // tid, gid, waybill number of every row afterwards
};

class FieldEdit : public OrderTable, public ::testing::WithParamInterface<ViewCase> {};

// The edit names no row: PostOrderEdit works on the one the buffer stands on and has to find the
// same order in the query. Both cursors and the stored rows are checked, so a write to a neighbour
// shows up.
TEST_P(FieldEdit, ReachesTheDatabaseOnTheRowItWasMeantForAndNoOther) {
    TMemTableEh& buffer = list_.Buffer();
    buffer.SetSortOrder(GetParam().sortOrder);
    if (*GetParam().filter) {
        buffer.SetFilter(GetParam().filter);
        buffer.SetFiltered(true);
    }
    // The edit goes to the current row, so the test stops here if the target is not found.
    ASSERT_TRUE(buffer.Locate("tid", Variant(std::string(GetParam().target))));
    qlk::orders::PostOrderEdit(session_, {{"gid", 1}, {"快递单号", "YT1001"}});
    EXPECT_EQ(buffer.FieldByName("快递单号")->AsString(), "YT1001");
    EXPECT_EQ(list_.Orders().FieldByName("tid")->AsString(), GetParam().target);
    EXPECT_EQ(Query(folder_.OrderDb(), "select tid, ifnull(gid, 0), ifnull(快递单号, '') from shou order by tid"),
              GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Views, FieldEdit,
    ::testing::Values(
        ViewCase{"SortedByTime", "paytime", "", "t1", {{"t1", "1", "YT1001"}, {"t2", "0", ""}, {"t3", "0", ""}}},
        ViewCase{"Filtered", "", "tid<>'t1'", "t2", {{"t1", "0", ""}, {"t2", "1", "YT1001"}, {"t3", "0", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderTable, FieldEditOfARowTheQueryNoLongerHoldsIsRefused) {
    // Places the query's cursor independently of the buffer's, which then moves to t2.
    list_.Orders().First();
    list_.Buffer().Locate("tid", Variant(std::string("t2")));
    // Another window deleted the order and reopened the query, but not this buffer.
    qlktest::Execute(folder_.OrderDb(), "delete from shou where tid='t2'");
    // After reopening, the query has lost t2 while the buffer still shows its own copy.
    list_.Orders().Close();
    list_.Orders().Open();
    EXPECT_THROW(qlk::orders::PostOrderEdit(session_, {{"gid", 1}}), EDatabaseError);
    EXPECT_TRUE(list_.Buffer().FieldByName("gid")->IsNull()) << "the buffer is left as it was";
    // No remaining order may have received the tick in place of t2.
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where gid=1"), (Rows{{"0"}}));
}

// Unlike in the test before, the query is not reopened, so the buffer and the query both still
// hold t2 and only the write to the file can find out that it is gone.
TEST_F(OrderTable, FieldEditOfAnOrderAnotherStationDeletedIsRefusedAndShowsNothing) {
    ASSERT_TRUE(list_.Buffer().Locate("tid", Variant(std::string("t2"))));
    qlktest::Execute(folder_.OrderDb(), "delete from shou where tid='t2'");
    EXPECT_THROW(qlk::orders::PostOrderEdit(session_, {{"gid", 1}}), EDatabaseError);
    EXPECT_TRUE(list_.Buffer().FieldByName("gid")->IsNull()) << "the grid shows no tick the file lacks";
    // The query keeps its stale row, but the refused value must not stay in it.
    ASSERT_TRUE(list_.Orders().Locate("tid", Variant(std::string("t2"))));
    EXPECT_TRUE(list_.Orders().FieldByName("gid")->IsNull());
}

// The statement changes the file behind the buffer's back, so the buffer has to be read again. The
// new memo proves the reload, and the unchanged row number and tid prove that the cursor was put
// back. The result is the number of rows changed.
TEST_F(OrderTable, StatementReloadsTheBufferAndKeepsTheRow) {
    list_.Buffer().SetRecNo(3);
    const std::string tid = BufferTid();
    EXPECT_EQ(qlk::orders::RunOrderStatement(session_, "update shou set 卖家备注=? where tid=?", {"加急", tid}), 1);
    EXPECT_EQ(list_.Buffer().RecNo(), 3);
    EXPECT_EQ(BufferTid(), tid);
    EXPECT_EQ(list_.Buffer().FieldByName("卖家备注")->AsString(), "加急");
}

// Two of three rows go, possibly including the current one, and the cursor must end on the row
// that is left.
TEST_F(OrderTable, StatementThatRemovesRowsShowsTheRest) {
    qlk::orders::RunOrderStatement(session_, "delete from shou where tid<>?", {"t2"});
    ASSERT_EQ(list_.Buffer().RecordCount(), 1);
    EXPECT_EQ(BufferTid(), "t2");
    EXPECT_EQ(list_.Orders().RecordCount(), 1);
}

}  // namespace
