#pragma once
// A line's refund as the downloads and imports write it into 退款: empty or null for none;
// "已申请", "已同意" or "已退货" while a refund runs; "已退款" or "已成功" once it went through;
// "已拒绝" when the seller refused it. A refused refund leaves the line as if it had none: it is
// on the label, the stock-up list and the delivery note, and it ships.
#include <string_view>

#include "platform/data/SqlFragment.h"

namespace qlk::core {

inline constexpr std::string_view kRefundRefused = "已拒绝";

// The blanks a refund state may stand between, as the files and pages that write it leave them:
// ASCII spaces, tabs and line ends, and the ideographic space. Both forms of the rule below cut
// the same ones.
inline constexpr char kRefundBlankBytes[] = " \t\n\v\f\r";
inline constexpr std::string_view kIdeographicSpace = "\u3000";

// The refund state without the blanks around it.
inline std::string_view RefundState(std::string_view refund) {
    auto blankAtFront = [&refund]() -> std::size_t {
        if (!refund.empty() && std::string_view(kRefundBlankBytes).find(refund.front()) != std::string_view::npos)
            return 1;
        return refund.starts_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
    };
    auto blankAtBack = [&refund]() -> std::size_t {
        if (!refund.empty() && std::string_view(kRefundBlankBytes).find(refund.back()) != std::string_view::npos)
            return 1;
        return refund.ends_with(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
    };
    for (std::size_t n; (n = blankAtFront()) > 0;) refund.remove_prefix(n);
    for (std::size_t n; (n = blankAtBack()) > 0;) refund.remove_suffix(n);
    return refund;
}

// Whether the line's refund holds it back: one running or gone through.
inline bool RefundHoldsLine(std::string_view refund) {
    const std::string_view state = RefundState(refund);
    return !state.empty() && state != kRefundRefused;
}

// The same as conditions on shou's 退款 (char() gives the blanks above by their code points).
inline constexpr const char* kRefundHoldsLine =
    "(退款 is not null and trim(退款,char(32,9,10,11,12,13,12288)) not in ('','已拒绝'))";
inline constexpr const char* kNoRefundHold =
    "(退款 is null or trim(退款,char(32,9,10,11,12,13,12288)) in ('','已拒绝'))";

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
