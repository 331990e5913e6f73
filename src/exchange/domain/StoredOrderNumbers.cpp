/*
 * Finds which orders of an import file the order table shou already holds, puts the choices to the
 * seller, and keeps the records by which a later run knows the same orders again.
 * WeighNumberedOrders parts numbered orders into held and changed ones, AskStoredAlready turns
 * these into questions and answers, and TakeOutReplacedOrder clears an order for its replacement.
 * KeysOfContents and ContentKeyRecords::Write are the reading and the writing side of
 * import_content, while StoredOrders judges line by line from import_part. Statements are reset
 * before they are bound again, as SQLite refuses to bind one that is still in the middle of its
 * rows.
 */
#include "exchange/domain/StoredOrderNumbers.h"

#include <algorithm>
#include <unordered_set>

#include "core/domain/OrderMarks.h"
#include "exchange/domain/GbkText.h"
#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"

namespace qlk::exchange {

// Gives the stored numbers in the file's order, each once. Numbers in `known` are taken as stored
// without a look-up.
std::vector<std::string> NumbersAlreadyStored(TADOConnection& orders, const std::vector<std::string>& fileNumbers,
                                              const std::unordered_set<std::string>& known) {
    std::vector<std::string> stored;
    std::unordered_set<std::string> looked;
    // One read for all the look-ups: each alone would take the file's lock and look for changes.
    TADOSavepoint reading(orders, "import_numbers");
    qlk::data::CachedStatement find = orders.Prepared("select 1 from shou where 订单号=? limit 1");
    for (const std::string& number : fileNumbers) {
        // insert also marks the number as seen, so its later lines end here; an empty number
        // stands for a row without one and is never looked up.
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
    // Counted in GBK, where a Chinese character takes two bytes: 32 bytes are 32 digits or 16 such
    // characters.
    constexpr int kNumberBytes = 32;
    std::string text;
    for (std::size_t i = 0; i < numbers.size() && i < kNamed; ++i) {
        const std::string shown = GbkPrefix(numbers[i], kNumberBytes);
        // The ellipsis goes inside the quotation marks, and only when the prefix came out shorter
        // than the number, so a number of just the allowed length shows whole.
        text += (i > 0 ? "、“" : "“") + shown + (shown.size() < numbers[i].size() ? "…”" : "”");
    }
    return numbers.size() > kNamed ? text + "等" : text;
}

std::string SkipStoredOrdersQuestion(const std::vector<std::string>& stored) {
    return "文件中有" + std::to_string(stored.size()) + "个订单号已在订单列表中（" + NamedOrderNumbers(stored) +
           "），是否跳过这些订单？";
}

namespace {

// A few in a question, so that it stays a message.
constexpr std::size_t kNamed = 5;

std::string NamedLines(const std::vector<int>& lines) {
    std::string named;
    for (std::size_t i = 0; i < lines.size() && i < kNamed; ++i)
        named += (i > 0 ? "、" : "") + std::to_string(lines[i]);
    return "第" + named + "行" + (lines.size() > kNamed ? "等" : "");
}

// `text` cut short at `bytes` of GBK.
std::string Shortened(const std::string& text, int bytes) {
    const std::string shown = GbkPrefix(text, bytes);
    return shown.size() < text.size() ? shown + "…" : shown;
}

// A quantity as the seller writes it: 3, 1.5.
std::string QuantityText(double quantity) {
    if (quantity == static_cast<double>(static_cast<long long>(quantity)))
        return std::to_string(static_cast<long long>(quantity));
    // std::to_string writes six decimals, so 1.5 comes as "1.500000" and loses its zeros. Whole
    // numbers have returned above and do not get here.
    std::string text = std::to_string(quantity);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

// Both sides of OrderChange read their quantities through this, so the same text always weighs the
// same. An empty cell counts as one piece, and std::stod reads the number in front and ignores
// what follows it.
double QuantityValue(const std::string& written) {
    std::string quantity;
    AddContentCell(quantity, written);
    if (quantity.empty()) return 1;
    try {
        return std::stod(quantity);
    } catch (const std::exception&) {
        // A quantity that reads as no number counts as one piece, as the import stores it.
        return 1;
    }
}

// An order's goods, each once in the order first met, with its quantity summed over its lines.
using GoodsQuantities = std::vector<std::pair<std::string, double>>;
// Lines of A 1, B 2 and A 3 become A 4 and B 2. The list is searched from the front rather than
// hashed, which keeps the order in which the changes are then named.
void AddGoods(GoodsQuantities& goods, const std::string& name, double quantity) {
    const auto found = std::find_if(goods.begin(), goods.end(), [&](const auto& g) { return g.first == name; });
    if (found == goods.end())
        goods.emplace_back(name, quantity);
    else
        found->second += quantity;
}

}  // namespace

std::string SkipStoredLinesQuestion(const std::vector<int>& lines) {
    return "文件中有" + std::to_string(lines.size()) + "个订单已在订单列表中（" + NamedLines(lines) +
           "），是否跳过这些订单？";
}

// With one kind missing the simpler question is used. With both empty it would speak of 0 orders,
// so callers ask only when there is something to skip, as AskStoredAlready does.
std::string SkipStoredQuestion(const std::vector<std::string>& numbers, const std::vector<int>& lines) {
    if (lines.empty()) return SkipStoredOrdersQuestion(numbers);
    if (numbers.empty()) return SkipStoredLinesQuestion(lines);
    return "文件中有" + std::to_string(numbers.size() + lines.size()) + "个订单已在订单列表中（订单号" +
           NamedOrderNumbers(numbers) + "，" + NamedLines(lines) + "），是否跳过这些订单？";
}

std::string ReplaceChangedOrdersQuestion(const std::vector<StoredAlready::Changed>& changed) {
    constexpr int kChangeBytes = 80;
    std::string named;
    bool kept = false;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        // Looks at every changed order, also those past the five named, because the closing
        // sentence about orders that stay unchanged must appear if even one of them cannot be
        // replaced.
        kept = kept || !changed[i].replaceable;
        if (i < kNamed)
            named += (i > 0 ? "；" : "") + NamedOrderNumbers({changed[i].number}) + "：" +
                     Shortened(changed[i].change, kChangeBytes);
    }
    return "文件中有" + std::to_string(changed.size()) + "个订单与订单列表中的不同（" + named +
           (changed.size() > kNamed ? "等" : "") +
           "），是否用文件中的订单替换订单列表中的这些订单？\n\n选“是”替换；选“否”保留订单列表中的订单，"
           "不导入文件中的这些订单。" +
           (kept ? "已打印、已发货或已合并的订单保留不变。" : "");
}

// `count` is the number of all alike orders and `named` only the descriptions shown, so a larger
// count adds "等".
std::string AlikeOrdersQuestion(const std::vector<std::string>& named, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < named.size(); ++i) text += (i > 0 ? "；" : "") + named[i];
    return "文件中有" + std::to_string(count) + "个没有订单号的订单与订单列表中已有的订单相同（" + text +
           (count > named.size() ? "等" : "") +
           "），是否跳过这些订单？\n\n同一个文件另存后再导入，请选“是”；如果是买家再次购买的新订单，请选“否”，"
           "按新订单导入。";
}

// Says in words how the file's order differs from the stored one; an empty text means no
// difference. Goods are compared by their summed quantities and not line by line, so a stored
// order with lines of 1 and 2 of the same goods equals a file line of 3, and the order of lines
// does not matter.
std::string OrderChange(TADOConnection& orders, const std::string& number, const std::vector<LineContent>& file) {
    std::string storedName;
    GoodsQuantities stored, brought;
    qlk::data::CachedStatement rows =
        orders.Prepared("select 姓名,品名,规格,商家编码,数量 from shou where 订单号=? order by id");
    rows->Bind(1, Variant(number));
    while (rows->Step()) {
        // The first line with a name gives the order's recipient; the file's side takes its first
        // name likewise.
        if (storedName.empty()) AddContentCell(storedName, rows->ColumnCell(0).ToString());
        std::string goods;
        // Name, specification and seller's code together make the key of the goods. It must be
        // built just as LineContent builds its `goods`, or every line would look changed.
        for (int c = 1; c <= 3; ++c) AddContentCell(goods, rows->ColumnCell(c).ToString());
        AddGoods(stored, goods, QuantityValue(rows->ColumnCell(4).ToString()));
    }
    rows->Reset();
    // What the file does not give (no goods or no quantity column) is no change.
    std::string name;
    // One filled line is enough for the column to count as given; lines left empty beside it are
    // then compared as they stand.
    const bool goodsGiven = std::any_of(file.begin(), file.end(), [](const auto& l) { return !l.goods.empty(); });
    const bool quantityGiven = std::any_of(file.begin(), file.end(), [](const auto& l) { return !l.quantity.empty(); });
    for (const LineContent& line : file) {
        if (name.empty()) name = line.name;
        AddGoods(brought, line.goods, QuantityValue(line.quantity));
    }
    // Named apart, not bound: a lambda may not take a structured binding in every compiler we build with.
    auto storedOf = [&stored](const std::string& goods) {
        return std::find_if(stored.begin(), stored.end(), [&goods](const auto& g) { return g.first == goods; });
    };
    for (auto& given : brought) {
        // Without quantities each file line counted as 1, which would report a false change, so
        // the stored sum is taken over. Goods that are not stored keep their count of lines.
        const auto was = storedOf(given.first);
        if (!quantityGiven && was != stored.end()) given.second = was->second;
    }
    std::vector<std::string> changes;
    // A file without a recipient's name reports no change of recipient.
    if (!name.empty() && name != storedName) changes.push_back("收件人由“" + storedName + "”改为“" + name + "”");
    // With no goods in the file, both sides are made equal, so that the loops below find nothing
    // and only the recipient can differ.
    if (!goodsGiven) brought = stored;
    for (const auto& [goods, quantity] : brought) {
        const auto was = storedOf(goods);
        if (was == stored.end())
            changes.push_back("新增" + goods + "，数量" + QuantityText(quantity));
        else if (was->second != quantity)
            changes.push_back(goods + "数量由" + QuantityText(was->second) + "改为" + QuantityText(quantity));
    }
    // The loop above met only goods the file has; this one finds those that stand in the list
    // alone.
    for (const auto& held : stored) {
        const std::string& goods = held.first;
        if (std::none_of(brought.begin(), brought.end(), [&goods](const auto& g) { return g.first == goods; }))
            changes.push_back("没有" + goods + "（订单列表中数量" + QuantityText(held.second) + "）");
    }
    std::string text;
    for (const std::string& change : changes) text += (text.empty() ? "" : "，") + change;
    return text;
}

// Sorts each number of `stored` into into.numbers, when there is nothing to ask about, or into
// into.changed with the difference in words. Both lists are added to, not cleared.
void WeighNumberedOrders(TADOConnection& orders, const std::vector<std::string>& stored,
                         const std::unordered_map<std::string, NumberedOrder>& file, StoredAlready& into) {
    // Several runs may have left records of one order; the highest id is the latest and tells how
    // it stands now.
    qlk::data::CachedStatement inPart =
        orders.Prepared("select whole from import_part where 订单号=? order by id desc limit 1");
    qlk::data::CachedStatement brought =
        orders.Prepared("select 1 from import_content where content=? and 订单号=? limit 1");
    // Only an order of its own that waits for its label may be replaced: the rest of it would
    // stay behind, or its label and marks would go.
    qlk::data::CachedStatement replaceable = orders.Prepared(
        "select count(*)>0 and count(*)=sum(case when tid=订单号 and coalesce(快递单号,'')='' and " +
        qlk::core::OrderWaitsForLabel() +
        " then 1 else 0 end) and not exists (select 1 from shou o where o.tid=? and o.订单号<>?) from shou where "
        "订单号=?");
    for (const std::string& number : stored) {
        const auto lines = file.find(number);
        // The file's lines of this number were not gathered, so there is nothing to compare and it
        // counts as held.
        if (lines == file.end()) {
            into.numbers.push_back(number);
            continue;
        }
        inPart->Reset();
        inPart->Bind(1, Variant(number));
        // whole = 0 marks an order of which only some lines were imported. Its missing lines are
        // no change by the seller; StoredOrders::Holds later tells them apart.
        const bool part = inPart->Step() && inPart->ColumnCell(0).integer == 0;
        inPart->Reset();
        brought->Reset();
        // SQLite's integers are signed, so a key with its top bit set becomes negative. Write and
        // KeysOfContents cast the same way, and a key matches only as long as all of them do.
        brought->Bind(1, Variant(static_cast<long long>(OrderVersionKey(number, lines->second.version))));
        brought->Bind(2, Variant(number));
        // A record of this very version means an import already took the order just as the file
        // has it. A difference then arose in the list afterwards, and the file has no newer state
        // to offer.
        const bool asBrought = brought->Step();
        brought->Reset();
        // The order's rows are read only when neither record has settled the matter.
        std::string change = part || asBrought ? std::string() : OrderChange(orders, number, lines->second.lines);
        if (change.empty()) {
            into.numbers.push_back(number);
            continue;
        }
        replaceable->Reset();
        for (int i = 1; i <= 3; ++i) replaceable->Bind(i, Variant(number));
        // An order that may not be replaced is still listed as changed, so that the question can
        // say it stays; AskStoredAlready leaves it out of the answers.
        const bool mayReplace = replaceable->Step() && replaceable->ColumnCell(0).integer != 0;
        replaceable->Reset();
        into.changed.push_back({number, std::move(change), mayReplace});
    }
}

// Puts up to three questions and gathers the answers; nullopt as soon as one of them is cancelled,
// so no half set of answers gets out.
std::optional<StoredAlreadyAnswers> AskStoredAlready(TADOConnection& orders, const StoredAlready& stored,
                                                     const AskSeller& ask) {
    // Without a seller to ask, every question counts as answered yes: stored orders are skipped,
    // replaceable ones replaced and alike ones taken as stored.
    auto asked = [&](const std::string& question, bool noByDefault) {
        return ask ? ask(question, noByDefault, true) : std::optional<bool>(true);
    };
    // An answer has three states: yes, no, and an empty optional for cancel. The tests with !
    // below catch only the empty one; a no passes them like a yes.
    StoredAlreadyAnswers answers;
    // The orders held are skipped whatever the answer: the file brings nothing new of them.
    if ((!stored.numbers.empty() || !stored.lines.empty()) &&
        !asked(SkipStoredQuestion(stored.numbers, stored.lines), false))
        return std::nullopt;
    if (!stored.changed.empty()) {
        // No is the default here, since a yes deletes the stored rows, whereas in the other two
        // questions yes merely skips.
        const std::optional<bool> replace = asked(ReplaceChangedOrdersQuestion(stored.changed), true);
        if (!replace) return std::nullopt;
        for (const StoredAlready::Changed& order : stored.changed)
            if (*replace && order.replaceable) answers.replace.insert(order.number);
    }
    if (!stored.alike.empty()) {
        constexpr int kNameBytes = 16, kGoodsBytes = 40;
        std::vector<std::string> named;
        std::unordered_set<std::string> keys;
        // Counts orders and not lines: several lines with one key count once, and counting goes on
        // after five have been described.
        std::size_t count = 0;
        qlk::data::CachedStatement order =
            // A line merged under another keeps its recipient on the order's head only.
            orders.Prepared(
                "select coalesce((select h.姓名 from shou h where h.tid=s.tid and h.姓名<>'已合并' "
                "order by h.id limit 1),s.姓名),s.品名,s.规格,s.数量 from shou s where s.订单号=? "
                "order by s.id limit 1");
        for (const StoredAlready::Alike& line : stored.alike) {
            if (!keys.insert(line.key).second) continue;
            ++count;
            if (named.size() >= kNamed) continue;
            order->Reset();
            order->Bind(1, Variant(line.key));
            std::string text = "第" + std::to_string(line.line) + "行";
            // If the key has no row in the list any more, the order is named by its line alone.
            if (order->Step()) {
                std::string goods = order->ColumnCell(1).ToString();
                if (const std::string spec = order->ColumnCell(2).ToString(); !spec.empty()) goods += " " + spec;
                text += " " + Shortened(order->ColumnCell(0).ToString(), kNameBytes) + " " +
                        Shortened(goods, kGoodsBytes) + "×" +
                        QuantityText(QuantityValue(order->ColumnCell(3).ToString()));
            }
            order->Reset();
            named.push_back(std::move(text));
        }
        const std::optional<bool> copies = asked(AlikeOrdersQuestion(named, count), false);
        if (!copies) return std::nullopt;
        answers.alikeStored = *copies;
    }
    return answers;
}

// Both deletes belong together and no transaction is opened here, so the caller must hold one. If
// the import_content rows stayed, the old version would still be found once the replacement stands
// under the same number, and WeighNumberedOrders would take a file with that old version as
// already held.
void TakeOutReplacedOrder(TADOConnection& orders, const std::string& number) {
    orders.Execute("delete from shou where 订单号=?", {Variant(number)});
    orders.Execute("delete from import_content where 订单号=?", {Variant(number)});
}

// Gives, by place in `contents`, the order number under which the same content is stored. A place
// without an entry has no stored match. The second value tells whether the record came from the
// file known by `identity`.
std::unordered_map<std::size_t, KnownContent> KeysOfContents(TADOConnection& orders,
                                                             const std::vector<std::uint64_t>& contents,
                                                             const std::string& identity) {
    std::unordered_map<std::size_t, KnownContent> keys;
    // One read for all the look-ups: each alone would take the file's lock and look for changes.
    TADOSavepoint reading(orders, "import_contents");
    // With nothing recorded yet, one look spares a search for every line of the file.
    qlk::data::CachedStatement any = orders.Prepared("select 1 from import_content limit 1");
    if (!any->Step()) return keys;
    // A record outlives its order when that is deleted from the list; the exists test keeps such
    // content from counting as stored.
    qlk::data::CachedStatement find = orders.Prepared(
        "select 订单号, file=? from import_content c where content=? and exists (select 1 from shou "
        "where 订单号=c.订单号)");
    // Looked up in the table's order, each of its pages met once.
    std::vector<std::pair<long long, std::size_t>> lines;
    // 0 stands for a row with an order number of its own, which is not looked up by content. The
    // place is kept beside the key because the sort loses the file's order.
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (contents[i] != 0) lines.emplace_back(static_cast<long long>(contents[i]), i);
    std::sort(lines.begin(), lines.end());
    for (const auto& [content, place] : lines) {
        // Alike lines have the same key and are looked up one by one, so each place gets its own
        // entry.
        find->Reset();
        find->Bind(1, Variant(identity));
        find->Bind(2, Variant(content));
        if (find->Step())
            keys.emplace(place, KnownContent{find->ColumnCell(0).ToString(),
                                             !identity.empty() && find->ColumnCell(1).integer != 0});
    }
    reading.Release();
    return keys;
}

// Reads the keys by file line from the older table import_line, which a database need not have.
// SQLite cannot prepare a statement on a missing table, so sqlite_master is asked first.
std::unordered_map<int, std::string> KeysOfEarlierLayout(TADOConnection& orders, const std::string& identity) {
    std::unordered_map<int, std::string> keys;
    qlk::data::CachedStatement any =
        orders.Prepared("select 1 from sqlite_master where type='table' and name='import_line'");
    const bool kept = any->Step();
    any->Reset();
    // Lines were recorded per file, so without an identity none can be matched.
    if (!kept || identity.empty()) return keys;
    qlk::data::CachedStatement records = orders.Prepared(
        "select line,订单号 from import_line l where file=? and exists (select 1 from shou where 订单号=l.订单号)");
    // Should a line be recorded twice, the record read last stands, as the assignment overwrites
    // the earlier one.
    records->Bind(1, Variant(identity));
    while (records->Step()) keys[static_cast<int>(records->ColumnCell(0).integer)] = records->ColumnCell(1).ToString();
    records->Reset();
    return keys;
}

// Writes the collected keys and forgets them. No transaction is opened here; without one from the
// caller, each statement would be committed on its own.
void ContentKeyRecords::Write(TADOConnection& orders, const std::string& file) {
    if (records_.empty()) return;
    // In key order the table's pages are each met once.
    std::sort(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
        // Compared as signed numbers, as SQLite orders them; as unsigned ones, keys with the top
        // bit set would sort last instead of first.
        return static_cast<long long>(a.first) < static_cast<long long>(b.first);
    });
    // 64 rows of three values make 192 parameters, well under 999, the lowest default limit SQLite
    // has had.
    constexpr std::size_t kToAStatement = 64;
    // Built once: the text holds the first group of three and the loop adds the other 63.
    static const std::string many = [] {
        std::string sql = "insert or replace into import_content (content,订单号,file) values (?,?,?)";
        for (std::size_t i = 1; i < kToAStatement; ++i) sql += ",(?,?,?)";
        return sql;
    }();
    std::size_t at = 0;
    // Only full groups go through here. With 150 records, two statements take 0 to 127 and the
    // loop below writes the remaining 22 one by one.
    for (; at + kToAStatement <= records_.size(); at += kToAStatement) {
        qlk::data::CachedStatement keep = orders.Prepared(many);
        for (std::size_t i = 0; i < kToAStatement; ++i) {
            // Parameters count from 1, three to a row: the row with i = 1 fills 4, 5 and 6.
            keep->Bind(static_cast<int>(3 * i + 1), Variant(static_cast<long long>(records_[at + i].first)));
            keep->Bind(static_cast<int>(3 * i + 2), Variant(records_[at + i].second));
            keep->Bind(static_cast<int>(3 * i + 3), Variant(file));
        }
        keep->Step();
    }
    for (; at < records_.size(); ++at) {
        qlk::data::CachedStatement keep =
            orders.Prepared("insert or replace into import_content (content,订单号,file) values (?,?,?)");
        keep->Bind(1, Variant(static_cast<long long>(records_[at].first)));
        keep->Bind(2, Variant(records_[at].second));
        keep->Bind(3, Variant(file));
        keep->Step();
    }
    // A second call then finds nothing and writes nothing twice.
    records_.clear();
}

std::string SkippedOrdersText(int skipped) { return "已跳过" + std::to_string(skipped) + "个已在订单列表中的订单"; }

// Puts together only the parts that happened, with a comma before a part that is not the first.
// Skipped 2, completed 1 and addedLines 3 give "已跳过2个已在订单列表中的订单，已为1个缺少商品行的订单补入3行"; all zeros give
// an empty text.
std::string StoredAlreadyText(int skipped, int completed, int addedLines, int replaced) {
    std::string text = skipped > 0 ? SkippedOrdersText(skipped) : "";
    if (completed > 0)
        text += (text.empty() ? "已为" : "，已为") + std::to_string(completed) + "个缺少商品行的订单补入" +
                std::to_string(addedLines) + "行";
    if (replaced > 0)
        text += (text.empty() ? "已用文件中的订单替换" : "，已用文件中的订单替换") + std::to_string(replaced) +
                "个订单列表中的订单";
    return text;
}

StoredOrders::StoredOrders(TADOConnection& orders, std::unordered_set<std::string> skipped)
    : orders_(orders), skipped_(std::move(skipped)) {
    // The last record of each order tells where it stands, whichever file's run left it.
    qlk::data::CachedStatement records = orders.Prepared("select 订单号,lines,whole from import_part order by id");
    while (records->Step()) {
        std::string number = records->ColumnCell(0).ToString();
        // Replayed from the oldest record on: a later whole one takes the order out again, and a
        // later partial one overwrites its lines. What is left in inPart_ are the orders still
        // lacking lines.
        if (records->ColumnCell(2).integer != 0)
            inPart_.erase(number);
        else
            inPart_[std::move(number)].lines = records->ColumnCell(1).ToString();
    }
}

// Tells whether a file line is already stored and may be left out; false means it is to be
// imported. The call uses up what it finds, so it must be made just once for each line of the
// file.
bool StoredOrders::Holds(const std::string& number, const std::vector<std::string>& line) {
    if (!Skips(number)) return false;
    const auto part = inPart_.find(number);
    // A skipped order without a partial record is held whole, so each of its lines is.
    if (part == inPart_.end()) return true;
    // The digests stand end to end without separators, so the search moves by a whole digest at a
    // time and cannot match across two of them. An empty digest is passed over, as its step of 0
    // would never end.
    std::string& stored = part->second.lines;
    for (const std::string& digest : line)
        for (std::size_t at = 0; !digest.empty() && at + digest.size() <= stored.size(); at += digest.size())
            if (stored.compare(at, digest.size(), digest) == 0) {
                // Taken out once matched, so that of two alike lines in the file only as many are
                // skipped as were stored; with one stored, the second gives false and is imported.
                stored.erase(at, digest.size());
                return true;
            }
    return false;
}

// False for an order whose rows stand under another order's tid when that order is skipped as
// well, so a merged order is counted once, by its head, and not again for each order merged into
// it.
bool StoredOrders::SkipsAnOrderOfItsOwn(const std::string& number) {
    qlk::data::CachedStatement head = orders_.Prepared("select tid from shou where 订单号=? and tid<>订单号 limit 1");
    head->Bind(1, Variant(number));
    const bool underAnother = head->Step() && Skips(head->ColumnCell(0).ToString());
    // The read stops at the first row, so the statement is reset here to let go of it.
    head->Reset();
    return !underAnother;
}

// Uses find rather than [], which would add an empty entry and make Holds take a wholly stored
// order for a partial one.
bool StoredOrders::StoredPartBefore(const std::string& number) const {
    const auto part = inPart_.find(number);
    return part != inPart_.end() && part->second.ofThisRun;
}

}  // namespace qlk::exchange
