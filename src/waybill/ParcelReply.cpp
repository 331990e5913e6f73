#include "waybill/ParcelReply.h"

#include <optional>

namespace qlk::waybill {

namespace {

// The value `offset` bytes behind the key up to the next double quote; nothing without the key.
std::optional<std::string> ValueBehind(std::string_view reply, std::string_view key, size_t offset) {
    const size_t at = reply.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t start = at + offset;
    if (start > reply.size()) return std::string();
    const size_t end = reply.find('"', start);
    return std::string(reply.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

bool IsSeparator(char c) { return c == ' ' || c == '-'; }

// The 1-based position of the first separator among positions `from` to `to`; nothing without one.
std::optional<size_t> SeparatorAt(const std::string& text, size_t from, size_t to) {
    for (size_t p = from; p <= to && p <= text.size(); ++p)
        if (IsSeparator(text[p - 1])) return p;
    return std::nullopt;
}

// A code is one to three characters between "0" and "9" or "A" and "Z" as texts compare.
bool IsCode(const std::string& text) { return ("0" <= text && text <= "9") || ("A" <= text && text <= "Z"); }

std::optional<std::string> DestinationCode(std::string text) {
    std::optional<std::string> code;
    const auto firstOrEnd = [](const std::string& t) {
        if (t.empty()) return size_t{1};
        return SeparatorAt(t, 1, t.size() - 1).value_or(t.size());
    };
    text = text.substr(std::min(firstOrEnd(text), text.size()));
    size_t p = SeparatorAt(text, 1, text.size()).value_or(text.size() + 1);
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

}  // namespace

Routing ParcelExpressRouting(std::string_view cleanReply, const std::string& courier) {
    Routing routing;
    std::string destination = ValueBehind(cleanReply, "MarkDestination", 18).value_or("");
    if (const auto name = ValueBehind(cleanReply, "DestinatioName", 17)) {
        if (courier == "UC")
            routing.consolidation = *name;
        else
            destination += *name;
    }
    destination += ValueBehind(cleanReply, "DestinatioCode", 17).value_or("");
    routing.destination = destination;
    routing.destinationCode = DestinationCode(destination);
    if (const auto code = ValueBehind(cleanReply, "PackageCode", 14)) routing.consolidationCode = *code;
    if (const auto name = ValueBehind(cleanReply, "PackageName", 14)) routing.consolidation = *name;
    return routing;
}

}  // namespace qlk::waybill
