#include "platform/sheet/MarkupGuard.h"

#include <string.h>

#include <algorithm>
#include <utility>

namespace qlk::sheet {

using Limit = SheetError::Limit;

Limit MarkupGuard::Held(const xmlParserCtxt& parser) const {
    if (!parser.input || !parser.input->cur || !parser.input->end) return Limit::None;
    // The push parser reads a tag once it holds the whole of it and, the HTML parser, the byte
    // after it: what it holds unread past the bound and the byte is a longer tag.
    const auto held = static_cast<std::uint64_t>(parser.input->end - parser.input->cur);
    if (parser.instate == XML_PARSER_START_TAG && held > limits_.tagBytes) return Limit::TagBytes;
    return held > limits_.textBytes ? Limit::TextBytes : Limit::None;
}

namespace {

// A place in the parser's input, counted from its start.
std::uint64_t InputOffset(const xmlParserCtxt& parser, const xmlChar* at) {
    return parser.input->consumed + static_cast<std::uint64_t>(at - parser.input->base);
}

}  // namespace

std::size_t MarkupGuard::NextPiece(const xmlParserCtxt& parser) {
    constexpr std::size_t kPiece = 16 << 10;
    waitingTag_.reset();
    if (!parser.input || !parser.input->cur || !parser.input->end || !parser.input->base) return kPiece;
    const auto held = static_cast<std::uint64_t>(parser.input->end - parser.input->cur);
    // An unfinished tag gets no more than the bytes its bound and the byte after it leave, so a
    // longer one is caught at its byte. The parser waits in it at its '<'.
    if (parser.instate == XML_PARSER_START_TAG) {
        waitingTag_ = InputOffset(parser, parser.input->cur);
        const std::uint64_t room = limits_.tagBytes + 1;
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(room - std::min(held, room), 1, kPiece));
    }
    constexpr std::uint64_t kLargestPiece = 1 << 20;
    if (parser.html || held + kPiece >= limits_.textBytes) return kPiece;
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(held, kPiece, std::min(kLargestPiece, limits_.textBytes + kPiece - held)));
}

Limit MarkupGuard::Element(std::uint64_t depth, std::uint64_t attributes) {
    textRun_ = 0;
    if (depth > limits_.depth) return Limit::Depth;
    return attributes > limits_.attributes ? Limit::Attributes : Limit::None;
}

Limit MarkupGuard::Tag(const xmlParserCtxt& parser) {
    const std::optional<std::uint64_t> waited = std::exchange(waitingTag_, std::nullopt);
    if (!parser.input || !parser.input->cur || !parser.input->base) return Limit::None;
    // The parser tells a tag once it read its attributes: at its '>' or "/>".
    const xmlChar* const end = parser.input->cur;
    const bool empty = end < parser.input->end && *end == '/';
    const std::uint64_t closing = empty ? 2 : 1;
    if (waited) {
        const std::uint64_t at = InputOffset(parser, end);
        return at >= *waited && at - *waited + closing > limits_.tagBytes ? Limit::TagBytes : Limit::None;
    }
    const auto behind = static_cast<std::uint64_t>(end - parser.input->base);
    const std::uint64_t window = std::min(behind, limits_.tagBytes);
    const void* const opening = memrchr(end - window, '<', static_cast<std::size_t>(window));
    if (!opening) {
        // No '<' among the bound's bytes behind: the tag is longer, unless the parser let them go.
        return window == limits_.tagBytes && window > 0 ? Limit::TagBytes : Limit::None;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(end - static_cast<const xmlChar*>(opening)) + closing;
    return bytes > limits_.tagBytes ? Limit::TagBytes : Limit::None;
}

void MarkupGuard::BoundNames(xmlParserCtxt& parser) {
    if (parser.dict) xmlDictSetLimit(parser.dict, kNameBytes);
}

bool MarkupGuard::NamesFull(const xmlParserCtxt& parser) {
    return parser.dict && xmlDictGetUsage(parser.dict) > kNameBytes;
}

Limit MarkupGuard::Text(std::uint64_t bytes) {
    textRun_ += bytes;
    return textRun_ > limits_.textBytes ? Limit::TextBytes : Limit::None;
}

SheetError MarkupGuard::Refusal(const std::string& where, Limit limit) const {
    switch (limit) {
    case Limit::Depth:
        return SheetError(SheetError::Kind::TooLarge,
                          where + " nests elements deeper than " + std::to_string(limits_.depth), limit, limits_.depth);
    case Limit::Attributes:
        return SheetError(SheetError::Kind::TooLarge,
                          where + " has a tag of more than " + std::to_string(limits_.attributes) + " attributes",
                          limit, limits_.attributes);
    case Limit::TagBytes:
        return SheetError(SheetError::Kind::TooLarge,
                          where + " has a tag longer than " + std::to_string(limits_.tagBytes) + " bytes", limit,
                          limits_.tagBytes);
    default: break;
    }
    return SheetError(SheetError::Kind::TooLarge, where + " has a text longer than the limit", Limit::TextBytes,
                      limits_.textBytes);
}

}  // namespace qlk::sheet
