/*
 * Computes an order's total, the discount being the percentage still to be paid: 2 pieces at 50
 * with discount 90 and freight 10 give 90 * 100 * 0.01 + 10 = 100.
 */
#include "entry/domain/OrderTotal.h"

#include "platform/text/SysUtils.h"

namespace qlk::entry {

std::optional<double> OrderTotal(const std::vector<LineAmount>& lines, const std::string& discount,
                                 const std::string& freight) {
    double percent = 0, carriage = 0;
    if (!TryStrToFloat(discount, percent) || !TryStrToFloat(freight, carriage)) return std::nullopt;
    double goods = 0;
    for (const LineAmount& line : lines) goods += line.price * line.quantity;
    return percent * goods * 0.01 + carriage;
}

std::string TotalText(double total) { return FloatToStr(total); }

}  // namespace qlk::entry
