/*
 * Fetches a shop's goods list and gathers ids and titles from the JSON replies. FetchGoodsList
 * picks the member names for the shop type and hands each reply to TakeReply, which sorts out
 * replies without goods before ReadGoodsReply parses the bytes. The recursive walk in
 * ShowJsonDataitem fills one GoodsPage; TakeReply moves its items into the result, and its element
 * count and total tell the paging loop when to stop.
 */
#include "contents/domain/GoodsReply.h"

#include <json/json.h>

#include "core/domain/JsonParse.h"
#include "core/domain/MakerServer.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace qlk::contents {

GoodsKeys GoodsKeysFor(const std::string& shopType) {
    if (shopType == "TB") return {"num_iid", "title"};
    return {"goods_id", "goods_name"};
}

std::optional<std::string> GoodsIdText(const Json::Value& value) {
    // Unsigned is tried first so that an id above the signed 64-bit range keeps its digits.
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
    // JsonCpp gives member names for objects and null only; a null has none, so it ends the walk
    // here without an error.
    if (value.isObject() || value.isNull()) {
        for (const std::string& member : value.getMemberNames()) {
            const Json::Value& child = value[member];
            // A total given as text is ignored, and where several stand in one reply the last one
            // visited wins.
            if (member == "total_count" && child.isIntegral()) into.totalCount = child.asInt64();
            ShowJsonDataitem(child, member, keys, convertedToUtf8, into);
        }
        return;
    }
    if (!value.isArray()) return;
    for (const Json::Value& element : value) {
        // Counted before the checks below, because FetchGoodsList compares this with the page
        // size: a full page of 100 with 3 unusable goods gives 97 items but must not pass for the
        // last page.
        ++into.elements;
        if (!element.isObject() || !element.isMember(keys.id) || !element.isMember(keys.title)) continue;
        // The platforms number goods from 1: an id below zero is no reply of theirs.
        if (element[keys.id].isDouble() && element[keys.id].asDouble() < 0) {
            // JsonCpp's isDouble holds for integers too, so -5 arrives here as well as -5.0. The
            // flag, not the return, is what refuses the page: ReadGoodsReply tests it after the
            // walk.
            into.negativeId = true;
            return;
        }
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
    std::optional<Json::Value> root = qlk::core::ParseJson(replyBytes);
    if (!root) {
        root = qlk::core::ParseJson(gbk::ToUtf8(replyBytes));
        if (!root) return std::nullopt;
        // Must be set before the walk, which passes titles through ReplyText only when the reply
        // as a whole was not converted.
        page.convertedToUtf8 = true;
    }
    try {
        ShowJsonDataitem(*root, "", keys, page.convertedToUtf8, page);
        if (page.negativeId) {
            qlk::os::Log("a goods reply names a goods id below zero and was refused");
            return std::nullopt;
        }
    } catch (const Json::Exception& e) {
        // A value out of the range it is read in (a total past 64 bits).
        qlk::os::LogSwallowed("a goods reply could not be read", e);
        return std::nullopt;
    }
    return page;
}

namespace {

// The marker has to lie wholly within the first 13 bytes, so it may start at offset 7 at the
// latest. In {"error_ it starts at 2; the same text deeper in a reply does not count.
bool AsksForAuthorisation(const std::string& reply) { return reply.substr(0, 13).find("error_") != std::string::npos; }

// Reads one reply into `into`; Goods when it named goods. `elements` counts the reply's goods.
GoodsFetch TakeReply(const std::string& bytes, const GoodsKeys& keys, GoodsFetchResult& into,
                     std::optional<long long>& total, std::size_t& elements) {
    elements = 0;
    const std::string reply = Trim(bytes);
    // A plain text search ahead of any parsing: a reply that never mentions the id member is
    // NoGoods or Reauthorise even when it is not JSON, and BadStructure is left for those that do
    // mention it.
    if (reply.find(keys.id) == std::string::npos)
        return AsksForAuthorisation(reply) ? GoodsFetch::Reauthorise : GoodsFetch::NoGoods;
    std::optional<GoodsPage> page = ReadGoodsReply(reply, keys);
    if (!page) return GoodsFetch::BadStructure;
    into.converted = into.converted || page->convertedToUtf8;
    // A page without a total keeps the one an earlier page gave.
    if (page->totalCount) total = page->totalCount;
    elements = page->elements;
    for (GoodsItem& item : page->items) into.items.push_back(std::move(item));
    return GoodsFetch::Goods;
}

}  // namespace

GoodsFetchResult FetchGoodsList(const std::string& shopType, const std::function<std::string(int page)>& request) {
    const GoodsKeys keys = GoodsKeysFor(shopType);
    GoodsFetchResult result;
    std::optional<long long> total;
    std::size_t elements = 0;
    if (shopType == "TB") {
        result.outcome = TakeReply(request(1), keys, result, total, elements);
        return result;
    }
    for (int page = 1; page <= kGoodsMaxPages; ++page) {
        const GoodsFetch got = TakeReply(request(page), keys, result, total, elements);
        // Returns a fresh result, so goods collected from earlier pages are dropped and a caller
        // cannot store half a list.
        if (got == GoodsFetch::Reauthorise || got == GoodsFetch::BadStructure) return {got, {}, false};
        // The first page alone decides the outcome; a later page without goods just ends the list
        // and leaves it at Goods.
        if (page == 1) result.outcome = got;
        if (got == GoodsFetch::NoGoods || elements < static_cast<std::size_t>(kGoodsPageSize)) break;
        // With a total of 200 the loop ends after page 2, since 2 * 100 reaches it, and no empty
        // third page is requested.
        if (total && static_cast<long long>(page) * kGoodsPageSize >= *total) break;
    }
    return result;
}

}  // namespace qlk::contents
