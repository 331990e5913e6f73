/*
 * Turns the text a provider sends back into a number, print data, routing columns and an error
 * text. Each reader parses the reply into one JSON tree, and the private helpers work on that tree
 * by member name, wherever the member sits. Number replies go through ReadReply, which sorts print
 * data into encrypted text, routing or text left unread, and then takes a number or the provider's
 * own words. Express-data replies are first flattened by ReadExpressReply, and the routing
 * functions then work on that struct without the reply. No state is kept between calls, and a
 * reply that is no JSON object gives empty results instead of an exception of its own.
 */
#include "waybill/domain/WaybillReply.h"

#include <json/json.h>

#include "core/domain/JsonParse.h"
#include "platform/text/SysUtils.h"

namespace qlk::waybill {

namespace {

constexpr auto npos = std::string_view::npos;

// The reply as a JSON object; nothing for anything else (an HTML page, a cut-off reply, noise).
std::optional<Json::Value> ParseObject(std::string_view text) {
    std::optional<Json::Value> root = qlk::core::ParseJson(text);
    if (!root || !root->isObject()) return std::nullopt;
    return root;
}

// The first member named `name` anywhere in `value`, depth first.
const Json::Value* FindMember(const Json::Value& value, const char* name) {
    if (value.isObject()) {
        // The object's own members are tested before any nested one, so in
        // {"a":{"msg":"x"},"msg":"y"} the result is "y". Nested members are then visited in the
        // order jsoncpp keeps them, by name and not by place in the reply.
        if (const Json::Value* found = value.find(name, name + std::char_traits<char>::length(name))) return found;
        for (const auto& member : value)
            if (const Json::Value* found = FindMember(member, name)) return found;
    } else if (value.isArray()) {
        for (const auto& element : value)
            if (const Json::Value* found = FindMember(element, name)) return found;
    }
    return nullptr;
}

std::optional<std::string> TextMember(const Json::Value& value, const char* name) {
    // Only the first match counts: if it is a number or an object the result is nothing, even when
    // a text of the same name stands deeper.
    const Json::Value* found = FindMember(value, name);
    if (!found || !found->isString()) return std::nullopt;
    return found->asString();
}

// The reply says it failed, whatever else it carries.
bool IsFailure(const Json::Value& root, RequestStyle style) {
    // Tested at the top level only, so a nested member of this name does not make the reply a
    // failure.
    if (root.isMember("error_response")) return true;
    if (style != RequestStyle::CpCodeCamel) return false;
    // An absent member reads as null here, which is neither text nor bool, so a reply that says
    // nothing about success is not a failure.
    const Json::Value& success = root["success"];
    return (success.isString() && success.asString() == "false") || (success.isBool() && !success.asBool());
}

// The print data member: a text, or an object whose place in the reply is known.
const Json::Value* PrintDataMember(const Json::Value& root) {
    // The order is a preference: "printData" is looked at only when "print_data" is absent or of
    // an unusable kind. An object needs a real byte range, because its text is later copied out of
    // the reply.
    for (const char* name : {"print_data", "printData"}) {
        const Json::Value* data = FindMember(root, name);
        if (data && (data->isString() || (data->isObject() && data->getOffsetLimit() > data->getOffsetStart())))
            return data;
    }
    return nullptr;
}

// The text of the print data the cut works on: a string member as its text, an object as
// it stands in the reply; without a print data member, the whole reply.
std::string PrintDataSource(const Json::Value* data, std::string_view reply) {
    if (!data) return std::string(reply);
    if (data->isString()) return data->asString();
    // The offsets count bytes of the parsed text, so `reply` must be the very text the tree came
    // from.
    return std::string(reply.substr(data->getOffsetStart(), data->getOffsetLimit() - data->getOffsetStart()));
}

std::string PrintDataSource(const Json::Value& root, std::string_view reply) {
    return PrintDataSource(PrintDataMember(root), reply);
}

std::string CutPrintData(std::string_view source) {
    // The closing quote of the name is left out of the search on purpose of matching longer names
    // too. The cut keeps the opening quote and drops the brace: {"encryptedData":"x","b":"y"}
    // gives "encryptedData":"x","b":"y".
    const std::size_t quote = source.find("\"encryptedData");
    if (quote == npos) return {};
    const std::size_t brace = source.find('}', quote);
    if (brace == npos) return {};
    // When the print data sits escaped inside the whole reply, its quotes are written \" and would
    // stay so in the cut without this.
    return StringReplace(source.substr(quote, brace - quote), "\\", "");
}

Routing RoutingOf(const Json::Value& printData) {
    Routing routing;
    const Json::Value* info = FindMember(printData, "routingInfo");
    if (!info || !info->isObject()) return routing;
    // An absent or non-text member gives nothing, so the order's column is kept, while an empty
    // text is passed on as a set value.
    auto text = [](const Json::Value& object, const char* name) -> std::optional<std::string> {
        const Json::Value& v = object[name];
        return v.isString() ? std::optional<std::string>(v.asString()) : std::nullopt;
    };
    const Json::Value& consolidation = (*info)["consolidation"];
    if (consolidation.isObject()) {
        routing.consolidationCode = text(consolidation, "code");
        routing.consolidation = text(consolidation, "name");
    }
    const Json::Value& sortation = (*info)["sortation"];
    // The route code belongs to a sortation; without one neither is read.
    if (sortation.isObject()) {
        routing.destination = text(sortation, "name");
        routing.destinationCode = text(*info, "routeCode");
    }
    return routing;
}

// The routing of the print data: a text member is parsed; an object member, or the reply without
// one, is read as it was parsed already.
Routing RoutingIn(const Json::Value& root, const Json::Value* data) {
    if (!data) return RoutingOf(root);
    if (!data->isString()) return RoutingOf(*data);
    return RoutingOfPrintDataText(data->asString());
}

// One line of at most `characters` characters, never half of one.
std::string OneLine(std::string text, std::size_t characters) {
    // Replaced before trimming, so that a line break at either end goes away too.
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    text = Trim(text);
    std::size_t count = 0, end = 0;
    // Counts UTF-8 characters: one lead byte, then its continuation bytes (10xxxxxx). With a limit
    // of 2, "单号ab" stops at byte 6 and becomes "单号…".
    while (end < text.size() && count < characters) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++count;
    }
    return end < text.size() ? text.substr(0, end) + "…" : text;
}

std::string PeerText(const Json::Value& root, std::size_t characters) {
    // Names are tried in this order, and a blank text falls through to the next: a "sub_msg" of
    // spaces beside a "msg" of "busy" gives "busy".
    for (const char* name : {"sub_msg", "errorMsg", "error_msg", "Reason", "msg", "message", "reason"})
        if (auto text = TextMember(root, name); text && !Trim(*text).empty()) return OneLine(*text, characters);
    return {};
}

// Removes every space, inner ones included, so "SF 12 34" becomes "SF1234".
std::string WithoutBlanks(std::string_view text) { return StringReplace(StringReplace(text, " ", ""), "\\", ""); }

std::string RemoveFirst(const std::string& text, const char* part) {
    return StringReplace(text, part, "", ReplaceFlags::First);
}

bool IsSeparator(char c) { return c == ' ' || c == '-'; }

// The 1-based position of the first separator among positions `from` to `to`; nothing without one.
std::optional<std::size_t> SeparatorAt(const std::string& text, std::size_t from, std::size_t to) {
    // `from` must be at least 1, since position p is read at index p - 1.
    for (std::size_t p = from; p <= to && p <= text.size(); ++p)
        if (IsSeparator(text[p - 1])) return p;
    return std::nullopt;
}

// A code is one to three characters between "0" and "9" or "A" and "Z" as texts compare.
bool IsCode(const std::string& text) { return ("0" <= text && text <= "9") || ("A" <= text && text <= "Z"); }

// Drops the text up to its first separator and looks for a code in what follows. "X-A1" leaves
// "A1", which is the code; "X-A01-B2" leaves "A01-B2", whose first part is too long for the first
// test, so the next part, "B2", is taken.
std::optional<std::string> ParcelDestinationCode(std::string text) {
    std::optional<std::string> code;
    const auto firstOrEnd = [](const std::string& t) {
        if (t.empty()) return std::size_t{1};
        return SeparatorAt(t, 1, t.size() - 1).value_or(t.size());
    };
    // The std::min matters for an empty text: firstOrEnd gives 1 there, and substr past the end
    // throws.
    text = text.substr(std::min(firstOrEnd(text), text.size()));
    std::size_t p = SeparatorAt(text, 1, text.size()).value_or(text.size() + 1);
    // p is one more than the length of the part, so this accepts parts of at most two bytes.
    // Shortening `text` to the part also leaves nothing for the second search.
    if (p < 4) {
        text = text.substr(0, p - 1);
        if (IsCode(text)) code = text;
    }
    text = text.substr(std::min(firstOrEnd(text), text.size()));
    p = text.size() < 2 ? 2 : SeparatorAt(text, 2, text.size()).value_or(text.size() + 1);
    text = text.substr(0, p - 1);
    if (IsCode(text)) code = text;
    return code;
}

// The destination text of a reply: its mark, name and code joined, except that a "UC" account's
// name is its consolidation point.
std::string DestinationText(const ExpressReply& reply, const std::string& courier, Routing& routing) {
    std::string d = reply.markDestination.value_or("");
    if (reply.destinationName) {
        if (courier == "UC")
            routing.consolidation = *reply.destinationName;
        else
            d += *reply.destinationName;
    }
    return d + reply.destinationCode.value_or("");
}

// Must run after DestinationText: a package name then replaces the consolidation point a "UC"
// account got from its destination name, and an absent one leaves it.
void TakePackagePoint(const ExpressReply& reply, Routing& routing) {
    if (reply.packageCode) routing.consolidationCode = *reply.packageCode;
    if (reply.packageName) routing.consolidation = *reply.packageName;
}

}  // namespace

bool IsJsonObject(std::string_view text) { return ParseObject(text).has_value(); }

bool IsWaybillNumber(std::string_view text) {
    if (text.empty() || text.size() > kLongestWaybillNumber) return false;
    // Compares against ASCII ranges, so bytes of Chinese characters or full-width digits are
    // refused whatever the locale.
    auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!alnum(text.front()) || !alnum(text.back())) return false;
    for (char c : text)
        if (!alnum(c) && c != '-') return false;
    return true;
}

namespace {

// Both number readers end here, so one parse serves number, print data and error text. `routing`
// false postpones the second parse that print data given as text would need.
NumberReply ReadReply(std::string_view reply, RequestStyle style, bool routing) {
    NumberReply read;
    const std::optional<Json::Value> root = ParseObject(reply);
    if (!root) return read;
    read.readable = true;
    const Json::Value* data = PrintDataMember(*root);
    const std::string source = PrintDataSource(data, reply);
    read.printData = Contains(source, "\"encryptedData");
    // Encrypted print data is cut out and its routing is not read; only plain print data reaches
    // the other two branches.
    if (read.printData)
        read.printDataText = CutPrintData(source);
    else if (!routing && data && data->isString())
        read.routingText = source;
    else
        read.routing = RoutingIn(*root, data);
    // A reply marked as failed gives no number even if it carries one. A malformed number is
    // dropped as well, and the reply then shows its error text like any refusal.
    if (!IsFailure(*root, style)) {
        const std::optional<std::string> number =
            TextMember(*root, style == RequestStyle::CpCodeCamel ? "waybillCode" : "waybill_code");
        if (number && IsWaybillNumber(*number)) read.number = number;
    }
    // Only a refusal shows the provider's words.
    if (!read.number) read.peerText = PeerText(*root, 60);
    return read;
}

}  // namespace

NumberReply ReadNumberReply(std::string_view reply, RequestStyle style) { return ReadReply(reply, style, true); }

NumberReply ReadNumberLeavingRouting(std::string_view reply, RequestStyle style) {
    return ReadReply(reply, style, false);
}

Routing RoutingOfPrintDataText(std::string_view text) {
    const std::optional<Json::Value> parsed = ParseObject(text);
    return parsed ? RoutingOf(*parsed) : Routing{};
}

std::optional<std::string> ReplyWaybillNumber(std::string_view reply, RequestStyle style) {
    return ReadNumberReply(reply, style).number;
}

// This and the next three readers parse the reply anew; where several of the values are needed,
// ReadNumberReply gets them from one parse.
bool HasPrintData(std::string_view reply) {
    const std::optional<Json::Value> root = ParseObject(reply);
    return root && Contains(PrintDataSource(*root, reply), "\"encryptedData");
}

std::string WaybillPrintData(std::string_view reply) {
    const std::optional<Json::Value> root = ParseObject(reply);
    return root ? CutPrintData(PrintDataSource(*root, reply)) : std::string();
}

Routing PlainRouting(std::string_view reply) {
    const std::optional<Json::Value> root = ParseObject(reply);
    return root ? RoutingIn(*root, PrintDataMember(*root)) : Routing{};
}

std::string PeerErrorText(std::string_view reply, std::size_t characters) {
    const std::optional<Json::Value> root = ParseObject(reply);
    return root ? PeerText(*root, characters) : std::string();
}

// Searches the raw reply, so the phrase counts in whichever member it stands.
bool NumbersUsedUp(std::string_view reply) { return Contains(reply, "waybill account not enough"); }

RefusalCause ClassifyRefusal(std::string_view reply, const std::string& province, const std::string& detail) {
    if (!ParseObject(reply)) return RefusalCause::Unreadable;
    // Gaps in the address are tested before the provider's words: an empty province with "Invalid
    // session" in the reply gives ProvinceMissing, which IsAuthorisationRefusal does not count.
    if (province.empty()) return RefusalCause::ProvinceMissing;
    if (detail.empty()) return RefusalCause::AddressMissing;
    if (NumbersUsedUp(reply)) return RefusalCause::NumbersUsedUp;
    if (Contains(reply, "shipping address cannot match any service")) return RefusalCause::SenderAddressChanged;
    if (Contains(reply, "Invalid session")) return RefusalCause::InvalidSession;
    if (Contains(reply, "鉴权失败")) return RefusalCause::AuthorisationFailed;
    return RefusalCause::Other;
}

ExpressReply ReadExpressReply(std::string_view reply) {
    ExpressReply read;
    // Set before parsing, so an unreadable reply still carries its text.
    read.shown = WithoutBlanks(reply);
    const std::optional<Json::Value> root = ParseObject(reply);
    if (!root) return read;
    read.readable = true;
    read.peerText = PeerText(*root, 60);
    auto member = [&](const char* name) -> std::optional<std::string> {
        if (auto text = TextMember(*root, name)) return WithoutBlanks(*text);
        return std::nullopt;
    };
    // An empty or made-up number is no number: storing it would blank or spoil the order's 快递单号.
    if (auto number = member("LogisticCode"); number && IsWaybillNumber(*number)) read.number = number;
    read.markDestination = member("MarkDestination");
    read.destinationName = member("DestinatioName");
    read.destinationCode = member("DestinatioCode");
    read.packageCode = member("PackageCode");
    read.packageName = member("PackageName");
    return read;
}

// An unreadable reply gets the fixed message, since its raw text may be a whole page; a readable
// one without words of its own is shown cut to 100 characters.
std::string ExpressRefusalText(const ExpressReply& reply) {
    if (!reply.readable) return kUnreadableReply;
    return reply.peerText.empty() ? OneLine(reply.shown, 100) : "单号获取失败！" + reply.peerText;
}

Routing ExpressRouting(const ExpressReply& reply, const std::string& courier, const RecipientRegion& region,
                       int districtIndex) {
    Routing routing;
    // Postal couriers take their routing from the recipient's region alone; the reply is not
    // looked at, and both code columns stay unset.
    if (IsPostalCourier(courier)) {
        // Pads the index to two digits: 7 gives "07", while 12 gives "012" and is cut back to
        // "12".
        std::string n = "0" + std::to_string(districtIndex);
        if (n.size() > 2) n = n.substr(1, 2);
        routing.destination = region.district.empty() ? region.city : region.district + n;
        std::string p = region.province;
        // The suffixes go in this order: "广西壮族自治区" loses "自治区", then "壮族", and leaves "广西". With
        // the city "南宁市" the consolidation point becomes "广西-南宁".
        for (const char* part : {"省", "市", "自治区", "维吾尔", "壮族"}) p = RemoveFirst(p, part);
        routing.consolidation = RemoveFirst(p + "-" + region.city, "市");
        return routing;
    }
    const std::string d = DestinationText(reply, courier, routing);
    if (courier == "YTO") {
        // A set but empty text, not a missing one; the whole joined text goes into the code
        // column.
        routing.destination = "";
        routing.destinationCode = d;
    } else {
        auto [destination, code] = SplitDestination(d);
        routing.destination = destination;
        routing.destinationCode = code;
    }
    TakePackagePoint(reply, routing);
    return routing;
}

std::pair<std::string, std::string> SplitDestination(const std::string& d) {
    // Splits at the first separator followed by a digit or capital letter, so "北京-朝阳 A01" gives
    // "北京-朝阳" and "A01". Writing i + 1 < size keeps an empty text from wrapping below zero.
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
        const char next = d[i + 1];
        if ((d[i] == ' ' || d[i] == '-') && ((next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z')))
            return {d.substr(0, i), d.substr(i + 1)};
    }
    return {WithoutLastCharacter(d), ""};
}

Routing ParcelExpressRouting(const ExpressReply& reply, const std::string& courier) {
    Routing routing;
    // The destination keeps its code here, unlike in ExpressRouting; the code is only copied out
    // of it, and stays unset when none is found.
    const std::string destination = DestinationText(reply, courier, routing);
    routing.destination = destination;
    routing.destinationCode = ParcelDestinationCode(destination);
    TakePackagePoint(reply, routing);
    return routing;
}

}  // namespace qlk::waybill
