/*
 * Counts plain waybill numbers on from a base and writes the assigned ones to their orders in one
 * transaction.
 */
#include "waybill/domain/PlainNumbers.h"

#include "platform/data/ADO.h"
#include "platform/text/SysUtils.h"

namespace qlk::waybill {

namespace {

constexpr size_t kCounterWidth = 8;

}  // namespace

std::optional<std::string> NumberAt(const std::string& base, long long step) {
    const size_t split = base.size() > kCounterWidth ? base.size() - kCounterWidth : 0;
    const std::string counter = base.substr(split);
    if (!AllDigits(counter)) return std::nullopt;
    const long long value = std::stoll(counter) + step;
    if (value < 0) return std::nullopt;
    std::string digits = std::to_string(value);
    // to_string drops leading zeros, so they are put back up to the old width: "AB00000099" with
    // step 1 gives 100 and then "AB00000100", while "AB99999999" grows to "AB100000000".
    if (digits.size() < counter.size()) digits.insert(0, counter.size() - digits.size(), '0');
    return base.substr(0, split) + digits;
}

void WritePlainNumbers(TADOConnection& orders, const std::vector<PlainNumber>& numbers, const Variant& courier,
                       const Variant& courierCode) {
    TADOTransaction transaction(&orders);
    for (const PlainNumber& order : numbers)
        orders.Execute("update shou set 快递单号=?, 快递=?, cpcode=? where id=?",
                       {Variant(order.number), courier, courierCode, order.id});
    // Reached only after each update has run; an exception from one of them skips it.
    transaction.Commit();
}

}  // namespace qlk::waybill
