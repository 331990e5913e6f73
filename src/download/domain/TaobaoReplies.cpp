/*
 * Joins the values of an order request into its body and reads what comes back. Page and refusal
 * replies are judged by searching their raw text, without parsing, while token and detail replies
 * are parsed as JSON and give nullopt when a needed member is missing or is no string.
 */
#include "download/domain/TaobaoReplies.h"

#include "download/domain/JsonText.h"

namespace qlk::download {

namespace {

// The text must lie whole within the head: the 11 characters of trades_sold fit a head of 13 only
// when they start at offset 2 or earlier. A shorter reply is searched to its end.
bool HeadHolds(const std::string& reply, std::size_t length, const std::string& text) {
    return reply.substr(0, length).find(text) != std::string::npos;
}

std::optional<std::string> TextMember(const Json::Value& root, const std::string& key) {
    const Json::Value* found = FindMember(root, key);
    if (!found || !found->isString()) return std::nullopt;
    return found->asString();
}

}  // namespace

std::string OrderRequestBody(const std::string& sess, const std::string& type, const std::string& status,
                             const std::string& start, const std::string& end, const std::string& page,
                             const std::string& userid, const std::string& userati) {
    return "sess=" + sess + "&type=" + type + "&status=" + status + "&start=" + start + "&end=" + end +
           "&page=" + page + "&userid=" + userid + "&userati=" + userati;
}

bool IsTradesPage(const std::string& reply) { return HeadHolds(reply, 13, "trades_sold"); }
bool HasNextPage(const std::string& reply) { return HeadHolds(reply, 60, "\"has_next\":true"); }
bool IsRefusal(const std::string& reply) { return HeadHolds(reply, 13, "error_"); }
bool IsSpanRefusal(const std::string& reply) { return reply.find("跨度不能超过一天") != std::string::npos; }

std::optional<RenewedTokens> ReadRenewedTokens(const std::string& reply) {
    const std::optional<Json::Value> root = ParseJson(reply);
    // Only the presence of r2_expires_in counts; its value is not read.
    if (!root || !FindMember(*root, "r2_expires_in")) return std::nullopt;
    const std::optional<std::string> access = TextMember(*root, "access_token");
    const std::optional<std::string> refresh = TextMember(*root, "refresh_token");
    // An empty token counts as missing, so a result holds two usable texts.
    if (!access || !refresh || access->empty() || refresh->empty()) return std::nullopt;
    return RenewedTokens{*access, *refresh};
}

std::optional<std::string> ReadDetail(const std::string& reply, const std::string& key) {
    const std::optional<Json::Value> root = ParseJson(reply);
    if (!root) return std::nullopt;
    return TextMember(*root, key);
}

}  // namespace qlk::download
