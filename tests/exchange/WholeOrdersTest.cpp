// The lines of a file's orders on their way into the order file: which wait for a later line of
// their order, and what comes back of them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/domain/WholeOrders.h"

namespace {

using qlk::exchange::ImportRow;
using qlk::exchange::WholeOrders;

ImportRow Line(int sourceLine, const std::string& number, const std::string& goods) {
    ImportRow line;
    line.sourceLine = sourceLine;
    line.Set("订单号", number);
    line.Set("品名", goods);
    line.Set("数量", 2LL);
    return line;
}

// A line waits where a later row of the file has its order's number, however far on; a row
// without a number, or past the file's rows, is an order of its own. The waiting lines come back
// as they went, each order's in file order, with the values their columns refused.
TEST(WholeOrders, ALineWaitsForTheLastLineOfItsOrderWhereverItStands) {
    WholeOrders orders(2, {"A", "B", "A", "", "B", "C", "A"});
    std::vector<bool> continues;
    for (int row = 1; row <= 9; ++row) continues.push_back(orders.Continues(row));
    EXPECT_EQ(continues, (std::vector<bool>{false, true, true, true, false, false, false, false, false}));

    ImportRow first = Line(2, "A", "书");
    first.refused.Note(2, "单价");
    orders.Wait(first, "A");
    orders.Wait(Line(3, "B", "笔"), "B");
    orders.Wait(Line(4, "A", "墨"), "A");
    EXPECT_EQ(orders.FirstWaitingRow(), 2);
    std::vector<ImportRow> lines;
    orders.TakeWaiting("A", lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].sourceLine, 2);
    EXPECT_EQ(lines[0].Text("品名"), "书");
    EXPECT_EQ(lines[0].Text("数量"), "2");
    EXPECT_EQ(lines[0].refused.count, 1);
    EXPECT_EQ(lines[0].refused.firstLine, 2);
    EXPECT_EQ(lines[0].refused.firstColumn, "单价");
    EXPECT_EQ(lines[1].Text("品名"), "墨");
    EXPECT_EQ(lines[1].refused.count, 0);
    EXPECT_EQ(orders.FirstWaitingRow(), 3);
    orders.TakeWaiting("A", lines);
    EXPECT_TRUE(lines.empty());
    orders.TakeWaiting("B", lines);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(orders.FirstWaitingRow(), 0);

    // Taken out all at once, order by order as their first lines came, each order's lines in file
    // order; an order handed over no longer waits, one that raised on its way goes with it.
    orders.Wait(Line(6, "C", "纸"), "C");
    orders.Wait(Line(3, "B", "笔"), "B");
    orders.Wait(Line(2, "A", "书"), "A");
    orders.Wait(Line(4, "A", "墨"), "A");
    std::vector<std::string> handed;
    EXPECT_THROW(orders.TakeEach([&](const std::string& number, std::vector<ImportRow>& taken) {
        for (const ImportRow& line : taken) handed.push_back(number + std::to_string(line.sourceLine));
        if (number == "B") throw std::runtime_error("not stored");
    }),
                 std::runtime_error);
    EXPECT_EQ(handed, (std::vector<std::string>{"A2", "A4", "B3"}));
    EXPECT_EQ(orders.FirstWaitingRow(), 6);
    handed.clear();
    orders.TakeEach([&](const std::string& number, std::vector<ImportRow>& taken) {
        for (const ImportRow& line : taken) handed.push_back(number + std::to_string(line.sourceLine));
    });
    EXPECT_EQ(handed, std::vector<std::string>{"C6"});
    EXPECT_TRUE(orders.Empty());
}

// Past the bytes a run holds for waiting lines, the run is told to store them as they are; once
// taken out, none waits.
TEST(WholeOrders, WaitingLinesPastTheirBoundAreToBeStoredAsTheyAre) {
    std::vector<std::string> numbers;
    for (int i = 0; i < 100; ++i) numbers.push_back("N" + std::to_string(i % 50));
    WholeOrders orders(1, numbers, 1000);
    int waited = 0;
    while (!orders.Overfull()) {
        ASSERT_LT(waited, 50) << "no bound";
        orders.Wait(Line(waited + 1, "N" + std::to_string(waited), "书"), "N" + std::to_string(waited));
        ++waited;
    }
    EXPECT_GT(waited, 1);
    int taken = 0;
    orders.TakeEach(
        [&](const std::string&, std::vector<ImportRow>& lines) { taken += static_cast<int>(lines.size()); });
    EXPECT_EQ(taken, waited);
    EXPECT_FALSE(orders.Overfull());
    EXPECT_EQ(orders.FirstWaitingRow(), 0);
}

}  // namespace
