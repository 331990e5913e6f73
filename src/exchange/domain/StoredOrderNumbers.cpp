#include "exchange/domain/StoredOrderNumbers.h"

#include <algorithm>
#include <unordered_set>

#include "exchange/domain/GbkText.h"
#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"

namespace qlk::exchange {

std::vector<std::string> NumbersAlreadyStored(TADOConnection& orders, const std::vector<std::string>& fileNumbers,
                                              const std::unordered_set<std::string>& known) {
    std::vector<std::string> stored;
    std::unordered_set<std::string> looked;
    // One read for all the look-ups: each alone would take the file's lock and look for changes.
    TADOSavepoint reading(orders, "import_numbers");
    qlk::data::CachedStatement find = orders.Prepared("select 1 from shou where 订单号=? limit 1");
    for (const std::string& number : fileNumbers) {
        if (number.empty() || !looked.insert(number).second) continue;
        if (known.contains(number)) {
            stored.push_back(number);
            continue;
        }
        find->Reset();
        find->Bind(1, Variant(number));
        if (find->Step()) stored.push_back(number);
    }
    reading.Release();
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

std::string SkipStoredLinesQuestion(const std::vector<int>& lines) {
    constexpr std::size_t kNamed = 5;
    std::string named;
    for (std::size_t i = 0; i < lines.size() && i < kNamed; ++i)
        named += (i > 0 ? "、" : "") + std::to_string(lines[i]);
    return "文件中有" + std::to_string(lines.size()) + "个订单已在订单列表中（第" + named + "行" +
           (lines.size() > kNamed ? "等" : "") + "），是否跳过这些订单？";
}

std::unordered_map<std::size_t, std::string> KeysOfContents(TADOConnection& orders,
                                                            const std::vector<std::uint64_t>& contents) {
    std::unordered_map<std::size_t, std::string> keys;
    // One read for all the look-ups: each alone would take the file's lock and look for changes.
    TADOSavepoint reading(orders, "import_contents");
    qlk::data::CachedStatement any = orders.Prepared("select 1 from import_content limit 1");
    if (!any->Step()) return keys;
    qlk::data::CachedStatement find = orders.Prepared(
        "select 订单号 from import_content c where content=? and exists (select 1 from shou where 订单号=c.订单号)");
    // Looked up in the table's order, each of its pages met once.
    std::vector<std::pair<long long, std::size_t>> lines;
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (contents[i] != 0) lines.emplace_back(static_cast<long long>(contents[i]), i);
    std::sort(lines.begin(), lines.end());
    for (const auto& [content, place] : lines) {
        find->Reset();
        find->Bind(1, Variant(content));
        if (find->Step()) keys.emplace(place, find->ColumnCell(0).ToString());
    }
    reading.Release();
    return keys;
}

std::unordered_map<int, std::string> KeysOfEarlierLayout(TADOConnection& orders, const std::string& identity) {
    std::unordered_map<int, std::string> keys;
    qlk::data::CachedStatement any =
        orders.Prepared("select 1 from sqlite_master where type='table' and name='import_line'");
    const bool kept = any->Step();
    any->Reset();
    if (!kept || identity.empty()) return keys;
    qlk::data::CachedStatement records = orders.Prepared(
        "select line,订单号 from import_line l where file=? and exists (select 1 from shou where 订单号=l.订单号)");
    records->Bind(1, Variant(identity));
    while (records->Step()) keys[static_cast<int>(records->ColumnCell(0).integer)] = records->ColumnCell(1).ToString();
    records->Reset();
    return keys;
}

void ContentKeyRecords::Write(TADOConnection& orders) {
    if (records_.empty()) return;
    // In key order the table's pages are each met once.
    std::sort(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
        return static_cast<long long>(a.first) < static_cast<long long>(b.first);
    });
    constexpr std::size_t kToAStatement = 64;
    static const std::string many = [] {
        std::string sql = "insert or replace into import_content (content,订单号) values (?,?)";
        for (std::size_t i = 1; i < kToAStatement; ++i) sql += ",(?,?)";
        return sql;
    }();
    std::size_t at = 0;
    for (; at + kToAStatement <= records_.size(); at += kToAStatement) {
        qlk::data::CachedStatement keep = orders.Prepared(many);
        for (std::size_t i = 0; i < kToAStatement; ++i) {
            keep->Bind(static_cast<int>(2 * i + 1), Variant(static_cast<long long>(records_[at + i].first)));
            keep->Bind(static_cast<int>(2 * i + 2), Variant(records_[at + i].second));
        }
        keep->Step();
    }
    for (; at < records_.size(); ++at) {
        qlk::data::CachedStatement keep =
            orders.Prepared("insert or replace into import_content (content,订单号) values (?,?)");
        keep->Bind(1, Variant(static_cast<long long>(records_[at].first)));
        keep->Bind(2, Variant(records_[at].second));
        keep->Step();
    }
    records_.clear();
}

std::string SkippedOrdersText(int skipped) { return "已跳过" + std::to_string(skipped) + "个已在订单列表中的订单"; }

std::string StoredAlreadyText(int skipped, int completed, int addedLines) {
    std::string text = skipped > 0 ? SkippedOrdersText(skipped) : "";
    if (completed > 0)
        text += (text.empty() ? "已为" : "，已为") + std::to_string(completed) + "个缺少商品行的订单补入" +
                std::to_string(addedLines) + "行";
    return text;
}

StoredOrders::StoredOrders(TADOConnection& orders, std::unordered_set<std::string> skipped)
    : orders_(orders), skipped_(std::move(skipped)) {
    // The last record of each order tells where it stands, whichever file's run left it.
    qlk::data::CachedStatement records = orders.Prepared("select 订单号,lines,whole from import_part order by id");
    while (records->Step()) {
        std::string number = records->ColumnCell(0).ToString();
        if (records->ColumnCell(2).integer != 0)
            inPart_.erase(number);
        else
            inPart_[std::move(number)].lines = records->ColumnCell(1).ToString();
    }
}

bool StoredOrders::Holds(const std::string& number, const std::vector<std::string>& line) {
    if (!Skips(number)) return false;
    const auto part = inPart_.find(number);
    if (part == inPart_.end()) return true;
    std::string& stored = part->second.lines;
    for (const std::string& digest : line)
        for (std::size_t at = 0; !digest.empty() && at + digest.size() <= stored.size(); at += digest.size())
            if (stored.compare(at, digest.size(), digest) == 0) {
                stored.erase(at, digest.size());
                return true;
            }
    return false;
}

bool StoredOrders::SkipsAnOrderOfItsOwn(const std::string& number) {
    qlk::data::CachedStatement head = orders_.Prepared("select tid from shou where 订单号=? and tid<>订单号 limit 1");
    head->Bind(1, Variant(number));
    const bool underAnother = head->Step() && Skips(head->ColumnCell(0).ToString());
    head->Reset();
    return !underAnother;
}

bool StoredOrders::StoredPartBefore(const std::string& number) const {
    const auto part = inPart_.find(number);
    return part != inPart_.end() && part->second.ofThisRun;
}

}  // namespace qlk::exchange
