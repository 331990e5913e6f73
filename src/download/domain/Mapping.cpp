#include "download/domain/Mapping.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "core/domain/Refund.h"
#include "platform/os/Log.h"

namespace qlk::download {

namespace {

constexpr std::size_t kNamedSkippedTrades = 10;

}  // namespace

namespace json {

std::string Text(const Json::Value& value, const std::string& name) {
    if (value.isString()) return value.asString();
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
        if (text.empty()) return 0;
        if (TryStrToFloat(text, number)) return number;
    }
    throw EUnreadableTrade("member " + name + " holds no number");
}

std::int64_t Integer(const Json::Value& value, const std::string& name) {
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

bool SkippedTrades::Guard(const std::string& what, const std::function<std::optional<std::string>()>& number,
                          const std::function<void()>& read) {
    auto skip = [&](const std::exception& e) {
        qlk::os::LogSwallowed(what, e);
        ++count_;
        std::optional<std::string> known;
        try {
            known = number();
        } catch (const EUnreadableTrade&) {
        } catch (const Json::Exception&) {
        }
        // A message names a few; the log has them all.
        if (known && !known->empty()) {
            qlk::os::Log(what + ": " + *known);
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

const Json::Value* FindKey(const Json::Value& object, const std::string& key) {
    return object.find(key.data(), key.data() + key.size());
}

namespace {

// Hands the stored row that `wanted` picks, once; nothing when none does.
std::optional<OrderRow> TakeStored(std::vector<std::optional<OrderRow>>& stored,
                                   const std::function<bool(const OrderRow&)>& wanted) {
    for (std::optional<OrderRow>& row : stored)
        if (row && wanted(*row)) return std::exchange(row, std::nullopt);
    return std::nullopt;
}

}  // namespace

MappedRows::MappedRows(std::vector<OrderRow> stored, const std::vector<LineIdentity>& lines,
                       std::function<std::string(const std::vector<OrderRow>&)> orderContents)
    : orderContents_(std::move(orderContents)) {
    for (const OrderRow& row : stored) split_ = split_ || row.Number("split_off") != 0;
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
    for (const auto& tier : tiers)
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (!found[k]) found[k] = TakeStored(left, [&](const OrderRow& row) { return tier(row, lines[k]); });
    for (std::optional<OrderRow>& row : found) lines_.push_back(row ? std::move(*row) : OrderRow());
    // An order without goods lines writes its order columns on its first stored row.
    if (lines_.empty()) {
        std::optional<OrderRow> first = TakeStored(left, [](const OrderRow&) { return true; });
        lines_.push_back(first ? std::move(*first) : OrderRow());
    }
    NextLine();
}

OrderRow& MappedRows::NextLine() {
    rows_.push_back(next_ < lines_.size() ? std::move(lines_[next_++]) : OrderRow());
    return rows_.back();
}

std::vector<OrderRow> MappedRows::Take(const std::string& orderNo) {
    if (split_)
        KeepSplitParts();
    else if (rows_.size() >= 2)
        ShapeAsOneOrder(orderNo);
    // The seller's recipient stays where it was changed in the order form.
    static const char* const kRecipient[] = {"姓名", "name", "手机", "固话", "电话",     "省",
                                             "城市", "区",   "town", "地址", "详细地址", "oaid"};
    for (OrderRow& row : rows_)
        if (row.Number("收件人已改") != 0)
            for (const char* column : kRecipient) row.Unset(column);
    return std::move(rows_);
}

void MappedRows::ShapeAsOneOrder(const std::string& orderNo) {
    const long long count = static_cast<long long>(rows_.size());
    long long quantity = 0;
    bool refunded = false;
    for (const OrderRow& row : rows_) {
        if (!qlk::core::RefundHoldsLine(Trim(row.Text("退款"))))
            quantity += static_cast<long long>(row.Number("数量"));
        else
            refunded = true;
    }
    const int refound = !refunded ? 0 : quantity == 0 ? 2 : 1;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        OrderRow& row = rows_[k];
        row.Set("tid", orderNo);
        row.Set("orderno", static_cast<long long>(k) + 1);
        row.Set("ordercount", count);
        row.Set("refound", refound);
        if (k == 0) {
            row.Set("gid", 0);
            row.Set("总数量", quantity);
            continue;
        }
        row.Set("gid", 3);
        row.Set("姓名", "已合并");
        for (const char* column : {"昵称", "地址", "电话", "买家留言", "卖家备注"}) row.Set(column, "");
        for (const char* column : {"付款总额", "总数量", "运费", "运费险", "其它", "代收金额"}) row.Set(column, 0);
    }
    std::vector<OrderRow*> order;
    for (OrderRow& row : rows_) order.push_back(&row);
    ComposeContents(order);
}

void MappedRows::ComposeContents(const std::vector<OrderRow*>& order) {
    if (order.size() < 2) return;
    if (!orderContents_) {
        for (OrderRow* row : order) row->Set("内件信息", "-");
        return;
    }
    std::vector<OrderRow> rows;
    for (const OrderRow* row : order) rows.push_back(*row);
    const std::string text = orderContents_(rows);
    for (OrderRow* row : order) row->Set("内件信息", row == order.front() ? text : std::string());
}

void MappedRows::KeepSplitParts() {
    // What the split gave each part stays: its order, its place in it, and the quantities and
    // amounts it shared out.
    static const char* const kShared[] = {"tid",  "orderno", "ordercount", "gid",      "odlb",
                                          "数量", "总数量",  "付款总额",   "代收金额", "运费"};
    std::map<std::string, std::vector<OrderRow*>> parts;
    for (OrderRow& row : rows_) {
        if (row.IsNew()) continue;
        for (const char* column : kShared) row.Unset(column);
        parts[row.Text("tid")].push_back(&row);
    }
    for (auto& [tid, part] : parts) {
        // A part of one line keeps the contents the split gave it, its quantity with them.
        if (part.size() == 1) {
            part.front()->Unset("内件信息");
            continue;
        }
        std::stable_sort(part.begin(), part.end(), [](const OrderRow* a, const OrderRow* b) {
            return a->Number("orderno") < b->Number("orderno");
        });
        ComposeContents(part);
    }
}

std::string LineStatus(const StatusChoice& status) {
    return status.index == 0 || status.text == "退款中" || status.text == "货到付款" ? std::string("等待发货")
                                                                                     : status.text;
}

void MarkDoneOutsideWaitingList(OrderRow& head, const std::string& created, const StatusChoice& status) {
    if (status.index != 0 && status.text != "货到付款" && head.Number("outb") == 0) {
        head.Set("printime", created);
        head.Set("outb", 2);
    }
}

int LineSplit(double refunds, bool autoMerge) { return refunds > 0 ? 2 : autoMerge ? 1 : 2; }

}  // namespace qlk::download
