#pragma once
// The amount a manual order collects: its goods after the discount, plus the freight.
#include <optional>
#include <string>
#include <vector>

namespace qlk::entry {

struct LineAmount {
    double price = 0;
    double quantity = 0;
};

// discount % of the goods' value, plus the freight; nothing when either text is no number.
std::optional<double> OrderTotal(const std::vector<LineAmount>& lines, const std::string& discount,
                                 const std::string& freight);

// The total as the form shows it: the shortest text of up to 15 significant digits ("12.5", "30").
std::string TotalText(double total);

}  // namespace qlk::entry
