#include "exchange/domain/StoredOrderNumbers.h"

#include <unordered_set>

#include "exchange/domain/GbkText.h"
#include "exchange/domain/ImportRow.h"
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

std::string StoredAlreadyText(int skipped, int completed, int addedLines) {
    std::string text = skipped > 0 ? SkippedOrdersText(skipped) : "";
    if (completed > 0)
        text += (text.empty() ? "已为" : "，已为") + std::to_string(completed) + "个缺少商品行的订单补入" +
                std::to_string(addedLines) + "行";
    return text;
}

namespace {

// The columns that tell the lines of one order apart, as the import stored them: the specification
// as properties, since a merge writes 规格 anew.
const char* const kLineColumns[] = {"品名", "properties", "商家编码", "数量", "单价"};

// The lines of an order equal to a file's line in those columns, as SQLite compares a value with a
// column, so as it stored the value the import bound.
const std::string& EqualLinesStatement() {
    static const std::string sql = [] {
        std::string text = "select id from shou where 订单号=?";
        for (const char* column : kLineColumns) text += std::string(" and ") + column + " is ?";
        return text + " order by id";
    }();
    return sql;
}

}  // namespace

StoredOrderLines::StoredOrderLines(TADOConnection& orders, std::unordered_set<std::string> numbers)
    : orders_(orders), numbers_(std::move(numbers)) {}

bool StoredOrderLines::Holds(const ImportRow& line) {
    const std::string number = line.Text("订单号");
    if (!Covers(number)) return false;

    qlk::data::CachedStatement find = orders_.Prepared(EqualLinesStatement());
    find->Bind(1, Variant(number));
    int place = 2;
    for (const char* column : kLineColumns) {
        const Variant* value = line.Find(column);
        find->Bind(place++, value ? *value : Variant());
    }
    while (find->Step())
        if (answered_.insert(find->ColumnCell(0).integer).second) return true;
    return false;
}

}  // namespace qlk::exchange
