/*
 * Finds, from the list of order numbers, which rows have a later row of the same order, and holds
 * lines packed by order number until the caller takes them out. Waiting appends to an order's
 * bytes and taking unpacks them from the front, so lines return in the order they came. A byte
 * total follows both, and the overfull check rests on it.
 */
#include "exchange/domain/WholeOrders.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace qlk::exchange {

WholeOrders::WholeOrders(int firstRow, const std::vector<std::string>& numbers, std::size_t waitingBytes)
    : firstRow_(firstRow), continued_(numbers.size(), false), waitingBytes_(waitingBytes) {
    std::unordered_set<std::string_view> later;
    for (std::size_t i = numbers.size(); i-- > 0;) {
        if (numbers[i].empty()) continue;
        // Walking backwards, an insert fails just when a later row has the number: A, B, A gives
        // true, false, false.
        continued_[i] = !later.insert(numbers[i]).second;
    }
}

bool WholeOrders::Continues(int row) const {
    // Widened before subtracting, so that extreme rows cannot overflow an int.
    const long long at = static_cast<long long>(row) - firstRow_;
    return at >= 0 && at < static_cast<long long>(continued_.size()) && continued_[static_cast<std::size_t>(at)];
}

void WholeOrders::Wait(const ImportRow& line, const std::string& number) {
    Waiting& order = waiting_[number];
    // Empty bytes mark an order just created, so later lines leave its first row alone.
    if (order.packed.empty()) order.firstRow = line.sourceLine;
    const std::size_t before = order.packed.size();
    line.PackInto(order.packed, true);
    bytes_ += order.packed.size() - before;
}

void WholeOrders::TakeWaiting(const std::string& number, std::vector<ImportRow>& lines) {
    lines.clear();
    if (waiting_.empty()) return;
    const auto found = waiting_.find(number);
    if (found == waiting_.end()) return;
    const std::string& packed = found->second.packed;
    for (std::size_t at = 0; at < packed.size();) lines.emplace_back().UnpackFrom(packed, at);
    bytes_ -= packed.size();
    waiting_.erase(found);
}

void WholeOrders::TakeEach(const std::function<void(const std::string& number, std::vector<ImportRow>& lines)>& take) {
    // The orders wait in no order of their own: the first line stored is the file's first. Their
    // numbers are the waiting orders' own until each goes.
    std::vector<std::pair<int, const std::string*>> orders;
    orders.reserve(waiting_.size());
    for (const auto& [number, order] : waiting_) orders.emplace_back(order.firstRow, &number);
    std::sort(orders.begin(), orders.end());
    std::vector<ImportRow> lines;
    for (const auto& [firstRow, key] : orders) {
        const auto found = waiting_.find(*key);
        // Copied because the erase below destroys the key, which `take` still needs.
        const std::string number = found->first;
        lines.clear();
        {
            const std::string packed = std::move(found->second.packed);
            bytes_ -= packed.size();
            waiting_.erase(found);
            for (std::size_t at = 0; at < packed.size();) lines.emplace_back().UnpackFrom(packed, at);
        }
        // `take` must not remove other waiting orders: `orders` still points at their keys.
        take(number, lines);
    }
}

int WholeOrders::FirstWaitingRow() const {
    int first = 0;
    for (const auto& [number, order] : waiting_)
        if (first == 0 || order.firstRow < first) first = order.firstRow;
    return first;
}

}  // namespace qlk::exchange
