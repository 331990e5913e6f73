// The print marks of a batch of the own engine land on the rows it read when it drew each order,
// whatever another writer makes of those orders before the batch ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "contents/OrderRows.h"
#include "printing/EngineRows.h"
#include "platform/data/ADO.h"
#include "platform/data/KnownData.h"
#include "support/ProgramFolder.h"
#include "support/RestoredData.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::print::Row;

struct MarkCase {
    const char* name;
    const char* mark;
    // Reads what the order of `head` stands for, as the batch does when it draws it, and
    // returns the marking to run at the batch's end.
    std::function<std::function<void()>(qlk::printing::EngineRows&, const std::vector<Row>& heads)> draw;
};

class BatchMarks : public ::testing::TestWithParam<MarkCase> {
protected:
    void Insert(const qlktest::Columns& columns) { qlktest::InsertOrderRow(folder_.OrderDb(), columns); }
    // A merged order M of two lines and an order of its own A, drawn by the batch; the marking it
    // runs at its end.
    std::function<void()> DrawMergedAndSingleOrder() {
        Insert(qlktest::MergedLine("M", 1, 2, {}));
        Insert(qlktest::MergedLine("M", 2, 2, {}));
        Insert(qlktest::WaitingLine("A", {}));
        rows_.Open(folder_.Path().string() + "/");
        const std::vector<long long> ids = {
            std::stoll(qlktest::Query(folder_.OrderDb(), "select id from shou where 订单号='M-1'")[0][0]),
            std::stoll(qlktest::Query(folder_.OrderDb(), "select id from shou where 订单号='A'")[0][0])};
        return GetParam().draw(rows_, rows_.Rows(ids));
    }
    qlktest::ProgramFolder folder_;
    qlk::printing::EngineRows rows_;
};

// A merged order M of two lines and an order of its own A are drawn; before the marks, another
// writer joins N into M and B into A. The marks take the rows drawn: N and B stay unmarked.
TEST_P(BatchMarks, TheMarksTakeTheRowsDrawnNotTheShapeFoundAtTheEnd) {
    Insert(qlktest::WaitingLine("N", {}));
    Insert(qlktest::WaitingLine("B", {}));
    const std::function<void()> mark = DrawMergedAndSingleOrder();

    qlktest::Execute(folder_.OrderDb(),
                     "update shou set tid='M', orderno=3, ordercount=3 where 订单号='N';"
                     "update shou set ordercount=3 where tid='M';"
                     "update shou set tid='A', orderno=2, ordercount=2 where 订单号='B';"
                     "update shou set ordercount=2 where tid='A'");
    mark();

    EXPECT_EQ(qlktest::Query(folder_.OrderDb(),
                             std::string("select 订单号 from shou where ") + GetParam().mark + "=1 order by 订单号"),
              (qlktest::Rows{{"A"}, {"M-1"}, {"M-2"}}));
}

// Another program's restore switches the order file under the batch after it drew its orders: the
// ids it drew name other orders now, and its marks are not written, nothing marked in the
// restored data.
TEST_P(BatchMarks, TheMarksOfABatchWhoseDataWasSwitchedUnderItAreNotWritten) {
    TADOConnection orders;
    orders.SetConnectionString(folder_.OrderDb().string());
    const qlk::data::KnownData known(orders);  // the program read its list
    const std::function<void()> mark = DrawMergedAndSingleOrder();

    qlktest::RestoreUnder(folder_.OrderDb(), qlktest::kRestoredOrders);
    EXPECT_THROW(mark(), EDataSwitched);
    EXPECT_EQ(
        qlktest::Query(folder_.OrderDb(), std::string("select count(*) from shou where ") + GetParam().mark + "=1"),
        (qlktest::Rows{{"0"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Marks, BatchMarks,
    ::testing::Values(MarkCase{"Waybills", "快单打印",
                               [](qlk::printing::EngineRows& rows, const std::vector<Row>& heads) {
                                   std::vector<qlk::print::PrintedWaybill> drawn;
                                   for (const Row& head : heads)
                                       drawn.push_back({std::stoll(head.at("id")), 1, rows.WaybillRows(head)});
                                   return std::function<void()>(
                                       [&rows, drawn] { rows.MarkWaybillsPrinted(drawn, Now()); });
                               }},
                      MarkCase{"Notes", "货单打印",
                               [](qlk::printing::EngineRows& rows, const std::vector<Row>& heads) {
                                   std::vector<long long> drawn;
                                   for (const Row& head : heads)
                                       for (long long id : rows.NoteRows(head)) drawn.push_back(id);
                                   return std::function<void()>([&rows, drawn] { rows.MarkNotesPrinted(drawn); });
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
