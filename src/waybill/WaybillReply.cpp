/*
 * Picks numbers, print data, routing values and refusal causes out of reply text by searching for
 * keys and counting characters, without parsing JSON. Express-data replies must pass through
 * CleanExpressReply before ExpressNumber or ExpressRouting, because stray blanks or backslashes
 * would shift the counted positions. The other functions take the raw reply, and PlainRouting even
 * counts its backslashes. Nothing is kept between calls: each result depends on the arguments
 * alone, and a key that is not found gives an empty result instead of an exception.
 */
#include "waybill/WaybillReply.h"

#include "platform/text/SysUtils.h"

namespace qlk::waybill {

namespace {

constexpr auto npos = std::string_view::npos;

// The text from `start` up to the next of `delimiters`; nothing when no delimiter follows.
std::optional<std::string> ValueAt(std::string_view text, std::size_t start, std::string_view delimiters) {
    if (start > text.size()) return std::nullopt;
    const std::size_t end = text.find_first_of(delimiters, start);
    // A missing delimiter gives nothing, while a delimiter right at the start gives an empty text.
    // ExpressNumber has to tell these two apart.
    if (end == npos) return std::nullopt;
    return std::string(text.substr(start, end - start));
}

bool At(std::string_view text, std::size_t pos, std::string_view word) {
    // The position is checked first because substr throws when it lies behind the end. A remainder
    // shorter than the word simply compares unequal.
    return pos <= text.size() && text.substr(pos, word.size()) == word;
}

// A value of an express-data reply: three characters (quote, colon, quote) behind its key.
std::optional<std::string> ExpressValue(std::string_view reply, std::string_view key) {
    const std::size_t at = reply.find(key);
    if (at == npos) return std::nullopt;
    // In "LogisticCode":"77" the key is found at 1 and is 12 characters long, so the value starts
    // at 1 + 12 + 3 = 16.
    return ValueAt(reply, at + key.size() + 3, "\"");
}

// Drops the last character, never half of one.
std::string WithoutLastCharacter(const std::string& text) {
    std::size_t end = text.size();
    if (end == 0) return text;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the lead
    // byte and a three-byte Chinese character is removed whole.
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string RemoveFirst(const std::string& text, const char* part) {
    return StringReplace(text, part, "", ReplaceFlags::First);
}

}  // namespace

std::optional<std::string> ReplyWaybillNumber(std::string_view reply, RequestStyle style) {
    const bool camel = style == RequestStyle::CpCodeCamel;
    const std::size_t quote = reply.find(camel ? "\"waybillCode\"" : "\"waybill_code");
    // The value starts 15 or 16 characters behind the key's opening quote; a key within the
    // reply's first two characters cannot hold a number.
    if (quote == npos || quote < 2) return std::nullopt;
    // The offsets cover the opening quote, the key, its closing quote, the colon and the value's
    // opening quote: 1 + 11 + 3 = 15 for waybillCode and 1 + 12 + 3 = 16 for waybill_code.
    return ValueAt(reply, quote + (camel ? 15 : 16), "\"");
}

bool HasPrintData(std::string_view reply) { return Contains(reply, "\"encryptedData"); }

std::string WaybillPrintData(std::string_view reply) {
    const std::size_t quote = reply.find("\"encryptedData");
    if (quote == npos) return {};
    const std::size_t brace = reply.find('}', quote);
    if (brace == npos) return {};
    // The print data arrives escaped inside a string, so its backslashes are removed. The closing
    // brace is not part of the result.
    return StringReplace(reply.substr(quote, brace - quote), "\\", "");
}

Routing PlainRouting(std::string_view reply) {
    Routing routing;
    if (const std::size_t c = reply.find("consoli"); c != npos) {
        // In the escaped text, consolidation (13 characters) is followed by \":{\" (6), so the
        // first member's name stands at c + 19. That name (4) and \":\" (5) put its value at c +
        // 28. The two members may come in either order.
        const bool codeFirst = At(reply, c + 19, "code");
        if (codeFirst || At(reply, c + 19, "name")) {
            std::optional<std::string>& first = codeFirst ? routing.consolidationCode : routing.consolidation;
            std::optional<std::string>& second = codeFirst ? routing.consolidation : routing.consolidationCode;
            first = ValueAt(reply, c + 28, "\\");
            if (first) {
                // Behind the first value come \",\" (5), the second name (4) and \":\" (5),
                // together 14. The second name therefore starts at k - 9, and its value is taken
                // only if the expected name stands there.
                const std::size_t k = c + 28 + first->size() + 14;
                if (At(reply, k - 9, codeFirst ? "name" : "code")) second = ValueAt(reply, k, "\\");
            }
        }
    }
    if (const std::size_t s = reply.find("sortation"); s != npos) {
        // sortation (9), \":{\" (6), a four-letter name and \":\" (5) add up to 24. For routeCode
        // it is 9 + 5 = 14.
        routing.destination = ValueAt(reply, s + 24, "\\");
        if (const std::size_t r = reply.find("routeCode"); r != npos)
            routing.destinationCode = ValueAt(reply, r + 14, "\\");
    }
    return routing;
}

bool NumbersUsedUp(std::string_view reply) { return Contains(reply, "waybill account not enough"); }

RefusalCause ClassifyRefusal(std::string_view reply, const std::string& province, const std::string& detail) {
    // The order's own gaps are tested before the reply is read, so an order without a province is
    // reported as such even if the reply says Invalid session.
    if (province.empty()) return RefusalCause::ProvinceMissing;
    if (detail.empty()) return RefusalCause::AddressMissing;
    if (NumbersUsedUp(reply)) return RefusalCause::NumbersUsedUp;
    if (Contains(reply, "shipping address cannot match any service")) return RefusalCause::SenderAddressChanged;
    if (Contains(reply, "Invalid session")) return RefusalCause::InvalidSession;
    if (Contains(reply, "鉴权失败")) return RefusalCause::AuthorisationFailed;
    return RefusalCause::Other;
}

std::string CleanExpressReply(std::string_view reply) { return StringReplace(StringReplace(reply, " ", ""), "\\", ""); }

std::optional<std::string> ExpressNumber(std::string_view cleanReply) {
    std::optional<std::string> number = ExpressValue(cleanReply, "LogisticCode");
    // An empty number is no number: storing it would blank the order's 快递单号.
    if (number && number->empty()) return std::nullopt;
    return number;
}

// For postal couriers the routing is built from the recipient's region and the district index, and
// the reply is not read. For others the mark, name and code found in the reply are joined in that
// order and then split.
Routing ExpressRouting(std::string_view cleanReply, const std::string& courier, const RecipientRegion& region,
                       int districtIndex) {
    Routing routing;
    if (IsPostalCourier(courier)) {
        // The index is padded to two digits: 7 gives 07, while 12 first gives 012 and is then cut
        // to 12.
        std::string n = "0" + std::to_string(districtIndex);
        if (n.size() > 2) n = n.substr(1, 2);
        routing.destination = region.district.empty() ? region.city : region.district + n;
        std::string p = region.province;
        // Shortens the province to its bare name: 广西壮族自治区 loses 自治区 and then 壮族, leaving 广西.
        for (const char* part : {"省", "市", "自治区", "维吾尔", "壮族"}) p = RemoveFirst(p, part);
        // The province has already lost its own 市, so the first one left is normally the city's:
        // 江苏 and 南京市 give 江苏-南京.
        routing.consolidation = RemoveFirst(p + "-" + region.city, "市");
        return routing;
    }
    std::string d;
    if (auto mark = ExpressValue(cleanReply, "MarkDestination")) d += *mark;
    if (auto name = ExpressValue(cleanReply, "DestinatioName")) {
        if (courier == "UC")
            routing.consolidation = *name;
        else
            d += *name;
    }
    if (auto code = ExpressValue(cleanReply, "DestinatioCode")) d += *code;
    if (courier == "YTO") {
        // Set to an empty text on purpose: an unset column would keep the order's old destination
        // beside the new code.
        routing.destination = "";
        routing.destinationCode = d;
    } else {
        auto [destination, code] = SplitDestination(d);
        routing.destination = destination;
        routing.destinationCode = code;
    }
    if (auto code = ExpressValue(cleanReply, "PackageCode")) routing.consolidationCode = *code;
    // Comes last, so a package name in the reply replaces the consolidation that courier UC took
    // from DestinatioName.
    if (auto name = ExpressValue(cleanReply, "PackageName")) routing.consolidation = *name;
    return routing;
}

std::pair<std::string, std::string> SplitDestination(const std::string& d) {
    // Splits at the first blank or hyphen that is followed by a digit or a capital letter; other
    // separators stay in the destination, so A-b-12 gives A-b and 12. Writing the bound as i + 1
    // keeps it valid for an empty text.
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
        const char next = d[i + 1];
        if ((d[i] == ' ' || d[i] == '-') && ((next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z')))
            return {d.substr(0, i), d.substr(i + 1)};
    }
    return {WithoutLastCharacter(d), ""};
}

}  // namespace qlk::waybill
