#include "contents/GoodsReply.h"

#include <json/json.h>

#include <memory>

#include "core/MakerServer.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace qlk::contents {

namespace {

std::optional<Json::Value> Parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return std::nullopt;
    return root;
}

}  // namespace

GoodsKeys GoodsKeysFor(const std::string& shopType) {
    if (shopType == "TB") return {"num_iid", "title"};
    return {"goods_id", "goods_name"};
}

std::optional<std::string> GoodsIdText(const Json::Value& value) {
    if (value.isIntegral())
        return value.isUInt64() ? std::to_string(value.asUInt64()) : std::to_string(value.asInt64());
    if (value.isDouble()) {
        // Ids beyond 2^53 lose digits in a double: only exact whole numbers are taken.
        const double d = value.asDouble();
        if (d >= 0 && d < 9007199254740992.0 && d == static_cast<double>(static_cast<long long>(d)))
            return std::to_string(static_cast<long long>(d));
        return std::nullopt;
    }
    if (value.isString() && AllDigits(value.asString())) return value.asString();
    return std::nullopt;
}

void ShowJsonDataitem(const Json::Value& value, const std::string& /*name*/, const GoodsKeys& keys,
                      bool convertedToUtf8, GoodsPage& into) {
    if (value.isObject() || value.isNull()) {
        for (const std::string& member : value.getMemberNames()) {
            const Json::Value& child = value[member];
            if (member == "total_count" && child.isIntegral()) into.totalCount = child.asInt64();
            ShowJsonDataitem(child, member, keys, convertedToUtf8, into);
        }
        return;
    }
    if (!value.isArray()) return;
    for (const Json::Value& element : value) {
        ++into.elements;
        if (!element.isObject() || !element.isMember(keys.id) || !element.isMember(keys.title)) continue;
        const std::optional<std::string> id = GoodsIdText(element[keys.id]);
        const Json::Value& title = element[keys.title];
        if (!id || !title.isString()) continue;
        // Before conversion the title holds the reply's own bytes, which may be GBK.
        const std::string text = title.asString();
        into.items.push_back({*id, convertedToUtf8 ? text : qlk::core::ReplyText(text)});
    }
}

std::optional<GoodsPage> ReadGoodsReply(const std::string& replyBytes, const GoodsKeys& keys) {
    GoodsPage page;
    std::optional<Json::Value> root = Parse(replyBytes);
    if (!root) {
        root = Parse(gbk::ToUtf8(replyBytes));
        if (!root) return std::nullopt;
        page.convertedToUtf8 = true;
    }
    ShowJsonDataitem(*root, "", keys, page.convertedToUtf8, page);
    return page;
}

}  // namespace qlk::contents
