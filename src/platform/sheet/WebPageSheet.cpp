#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <memory>
#include <new>

#include "platform/sheet/DecodedFile.h"
#include "platform/sheet/MarkupGuard.h"
#include "platform/sheet/PageCharset.h"
#include "platform/sheet/SheetBuilder.h"
#include "platform/sheet/SheetFormats.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

bool LooksLikeWebPage(std::string_view bytes) {
    // A page in UTF-16 or UTF-32 is told by its text.
    std::string decoded;
    if (const std::optional<qlk::text::TextEncoding> wide = qlk::text::WideEncoding(bytes)) {
        qlk::text::TextDecoder(*wide).Decode(bytes.substr(0, 2048), true, decoded);
        bytes = decoded;
    }
    std::string head;
    for (char c : bytes.substr(0, 512)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t start = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string::npos) return false;
    const std::string_view text = std::string_view(head).substr(start);
    for (const char* opening : {"<!doctype html", "<html", "<table", "<?xml", "<meta", "<head", "<body", "<style"})
        if (text.starts_with(opening)) return true;
    return false;
}

namespace {

// A page declares its charset at its start.
constexpr std::size_t kCharsetHeadBytes = 4 << 10;

// The reader's place in the page as the parser walks it. The parser is C: nothing may be thrown
// through it, so a refusal is kept and the parser stopped.
struct TablePage {
    SheetBuilder& cells;
    const SheetLimits& limits;
    MarkupGuard guard{limits};
    htmlParserCtxtPtr parser = nullptr;
    std::exception_ptr failure;
    bool anyCell = false;
    std::int64_t row = -1;
    std::uint64_t column = 0;
    bool inCell = false;
    std::uint64_t span = 1;
    std::string text;
    bool space = false;  // white space read since the text's last character

    void Fail() {
        failure = std::current_exception();
        xmlStopParser(parser);
    }
    // The cell's text grew: it is one text however many tags it runs across.
    void TextGrew() {
        if (text.size() > limits.textBytes) throw guard.Refusal("the page", Limit::TextBytes);
        cells.CheckRoom(text.size());
    }
    void EndCell() {
        if (!inCell) return;
        inCell = false;
        cells.Set(static_cast<std::uint64_t>(row), column, std::move(text));
        text.clear();
        space = false;
        column += span;
    }
};

std::string_view Name(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

// A browser reads a column span past 1000 as 1000.
std::uint64_t ColumnSpan(const xmlChar** attributes) {
    for (; attributes && attributes[0]; attributes += 2) {
        if (Name(attributes[0]) != "colspan" || !attributes[1]) continue;
        const std::string_view value = Name(attributes[1]);
        unsigned span = 0;
        std::from_chars(value.data(), value.data() + value.size(), span);
        return std::clamp(span, 1u, 1000u);
    }
    return 1;
}

void TableElementStarts(void* context, const xmlChar* element, const xmlChar** attributes) {
    auto& page = *static_cast<TablePage*>(context);
    if (page.failure) return;
    try {
        // The parser holds every element still open; it closes many of its own, so its count is the depth.
        std::uint64_t attributeCount = 0;
        for (const xmlChar** attribute = attributes; attribute && attribute[0]; attribute += 2) ++attributeCount;
        const auto depth = static_cast<std::uint64_t>(std::max(page.parser->nameNr, 0));
        Limit passed = page.guard.Element(depth, attributeCount);
        if (passed == Limit::None) passed = page.guard.Tag(*page.parser);
        if (passed != Limit::None) throw page.guard.Refusal("the page", passed);
        const std::string_view name = Name(element);
        if (name == "tr") {
            page.EndCell();
            ++page.row;
            page.column = 0;
        } else if (name == "td" || name == "th") {
            page.EndCell();
            if (page.row < 0) page.row = 0;
            page.inCell = page.anyCell = true;
            page.span = ColumnSpan(attributes);
        } else if (name == "br" && page.inCell) {
            page.text += '\n';
            page.space = false;
            page.TextGrew();
        }
    } catch (...) {
        page.Fail();
    }
}

void TableElementEnds(void* context, const xmlChar* element) {
    auto& page = *static_cast<TablePage*>(context);
    if (page.failure) return;
    try {
        page.guard.TagDelivered();
        const std::string_view name = Name(element);
        if (name == "td" || name == "th" || name == "tr" || name == "table") page.EndCell();
    } catch (...) {
        page.Fail();
    }
}

// A cell's text as a browser shows it: runs of white space (a no-break space too) as one space,
// none at its ends.
void TableCharacters(void* context, const xmlChar* characters, int length) {
    auto& page = *static_cast<TablePage*>(context);
    if (page.failure) return;
    try {
        if (const Limit passed = page.guard.Text(static_cast<std::uint64_t>(length)); passed != Limit::None)
            throw page.guard.Refusal("the page", passed);
        if (!page.inCell) return;
        const std::string_view chunk(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length));
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const char c = chunk[i];
            const bool noBreak = c == '\xC2' && i + 1 < chunk.size() && chunk[i + 1] == '\xA0';
            if (noBreak || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
                i += noBreak;
                page.space = !page.text.empty() && page.text.back() != '\n';
                continue;
            }
            if (page.space) page.text += ' ';
            page.space = false;
            page.text += c;
        }
        page.TextGrew();
    } catch (...) {
        page.Fail();
    }
}

// Scripts and style sheets show nothing.
void IgnoredBlock(void*, const xmlChar*, int) {}
void IgnoredMessage(void*, const char*, ...) {}

// The HTML push parser lets go of what it has read only inside texts and tags: behind comments,
// instructions and sections it keeps every byte it was given, and a page of them would stay
// whole in its buffer. Between pieces, in content, what it read is let go here, as the XML parser
// does for itself; the looking for a token's end then starts again at the token.
// The HTML parser reads past a name that found no room in its dictionary, dropping it: such a
// page is not read.
void RefuseIfNamesFull(const htmlParserCtxt& parser) {
    if (MarkupGuard::NamesFull(parser))
        throw SheetError(Kind::Damaged, "the page names more elements and attributes than " +
                                            std::to_string(MarkupGuard::kNameBytes) + " bytes hold");
}

void LetGoOfReadInput(htmlParserCtxt& parser) {
    constexpr std::ptrdiff_t kKeptBehind = 64 << 10;
    if (parser.instate != XML_PARSER_CONTENT || !parser.input || !parser.input->buf || !parser.input->cur ||
        parser.input->cur - parser.input->base < kKeptBehind)
        return;
    xmlParserInputShrink(parser.input);
    parser.checkIndex = 0;
}

}  // namespace

Sheet ReadHtmlTables(FilePieces& file, const SheetLimits& limits) {
    std::string head(kCharsetHeadBytes, '\0');
    head.resize(file.Read(head.data(), head.size()));
    DecodedFile text(file, limits, DeclaredCharset(head));
    SheetBuilder cells(limits, true);
    TablePage page{cells, limits};
    htmlSAXHandler handler{};
    handler.startElement = TableElementStarts;
    handler.endElement = TableElementEnds;
    handler.characters = TableCharacters;
    handler.ignorableWhitespace = TableCharacters;
    handler.cdataBlock = IgnoredBlock;
    handler.warning = IgnoredMessage;
    handler.error = IgnoredMessage;
    std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> parser(
        htmlCreatePushParserCtxt(&handler, &page, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8), htmlFreeParserCtxt);
    if (!parser) throw std::bad_alloc();
    page.parser = parser.get();
    htmlCtxtUseOptions(parser.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                         HTML_PARSE_IGNORE_ENC);
    MarkupGuard::BoundNames(*parser);
    // Read and decoded piece by piece as the parser takes it, never held whole. After each piece
    // the parser's state is checked.
    std::string piece;
    while (!page.failure && text.Next(piece, page.guard.NextPiece(*parser))) {
        // The parser's look-ahead for a tag's end resumes past quotes it forgot it was in, and
        // would wait for a later tag: it looks again from the tag's start.
        if (parser->instate == XML_PARSER_START_TAG) parser->checkIndex = 0;
        htmlParseChunk(parser.get(), piece.data(), static_cast<int>(piece.size()), 0);
        if (page.failure) break;
        RefuseIfNamesFull(*parser);
        LetGoOfReadInput(*parser);
        if (const Limit passed = page.guard.Held(*parser); passed != Limit::None)
            throw page.guard.Refusal("the page", passed);
    }
    if (!page.failure) htmlParseChunk(parser.get(), nullptr, 0, 1);
    if (page.failure) std::rethrow_exception(page.failure);
    RefuseIfNamesFull(*parser);
    page.EndCell();
    if (!page.anyCell) throw SheetError(Kind::Unknown, "a web page without a table");
    cells.MarkBadByteLine(text.BadByteLine());
    return cells.Take();
}

}  // namespace qlk::sheet
