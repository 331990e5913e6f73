// What the ship run writes back into the order file, without the ship dialog: the rows a reply
// accepted, all or none, and a Pinduoduo order the platform took.
#include <gtest/gtest.h>

#include "contents/OrderRows.h"
#include "download/domain/ShipStore.h"
#include "platform/data/ADO.h"
#include "platform/data/KnownData.h"
#include "support/ProgramFolder.h"
#include "support/RestoredData.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::download::RowWrite;
using qlktest::Query;
using qlktest::Rows;

// Each test puts rows in with AddRow, calls the store through orders_ and compares the whole table
// with Stored(), so a change to a row the call should have left alone fails the test too.
class ShipStore : public ::testing::Test {
protected:
    ShipStore() {
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
    }
    // Returns the highest id after the insert, which is how a test names the row to the store. The
    // empty 退款 goes in front, so a value the caller passes, as for order C, comes after it.
    long long AddRow(const std::string& tid, qlktest::Columns more) {
        more.emplace(more.begin(), "退款", "");
        qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine(tid, more));
        return std::stoll(Query(folder_.OrderDb(), "select max(id) from shou")[0][0]);
    }
    // A null sendtime reads as '', so an unshipped row compares as plain text.
    Rows Stored() {
        return Query(folder_.OrderDb(),
                     "select tid, 已发货, coalesce(sendtime, ''), outb, gid, 退款 from shou order by id");
    }

    // Declared before orders_, so the folder exists when the connection opens its file and is
    // destroyed only after the connection.
    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
};

TEST_F(ShipStore, AcceptedRowsAreMarkedUntickedOrClearedEachAsTheReplyLeftIt) {
    const long long printed = AddRow("A", {{"gid", "1"}, {"outb", "2"}});
    const long long plain = AddRow("B", {{"gid", "1"}, {"outb", "0"}});
    const long long refund = AddRow("C", {{"gid", "1"}, {"退款", "退款中"}});
    const long long untouched = AddRow("D", {{"gid", "1"}});
    // Judging by the rows expected below, the three flags untick, mark shipped and clear 退款. B
    // (false, true, false) is shipped but keeps gid 1; C (true, false, true) loses its tick and
    // its 退款 and gets no sendtime.
    qlk::download::WriteShipped(
        orders_,
        {RowWrite{printed, "A", true, true, false}, RowWrite{plain, "B", false, true, false},
         RowWrite{refund, "C", true, false, true}, RowWrite{untouched, "D", false, false, false}},
        "2023-12-11 12:00:00");
    // Shipping moves outb from 2 to 3 for A, while B's 0 stays 0.
    EXPECT_EQ(Stored(), (Rows{{"A", "1", "2023-12-11 12:00:00", "3", "0", ""},
                              {"B", "1", "2023-12-11 12:00:00", "0", "1", ""},
                              {"C", "0", "", "0", "0", ""},
                              {"D", "0", "", "0", "1", ""}}));
}

// Another program's restore switched the order file after the run read its orders: the rows the
// reply names by their ids are other orders now, and nothing of the reply is written into them.
TEST_F(ShipStore, AReplyOnDataSwitchedUnderTheRunMarksNothing) {
    const long long first = AddRow("A", {{"gid", "1"}, {"outb", "2"}});
    const long long second = AddRow("B", {{"gid", "1"}});
    // A named local, so it lives through both writes below.
    const qlk::data::KnownData known(orders_);  // the run read its orders
    qlktest::RestoreUnder(folder_.OrderDb(), qlktest::kRestoredOrders);
    // Taken after the restore, so the later comparison is with the switched data, not with the
    // rows added above.
    const Rows restored = Stored();
    EXPECT_THROW(qlk::download::WriteShipped(
                     orders_, {RowWrite{first, "A", true, true, false}, RowWrite{second, "B", true, true, false}},
                     "2023-12-11 12:00:00"),
                 EDataSwitched);
    EXPECT_THROW(qlk::download::MarkPddRowsShipped(orders_, {first, second}, "2023-12-11 12:00:00"), EDataSwitched);
    EXPECT_EQ(Stored(), restored);
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where 已发货=1")[0][0], "0");
}

TEST_F(ShipStore, AWriteThatFailsLeavesEveryRowOfTheRequestAsItWas) {
    const long long first = AddRow("A", {{"gid", "1"}});
    const long long second = AddRow("B", {{"gid", "1"}});
    // SQLite's abort undoes only the failing statement, so a change already made to A goes back
    // only if the store rolls back the whole request.
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger refuse_b before update on shou when old.tid='B' "
                     "begin select raise(abort, 'refused'); end");
    const Rows before = Stored();
    EXPECT_ANY_THROW(qlk::download::WriteShipped(
        orders_, {RowWrite{first, "A", true, true, false}, RowWrite{second, "B", true, true, false}},
        "2023-12-11 12:00:00"));
    EXPECT_EQ(Stored(), before) << "the orders stay ticked for the next try";
}

TEST_F(ShipStore, APinduoduoRowKeepsItsFirstSendTimeAndAMergedRowItsMark) {
    const long long head = AddRow("P", {{"gid", "1"}, {"outb", "2"}});
    const long long merged = AddRow("P", {{"gid", "3"}, {"orderno", "2"}, {"sendtime", "2023-12-10 08:00:00"}});
    qlk::download::MarkPddRowsShipped(orders_, {head, merged}, "2023-12-11 12:00:00");
    // The head goes from gid 1 to 0 and outb 2 to 3; the merged row keeps gid 3 and its earlier
    // sendtime, yet both become shipped.
    EXPECT_EQ(Stored(),
              (Rows{{"P", "1", "2023-12-11 12:00:00", "3", "0", ""}, {"P", "1", "2023-12-10 08:00:00", "0", "3", ""}}));
}

}  // namespace
