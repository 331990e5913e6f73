#pragma once
// A line's refund as the downloads and imports write it into 退款: empty or null for none;
// "已申请", "已同意" or "已退货" while a refund runs; "已退款" or "已成功" once it went through;
// "已拒绝" when the seller refused it. A refused refund leaves the line as if it had none: it is
// on the label, the stock-up list and the delivery note, and it ships.
#include <string_view>

#include "platform/data/SqlFragment.h"

namespace qlk::core {

inline constexpr std::string_view kRefundRefused = "已拒绝";

// Whether the line's refund holds it back: one running or gone through.
inline bool RefundHoldsLine(std::string_view refund) {
    while (!refund.empty() && refund.front() == ' ') refund.remove_prefix(1);
    while (!refund.empty() && refund.back() == ' ') refund.remove_suffix(1);
    return !refund.empty() && refund != kRefundRefused;
}

// The same as conditions on shou's 退款.
inline constexpr const char* kRefundHoldsLine = "(退款 is not null and 退款 not in ('','已拒绝'))";
inline constexpr const char* kNoRefundHold = "(退款 is null or 退款 in ('','已拒绝'))";

// The orders a list takes as not in refund: one of a single line its refund does not hold back,
// every line of a merged order not wholly refunded (refound below 2).
inline SqlFragment OrderNotRefunded() {
    return "((ordercount<2 and " + SqlFragment(kNoRefundHold) + ") or (ordercount>1 and refound<2))";
}
// The orders a list takes as in refund: a single line held back, a merged order with any refund.
inline SqlFragment OrderInRefund() {
    return "((ordercount<2 and " + SqlFragment(kRefundHoldsLine) + ") or (ordercount>1 and refound>0))";
}

}  // namespace qlk::core
