// The manual order's total from its goods lines, discount and freight.
#include <gtest/gtest.h>

#include "entry/domain/OrderTotal.h"

namespace {

using qlk::entry::LineAmount;

// The discount is a percentage of the goods alone: (10 + 40) × 0.9 + 5 = 50. Without any lines the
// freight is the total. An unreadable discount or an empty freight gives no value, not 0.
TEST(OrderTotal, DiscountedGoodsPlusFreightOrNothingForTextThatIsNoNumber) {
    const struct {
        std::vector<LineAmount> lines;
        const char *discount, *freight;
        std::optional<double> total;
    } cases[] = {
        {{{10, 2}}, "100", "0", 20},
        {{{10, 1}, {20, 2}}, "90", "5", 50},
        {{}, "100", "8", 8},
        {{{0.1, 1}, {0.2, 1}}, "100", "0", 0.1 + 0.2},
        {{{10, 1}}, "abc", "0", std::nullopt},
        {{{10, 1}}, "100", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.discount) + "/" + c.freight);
        EXPECT_EQ(qlk::entry::OrderTotal(c.lines, c.discount, c.freight), c.total);
    }
}

// The sum 0.1 + 0.2 is slightly more than 0.3 as a double, and that remainder must not be shown.
TEST(OrderTotal, ShownInItsShortestText) {
    EXPECT_EQ(qlk::entry::TotalText(12.5), "12.5");
    EXPECT_EQ(qlk::entry::TotalText(30), "30");
    EXPECT_EQ(qlk::entry::TotalText(0.1 + 0.2), "0.3");
    EXPECT_EQ(qlk::entry::TotalText(1234567.891), "1234567.891");
}

}  // namespace
