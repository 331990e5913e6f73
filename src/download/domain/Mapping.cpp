#include "download/domain/Mapping.h"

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

MappedRows::MappedRows(std::vector<OrderRow> stored) : stored_(std::move(stored)) { NextLine(); }

OrderRow& MappedRows::NextLine() {
    rows_.push_back(next_ < stored_.size() ? std::move(stored_[next_++]) : OrderRow());
    return rows_.back();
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
