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

std::unordered_map<int, std::string> KeysOfFileLines(TADOConnection& orders, const std::string& identity) {
    std::unordered_map<int, std::string> keys;
    qlk::data::CachedStatement records = orders.Prepared("select line,订单号 from import_line where file=?");
    records->Bind(1, Variant(identity));
    while (records->Step()) keys[static_cast<int>(records->ColumnCell(0).integer)] = records->ColumnCell(1).ToString();
    return keys;
}

void KeepKeyOfFileLine(TADOConnection& orders, const std::string& identity, int line, const std::string& number) {
    orders.Execute("insert or replace into import_line (file,line,订单号) values (?,?,?)",
                   {Variant(identity), Variant(static_cast<long long>(line)), Variant(number)});
}

std::string SkippedOrdersText(int skipped) { return "已跳过" + std::to_string(skipped) + "个已在订单列表中的订单"; }

std::string StoredAlreadyText(int skipped, int completed, int addedLines) {
    std::string text = skipped > 0 ? SkippedOrdersText(skipped) : "";
    if (completed > 0)
        text += (text.empty() ? "已为" : "，已为") + std::to_string(completed) + "个缺少商品行的订单补入" +
                std::to_string(addedLines) + "行";
    return text;
}

StoredOrders::StoredOrders(TADOConnection& orders, const std::string& file, std::unordered_set<std::string> skipped)
    : skipped_(std::move(skipped)) {
    // The last record of each order tells where it stands.
    qlk::data::CachedStatement records =
        orders.Prepared("select 订单号,lines,whole from import_part where file=? order by id");
    records->Bind(1, Variant(file));
    while (records->Step()) {
        std::string number = records->ColumnCell(0).ToString();
        if (records->ColumnCell(2).integer != 0)
            inPart_.erase(number);
        else
            inPart_[std::move(number)].lines = records->ColumnCell(1).ToString();
    }
}

bool StoredOrders::Holds(const std::string& number, const std::string& line) {
    if (!Skips(number)) return false;
    const auto part = inPart_.find(number);
    if (part == inPart_.end()) return true;
    std::string& stored = part->second.lines;
    for (std::size_t at = 0; at + line.size() <= stored.size(); at += line.size())
        if (stored.compare(at, line.size(), line) == 0) {
            stored.erase(at, line.size());
            return true;
        }
    return false;
}

bool StoredOrders::StoredPartBefore(const std::string& number) const {
    const auto part = inPart_.find(number);
    return part != inPart_.end() && part->second.ofThisRun;
}

}  // namespace qlk::exchange
