// A download step's writes stay together: a step that fails leaves nothing of its own behind,
// whatever failed and however many statements it had written, and the steps before it stay.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "download/domain/OrderRows.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::download::OrderRow;
using qlk::download::OrderStore;

OrderRow NewRow(const std::string& orderNo, const std::string& column = "姓名") {
    OrderRow row;
    row.Set("订单号", Variant(orderNo));
    row.Set(column, Variant("张三"));
    return row;
}

struct StepCase {
    const char* name;
    std::function<void(OrderStore&)> write;
    std::vector<std::string> stored;  // 订单号 of the rows the file holds after both steps
};

class OrderStoreStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(OrderStoreStep, KeepsAStepWholeOrUndoesIt) {
    qlktest::ProgramFolder folder;
    {
        OrderStore store(folder.OrderDb());
        store.Step([&] { store.Write(NewRow("EARLIER")); });
        try {
            store.Step([&] { GetParam().write(store); });
        } catch (const std::exception&) {
            // What the step raised goes on to the run, which logs it; its writes are the point here.
        }
        store.Commit();
    }
    std::vector<std::string> stored;
    for (const auto& row : qlktest::Query(folder.OrderDb(), "select 订单号 from shou order by id"))
        stored.push_back(row.at(0));
    EXPECT_EQ(stored, GetParam().stored);
}

const StepCase kSteps[] = {
    {"TwoWritesStay",
     [](OrderStore& s) {
         s.Write(NewRow("A"));
         s.Write(NewRow("B"));
     },
     {"EARLIER", "A", "B"}},
    {"OneWriteStays", [](OrderStore& s) { s.Write(NewRow("A")); }, {"EARLIER", "A"}},
    {"OnlyWriteRefused", [](OrderStore& s) { s.Write(NewRow("A", "no_such_column")); }, {"EARLIER"}},
    {"SecondWriteRefused",
     [](OrderStore& s) {
         s.Write(NewRow("A"));
         s.Write(NewRow("B", "no_such_column"));
     },
     {"EARLIER"}},
    {"RaisedAfterOneWrite",
     [](OrderStore& s) {
         s.Write(NewRow("A"));
         throw std::runtime_error("mapping failed");
     },
     {"EARLIER"}},
    {"RaisedAfterReadingItsWrite",
     [](OrderStore& s) {
         s.Write(NewRow("A"));
         if (s.RowsOf("A").size() != 1) return;
         throw std::runtime_error("mapping failed");
     },
     {"EARLIER"}},
    {"ReadsItsWriteAndWritesAgain",
     [](OrderStore& s) {
         s.Write(NewRow("A"));
         s.Write(NewRow(std::to_string(s.RowsOf("A").size())));
     },
     {"EARLIER", "A", "1"}},
    {"StatementAfterOneWriteRefused",
     [](OrderStore& s) {
         s.Write(NewRow("A"));
         s.Execute(SqlFragment("update no_such_table set x=1"));
     },
     {"EARLIER"}},
};
INSTANTIATE_TEST_SUITE_P(Steps, OrderStoreStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
