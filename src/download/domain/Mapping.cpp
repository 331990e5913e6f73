/*
 * Reads trades out of a parsed reply and pairs their goods lines with the rows already stored. The
 * json readers raise EUnreadableTrade on a member of the wrong kind; SkippedTrades::Guard catches
 * it, so one bad trade is counted and logged while the run goes on. MappedRows does its matching
 * in the constructor, hands out one row per line through NextLine while the mapping fills them,
 * and gives them all to the order rule in Take, which therefore comes last. The remaining
 * functions settle status and split values.
 */
#include "download/domain/Mapping.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "platform/os/Log.h"

namespace qlk::download {

namespace {

constexpr std::size_t kNamedSkippedTrades = 10;

}  // namespace

namespace json {

std::string Text(const Json::Value& value, const std::string& name) {
    if (value.isString()) return value.asString();
    // Whole numbers are tried before doubles so that a long order number keeps every digit;
    // negative ones fall through to the next test.
    if (value.isUInt64()) return std::to_string(value.asUInt64());
    if (value.isInt64()) return std::to_string(value.asInt64());
    if (value.isDouble()) return FloatToStr(value.asDouble());
    throw EUnreadableTrade("member " + name + " holds no text");
}

double Number(const Json::Value& value, const std::string& name) {
    if (value.isNumeric()) return value.asDouble();
    if (value.isString()) {
        const std::string text = Trim(value.asString());
        double number = 0;
        // Blank text counts as 0, whereas other text that is no number raises.
        if (text.empty()) return 0;
        if (TryStrToFloat(text, number)) return number;
    }
    throw EUnreadableTrade("member " + name + " holds no number");
}

std::int64_t Integer(const Json::Value& value, const std::string& name) {
    // An unsigned value too large for 64 signed bits fails this test and raises below. Blank text
    // raises too, unlike in Number.
    if (value.isInt64()) return value.asInt64();
    if (value.isString()) {
        std::int64_t number = 0;
        if (TryStrToInt64(Trim(value.asString()), number)) return number;
    }
    throw EUnreadableTrade("member " + name + " holds no whole number");
}

bool Boolean(const Json::Value& value, const std::string& name) {
    if (value.isBool()) return value.asBool();
    throw EUnreadableTrade("member " + name + " is no true or false");
}

std::string GoodsId(const Json::Value& value, const std::string& name) {
    if (value.isString() || value.isIntegral()) return Text(value, name);
    return FloatToStr(Number(value, name));
}

}  // namespace json

// Nothing that `read` did before it threw is undone here.
bool SkippedTrades::Guard(const std::string& what, const std::function<std::optional<std::string>()>& number,
                          const std::function<void()>& read) {
    auto skip = [&](const std::exception& e) {
        qlk::os::LogSwallowed(what, e);
        ++count_;
        std::optional<std::string> known;
        try {
            // Reading the number can fail on the same broken trade; it is then counted without a
            // number.
            known = number();
        } catch (const EUnreadableTrade&) {
        } catch (const Json::Exception&) {
        }
        // A message names a few; the log has them all.
        if (known && !known->empty()) {
            qlk::os::Log(what + ": " + *known);
            // numbered_ keeps counting past the limit so that Message can tell the list was cut
            // short.
            if (++numbered_ <= kNamedSkippedTrades) numbers_.push_back(*known);
        }
    };
    try {
        read();
        return true;
    } catch (const EUnreadableTrade& e) {
        skip(e);
    } catch (const Json::Exception& e) {
        skip(e);
    }
    return false;
}

std::string SkippedTrades::Message() const {
    if (count_ == 0) return {};
    std::string text = "有" + std::to_string(count_) + "个订单的数据无法读取，未能下载";
    if (!numbers_.empty()) {
        text += "（订单号：";
        for (std::size_t i = 0; i < numbers_.size(); ++i) text += (i > 0 ? "、" : "") + numbers_[i];
        // With 12 numbered trades, ten are named and 等 marks the other two. Trades without a
        // number show only in the count.
        text += numbered_ > numbers_.size() ? "等）" : "）";
    }
    return text + "，其余订单已下载。";
}

std::string JoinedMessage(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "\n" + second;
}

void ForEachOrderList(const Json::Value& root, const std::function<void(const Json::Value& list)>& visit) {
    if (root.isArray()) {
        // An array is handed over whole and not searched further, so arrays inside a trade are not
        // taken for lists.
        visit(root);
    } else if (root.isObject()) {
        for (const std::string& name : root.getMemberNames()) ForEachOrderList(root[name], visit);
    }
}

void ForEachMember(const Json::Value& object,
                   const std::function<void(const std::string& name, const Json::Value& value)>& visit) {
    for (const std::string& name : object.getMemberNames()) {
        const Json::Value& value = object[name];
        if (!value.isNull()) visit(name, value);
    }
}

// A member present with a null value is found here, though ForEachMember passes it over; nullptr
// means the key is absent.
const Json::Value* FindKey(const Json::Value& object, const std::string& key) {
    return object.find(key.data(), key.data() + key.size());
}

namespace {

// Hands the stored row that `wanted` picks, once; nothing when none does.
std::optional<OrderRow> TakeStored(std::vector<std::optional<OrderRow>>& stored,
                                   const std::function<bool(const OrderRow&)>& wanted) {
    // The exchange empties the slot, so no second line can claim the row; a plain move would leave
    // it looking filled.
    for (std::optional<OrderRow>& row : stored)
        if (row && wanted(*row)) return std::exchange(row, std::nullopt);
    return std::nullopt;
}

}  // namespace

MappedRows::MappedRows(std::vector<OrderRow> stored, const std::vector<LineIdentity>& lines,
                       qlk::contents::LineForm form,
                       std::function<std::string(const std::vector<OrderRow>&)> orderContents,
                       std::function<std::vector<OrderRow>(const std::string&)> rowsOfOrder)
    : form_(form), orderContents_(std::move(orderContents)), rowsOfOrder_(std::move(rowsOfOrder)) {
    std::vector<std::optional<OrderRow>> left(std::make_move_iterator(stored.begin()),
                                              std::make_move_iterator(stored.end()));
    std::vector<std::optional<OrderRow>> found(lines.size());
    std::set<std::string> ids;
    for (const LineIdentity& line : lines)
        if (!line.id.empty()) ids.insert(line.id);
    // A row stored before its line's id was kept holds none of the lines' ids (an importer's, or
    // none at all).
    auto unknown = [&ids](const OrderRow& row) { return !ids.contains(row.Text("oid")); };
    // A line's own id first; other rows by their goods, the specification telling apart goods
    // bought in two variants; what carries no goods id by its place.
    const std::function<bool(const OrderRow&, const LineIdentity&)> tiers[] = {
        [](const OrderRow& row, const LineIdentity& line) { return !line.id.empty() && row.Text("oid") == line.id; },
        [&unknown](const OrderRow& row, const LineIdentity& line) {
            return unknown(row) && !line.goodsId.empty() && row.Text("num_iid") == line.goodsId &&
                   row.Text("properties") == line.spec;
        },
        [&unknown](const OrderRow& row, const LineIdentity& line) {
            return unknown(row) && !line.goodsId.empty() && row.Text("num_iid") == line.goodsId;
        },
        [&unknown](const OrderRow& row, const LineIdentity&) { return unknown(row) && row.Text("num_iid").empty(); },
    };
    // Every line tries one tier before any line tries the next. Take a red and a blue line of the
    // same goods and one old blue row without an id: the second tier gives it to the blue line,
    // where going line by line would let red take it by goods id alone.
    for (const auto& tier : tiers)
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (!found[k]) found[k] = TakeStored(left, [&](const OrderRow& row) { return tier(row, lines[k]); });
    // A line without a match gets a fresh row. Stored rows that no line claimed stay in `left` and
    // are not passed on.
    for (std::optional<OrderRow>& row : found) lines_.push_back(row ? std::move(*row) : OrderRow());
    // An order without goods lines writes its order columns on its first stored row.
    if (lines_.empty()) {
        std::optional<OrderRow> first = TakeStored(left, [](const OrderRow&) { return true; });
        lines_.push_back(first ? std::move(*first) : OrderRow());
    }
    // The first line is opened here, so Head and Current work at once and a mapping calls NextLine
    // only from its second line on.
    NextLine();
}

OrderRow& MappedRows::NextLine() {
    // Growing rows_ can move its elements, so a reference from Head, Current or an earlier
    // NextLine must be fetched again after this call. Past the last line, a new row is added.
    rows_.push_back(next_ < lines_.size() ? std::move(lines_[next_++]) : OrderRow());
    return rows_.back();
}

std::vector<OrderRow> MappedRows::Take(const std::string& orderNo, qlk::contents::Road road, bool othersReleased) {
    // rows_ is moved out, so Head and Current have nothing to return afterwards. Lines never
    // opened by NextLine are left out.
    return qlk::contents::SettleOrder(std::move(rows_),
                                      {road, form_, orderNo, othersReleased, orderContents_, rowsOfOrder_});
}

std::string LineStatus(const StatusChoice& status) {
    // The list clauses of 退款中 and 货到付款 filter on statu 等待发货, so rows stored under the box's own
    // text would be missing from their list.
    return status.index == 0 || status.text == "退款中" || status.text == "货到付款" ? std::string("等待发货")
                                                                                     : status.text;
}

void MarkDoneOutsideWaitingList(OrderRow& head, const std::string& created, const StatusChoice& status) {
    // A head whose outb is no longer 0 keeps its printime and state.
    if (status.index != 0 && status.text != "货到付款" && head.Number("outb") == 0) {
        head.Set("printime", created);
        head.Set("outb", 2);
    }
}

// A refund outranks merging: refunds 1 with autoMerge gives 2, refunds 0 with autoMerge gives 1,
// and without autoMerge it is 2 either way.
int LineSplit(double refunds, bool autoMerge) { return refunds > 0 ? 2 : autoMerge ? 1 : 2; }

}  // namespace qlk::download
