#pragma once
// Bounds a workbook's XML part or a web page by what libxml2's push parser itself holds and
// delivers, so a hostile file is refused before the parser spends memory or time on it: the
// bytes of the token it is still reading (a start tag, whose attributes it checks each against
// the ones before it, has a tighter bound than a text, comment or instruction), the depth its
// elements nest to, the attributes of each start tag and the length of each text as delivered.
// No scan of our own beside the parser: a file can only be read as the parser reads it.
#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sheet/SheetReader.h"

namespace qlk::sheet {

class MarkupGuard {
public:
    explicit MarkupGuard(const SheetLimits& limits) : limits_(limits) {}

    // After the parser took a piece: the limit what it holds unread goes past, or Limit::None.
    SheetError::Limit Held(const xmlParserCtxt& parser) const;
    // How many bytes to give the parser next. Small pieces, so its state is checked between them
    // and a token is caught at most one piece past its bound; an unfinished tag gets no more than
    // its bound leaves it. The XML parser looks through a section it holds for its end at every
    // piece, so past a start tag its pieces grow with what it holds, up to a megabyte: the
    // looking stays within a few times the section's length. They grow no further because the
    // parser delivers at once whatever follows the section's end in the piece, and a piece of
    // tags makes tokens of many times its bytes. The HTML parser needs no larger pieces.
    // Called before each piece is given: it notes where the tag the parser waits in opens.
    std::size_t NextPiece(const xmlParserCtxt& parser);
    // A start tag as the parser delivers it, at `depth` (1 for the root), with `attributes`.
    SheetError::Limit Element(std::uint64_t depth, std::uint64_t attributes);
    // A start tag as the parser delivers it: its bytes from its own '<'. A tag the parser waited
    // in between pieces opens where it waited; one begun in the last piece opens at its last '<'
    // (XML allows none in a tag but its first; an HTML tag, which may hold one in a quoted value,
    // is then shorter than the piece, which is shorter than the bound).
    SheetError::Limit Tag(const xmlParserCtxt& parser);
    // The parser's dictionary of element, attribute and namespace names: it looks each name up in
    // chains that grow with their number, so thousands of names cost as many times the time; a
    // real part or page names a few hundred. Bounded once the parser is made; full when a name
    // may have found no room, and the parser then read past it.
    static void BoundNames(xmlParserCtxt& parser);
    static bool NamesFull(const xmlParserCtxt& parser);
    static constexpr std::size_t kNameBytes = 64 << 10;
    // Text as the parser delivers it, in pieces; a run of them ends at the next tag.
    SheetError::Limit Text(std::uint64_t bytes);
    void TagDelivered() { textRun_ = 0; }

    // A refusal for going past `limit` in `where` ("the part xl/sharedStrings.xml", "the page").
    SheetError Refusal(const std::string& where, SheetError::Limit limit) const;

private:
    const SheetLimits& limits_;
    std::uint64_t textRun_ = 0;
    // Where the tag the parser waited in before the last piece opens, counted from the input's
    // start, until a tag is delivered.
    std::optional<std::uint64_t> waitingTag_;
};

}  // namespace qlk::sheet
