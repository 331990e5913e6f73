#include "exchange/domain/StoredOrderNumbers.h"

#include <unordered_set>

#include "exchange/domain/GbkText.h"
#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"

namespace qlk::exchange {

std::vector<std::string> NumbersAlreadyStored(TADOConnection& orders, const std::vector<std::string>& fileNumbers) {
    std::vector<std::string> stored;
    std::unordered_set<std::string> looked;
    qlk::data::CachedStatement find = orders.Prepared("select 1 from shou where 订单号=? limit 1");
    for (const std::string& number : fileNumbers) {
        if (number.empty() || !looked.insert(number).second) continue;
        find->Reset();
        find->Bind(1, Variant(number));
        if (find->Step()) stored.push_back(number);
    }
    return stored;
}

std::string NamedOrderNumbers(const std::vector<std::string>& numbers) {
    // A few numbers, each cut short, so the message stays a message.
    constexpr std::size_t kNamed = 5;
    constexpr int kNumberBytes = 32;
    std::string text;
    for (std::size_t i = 0; i < numbers.size() && i < kNamed; ++i) {
        const std::string shown = GbkPrefix(numbers[i], kNumberBytes);
        text += (i > 0 ? "、“" : "“") + shown + (shown.size() < numbers[i].size() ? "…”" : "”");
    }
    return numbers.size() > kNamed ? text + "等" : text;
}

std::string SkipStoredOrdersQuestion(const std::vector<std::string>& stored) {
    return "文件中有" + std::to_string(stored.size()) + "个订单号已在订单列表中（" + NamedOrderNumbers(stored) +
           "），是否跳过这些订单？";
}

std::string SkippedOrdersText(int skipped) { return "已跳过" + std::to_string(skipped) + "个已在订单列表中的订单"; }

}  // namespace qlk::exchange
