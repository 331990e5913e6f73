/*
 * Works out how a masked recipient can be revealed, builds what has to be sent and turns the
 * answer into grid fields; the sending is left to the caller. ChooseRevealRoute picks the way. For
 * Taobao, RevealArgument makes the form argument and TaobaoGridValues picks the fields out of the
 * reply through RevealedValue. For Pinduoduo, StoredCipher fetches a ciphertext from recent,
 * PinduoduoRevealRequest wraps it, and PinduoduoGridValues puts the plain text under its field.
 */
#include "contents/domain/Reveal.h"

#include <json/json.h>

#include "core/domain/JsonParse.h"
#include "core/domain/MakerServer.h"
#include "platform/data/ADO.h"
#include "platform/data/DataSet.h"
#include "platform/text/SysUtils.h"

namespace qlk::contents {

std::string RevealArgument(const std::string& oaid, const std::string& tid) {
    using qlk::core::JsonString;
    return qlk::core::ArgumentValue("[{\"oaid\":" + JsonString(oaid) + ",\"tid\":" + JsonString(tid) +
                                    ",\"scene\":\"1002\"}]");
}

// Searches the raw text instead of parsing the whole reply, so the key is found at whatever depth
// it stands. The first place where a colon directly follows the key decides, and a value there
// that is no string gives none.
std::optional<std::string> RevealedValue(const std::string& reply, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const size_t at = reply.find(marker);
    if (at == std::string::npos) return std::nullopt;
    // Blanks may stand before the value; its text runs to the first quote no backslash escapes.
    size_t open = reply.find_first_not_of(" \t\r\n", at + marker.size());
    if (open == std::string::npos || reply[open] != '"') return std::nullopt;
    size_t close = open + 1;
    while (close < reply.size() && reply[close] != '"') close += reply[close] == '\\' ? 2 : 1;
    if (close >= reply.size()) return std::nullopt;
    // Both quotes are kept, so the parser gets a complete JSON string and undoes its escapes.
    const std::string quoted = reply.substr(open, close + 1 - open);
    const std::optional<Json::Value> value = qlk::core::ParseJson(quoted);
    if (!value || !value->isString()) return std::nullopt;
    return value->asString();
}

RevealRoute ChooseRevealRoute(const std::string& tid, const std::string& oaid, const std::string& shopType,
                              bool recipientEdited) {
    if (tid.empty() || recipientEdited) return RevealRoute::None;
    if (shopType == "TB" && !oaid.empty()) return RevealRoute::Taobao;
    if (shopType == "PIN_DUO_DUO") return RevealRoute::Pinduoduo;
    return RevealRoute::None;
}

namespace {

// The column name goes into the SQL as text, so pass only fixed names from the code; the tid is
// bound as a parameter.
std::string RecentColumn(TADOConnection& orders, const char* column, const std::string& tid) {
    return qlk::data::FirstText(
        orders, SqlFragment(std::string("select ") + column + " from recent where tid=?", {Variant(tid)}));
}

}  // namespace

std::string StoredCipher(TADOConnection& orders, Cipher kind, const std::string& tid) {
    switch (kind) {
    case Cipher::Name: return RecentColumn(orders, "tname", tid);
    case Cipher::Phone: return RecentColumn(orders, "phon", tid);
    case Cipher::Address: {
        const std::string cipher = RecentColumn(orders, "addr", tid);
        return cipher.empty() ? RecentColumn(orders, "addrs", tid) : cipher;
    }
    }
    return {};
}

RevealRequest PinduoduoRevealRequest(const std::string& serviceHost, Cipher kind, const std::string& shopSess,
                                     const std::string& tid, const std::string& cipher) {
    const char* path = kind == Cipher::Name    ? "receiverName/"
                       : kind == Cipher::Phone ? "receiverPhone/"
                                               : "receiverAddress/";
    return {"http://" + serviceHost + "/pdd/control/decrypt/v1/" + path,
            "sess=" + shopSess + "&order=" + tid + "&cryp=" + qlk::core::CipherValue(cipher)};
}

std::optional<qlk::orders::FieldValues> TaobaoGridValues(const std::string& reply, const std::string& region,
                                                         const std::string& town) {
    const std::optional<std::string> name = RevealedValue(reply, "name");
    if (!name) return std::nullopt;
    qlk::orders::FieldValues values;
    values.emplace_back("姓名", *name);
    // A reply without a detail adds no 地址 entry at all, rather than one with the region and town
    // alone.
    if (const auto detail = RevealedValue(reply, "address_detail"))
        values.emplace_back("地址", region + town + *detail);
    // Trim drops the joining blank when one number is missing: no phone and mobile 138 gives
    // "138". With neither, the entry is still there but empty.
    values.emplace_back(
        "电话", Trim(RevealedValue(reply, "phone").value_or("") + " " + RevealedValue(reply, "mobile").value_or("")));
    return values;
}

qlk::orders::FieldValues PinduoduoGridValues(Cipher kind, const std::string& plain, const std::string& region) {
    switch (kind) {
    case Cipher::Name: return {{"姓名", plain}};
    case Cipher::Phone: return {{"电话", plain}};
    case Cipher::Address: return {{"地址", region + plain}};
    }
    return {};
}

}  // namespace qlk::contents
