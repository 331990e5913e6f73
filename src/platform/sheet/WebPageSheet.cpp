#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/sheet/DecodedFile.h"
#include "platform/sheet/MarkupGuard.h"
#include "platform/sheet/PageCharset.h"
#include "platform/sheet/SheetBuilder.h"
#include "platform/sheet/SheetFormats.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

namespace {

// Elements a page may open with, its first table anywhere after them.
constexpr std::string_view kOpeningElements[] = {
    "a",      "b",        "base", "body",  "br",   "caption",  "center", "col", "colgroup", "div",  "font",   "form",
    "frame",  "frameset", "h1",   "h2",    "h3",   "h4",       "h5",     "h6",  "head",     "hr",   "html",   "i",
    "iframe", "img",      "link", "meta",  "nobr", "noscript", "p",      "pre", "script",   "span", "strong", "style",
    "table",  "tbody",    "td",   "tfoot", "th",   "thead",    "title",  "tr",  "u",
};

}  // namespace

bool LooksLikeWebPage(std::string_view bytes) {
    // A page in UTF-16 or UTF-32 is told by its text.
    std::string decoded;
    if (const std::optional<qlk::text::TextEncoding> wide = qlk::text::WideEncoding(bytes)) {
        qlk::text::TextDecoder(*wide).Decode(bytes.substr(0, 2048), true, decoded);
        bytes = decoded;
    }
    std::string head;
    for (char c : bytes.substr(0, 4096)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // Comments before the markup, as the one a browser marks a saved page with.
    while ((at = head.find_first_not_of(" \t\r\n\f", at)) != std::string::npos && head.compare(at, 4, "<!--") == 0) {
        at = head.find("-->", at + 4);
        // A comment longer than the head opens markup all the same.
        if (at == std::string::npos) return true;
        at += 3;
    }
    if (at == std::string::npos) return false;
    const std::string_view text = std::string_view(head).substr(at);
    if (text.starts_with("<!doctype html") || text.starts_with("<?xml")) return true;
    if (!text.starts_with('<')) return false;
    // An element's name, ended as a tag's name ends.
    const std::size_t end = text.find_first_of(" \t\r\n\f/>", 1);
    if (end == std::string_view::npos) return false;
    const std::string_view name = text.substr(1, end - 1);
    return std::find(std::begin(kOpeningElements), std::end(kOpeningElements), name) != std::end(kOpeningElements);
}

namespace {

// A page declares its charset at its start.
constexpr std::size_t kCharsetHeadBytes = 4 << 10;

// Columns a cell merged down covers in the rows below its own: for each column of a sheet, the
// last row a cell above covers it through; they end where a row group or the table ends. Only
// columns a sheet has are kept, and a row's first free column is found in steps of the tree's
// height, so however many cells a page merges its rows cost no more than a sheet's width to hold
// and a few steps each to place.
class MergedDown {
public:
    void Clear() {
        if (!lowest_.empty()) Assign(1, 0, kColumns, 0, kColumns, kNone);
    }
    // The first column from `column` on that no cell of a row above covers in `row`.
    std::uint64_t FreeFrom(std::uint64_t column, std::int64_t row) {
        if (lowest_.empty() || column >= kColumns) return column;
        return FirstFree(1, 0, kColumns, column, row);
    }
    // A cell of `row` over `columns` from `column` merged down through row `through`; it takes
    // the columns it reaches over from cells above.
    void Cover(std::uint64_t column, std::uint64_t columns, std::int64_t row, std::int64_t through) {
        if (through <= row || column >= kColumns) return;
        if (lowest_.empty()) {
            lowest_.assign(2 * kColumns, kNone);
            pending_.assign(2 * kColumns, kNothingPending);
        }
        Assign(1, 0, kColumns, column, std::min<std::uint64_t>(column + columns, kColumns), through);
    }

private:
    static constexpr std::uint64_t kColumns = kMaxSheetColumns;  // a power of two
    static constexpr std::int64_t kNone = -1;
    static constexpr std::int64_t kNothingPending = INT64_MIN;

    // Node `node` stands for the columns [low, high); its halves are nodes 2 node and 2 node + 1.
    void HandDown(std::size_t node) {
        if (pending_[node] == kNothingPending) return;
        for (const std::size_t half : {2 * node, 2 * node + 1}) lowest_[half] = pending_[half] = pending_[node];
        pending_[node] = kNothingPending;
    }
    void Assign(std::size_t node, std::uint64_t low, std::uint64_t high, std::uint64_t from, std::uint64_t to,
                std::int64_t through) {
        if (to <= low || high <= from) return;
        if (from <= low && high <= to) {
            lowest_[node] = pending_[node] = through;
            return;
        }
        HandDown(node);
        const std::uint64_t middle = (low + high) / 2;
        Assign(2 * node, low, middle, from, to, through);
        Assign(2 * node + 1, middle, high, from, to, through);
        lowest_[node] = std::min(lowest_[2 * node], lowest_[2 * node + 1]);
    }
    std::uint64_t FirstFree(std::size_t node, std::uint64_t low, std::uint64_t high, std::uint64_t from,
                            std::int64_t row) {
        if (high <= from || lowest_[node] >= row) return kColumns;
        if (high - low == 1) return low;
        HandDown(node);
        const std::uint64_t middle = (low + high) / 2;
        const std::uint64_t left = FirstFree(2 * node, low, middle, from, row);
        return left != kColumns ? left : FirstFree(2 * node + 1, middle, high, from, row);
    }

    // By node: the lowest row through which a column of its columns is covered, and the row
    // through which all of them are, not yet handed down to its halves.
    std::vector<std::int64_t> lowest_, pending_;
};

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
    MergedDown mergedDown;
    std::vector<std::size_t> merges;  // of the row group, as the cells keep them
    // Tables open inside the cell: their rows and cells are lines and words of its text.
    std::uint64_t innerTables = 0;
    std::string text;
    bool space = false;      // white space read since the text's last character
    bool lineBreak = false;  // a block ended or began since the text's last character

    void Fail() {
        failure = std::current_exception();
        xmlStopParser(parser);
    }
    // The cell's text grew: it is one text however many tags it runs across.
    void TextGrew() {
        if (text.size() > limits.textBytes) throw guard.Refusal("the page", Limit::TextBytes);
        cells.CheckRoom(text.size());
    }
    void StartRow() {
        EndCell();
        ++row;
        column = mergedDown.FreeFrom(0, row);
    }
    void StartCell(std::uint64_t columns, std::uint64_t rows) {
        EndCell();
        if (row < 0) row = 0;
        column = mergedDown.FreeFrom(column, row);
        inCell = anyCell = true;
        span = columns;
        const std::int64_t through = rows == 0 ? INT64_MAX : row + static_cast<std::int64_t>(rows) - 1;
        mergedDown.Cover(column, columns, row, through);
        if (columns > 1 || through > row)
            merges.push_back(cells.Merge(static_cast<std::uint64_t>(row), column, static_cast<std::uint64_t>(through),
                                         column + columns - 1));
    }
    void EndCell() {
        if (!inCell) return;
        inCell = false;
        innerTables = 0;
        // A line break that ends the cell shows no line of its own.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        cells.Set(static_cast<std::uint64_t>(row), column, std::move(text));
        text.clear();
        space = lineBreak = false;
        column += span;
    }
    // Merged cells reach no further than their row group.
    void EndRowGroup() {
        EndCell();
        mergedDown.Clear();
        for (const std::size_t merge : merges)
            cells.EndMerge(merge, static_cast<std::uint64_t>(std::max<std::int64_t>(row, 0)));
        merges.clear();
    }
};

std::string_view Name(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

// A span as a browser reads it: leading white space and a plus sign let pass, the digits up to
// the first other character, a value past `most` as `most`; nothing when there are no digits.
std::optional<std::uint64_t> Span(const xmlChar** attributes, std::string_view name, std::uint64_t most) {
    for (; attributes && attributes[0]; attributes += 2) {
        if (Name(attributes[0]) != name || !attributes[1]) continue;
        std::string_view value = Name(attributes[1]);
        value.remove_prefix(std::min(value.find_first_not_of(" \t\r\n\f"), value.size()));
        if (value.starts_with('+')) value.remove_prefix(1);
        std::uint64_t span = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), span);
        if (error == std::errc::result_out_of_range) return most;
        if (error != std::errc()) return std::nullopt;
        return std::min(span, most);
    }
    return std::nullopt;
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
        const bool cell = name == "td" || name == "th";
        if (page.innerTables > 0 || (page.inCell && name == "table")) {
            // A table inside a cell: a line of its text for each of its rows, a space between its cells.
            if (name == "table") ++page.innerTables;
            if (name == "table" || name == "tr") page.lineBreak = true;
            if (cell) page.space = !page.text.empty() && page.text.back() != '\n';
        } else if (name == "tr") {
            page.StartRow();
        } else if (cell) {
            // A browser reads a column span of 0 as 1 and one past 1000 as 1000; a row span of 0
            // reaches to its row group's end.
            page.StartCell(std::max<std::uint64_t>(Span(attributes, "colspan", 1000).value_or(1), 1),
                           Span(attributes, "rowspan", 65534).value_or(1));
        } else if (name == "table" || name == "thead" || name == "tbody" || name == "tfoot") {
            page.EndRowGroup();
        }
        if (name == "br" && page.inCell) {
            page.text += '\n';
            page.space = page.lineBreak = false;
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
        if (page.innerTables > 0) {
            if (name == "table") {
                --page.innerTables;
                page.lineBreak = true;
            }
        } else if (name == "table" || name == "thead" || name == "tbody" || name == "tfoot") {
            page.EndRowGroup();
        } else if (name == "td" || name == "th" || name == "tr") {
            page.EndCell();
        }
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
            if (page.lineBreak && !page.text.empty() && page.text.back() != '\n')
                page.text += '\n';
            else if (page.space && !page.lineBreak)
                page.text += ' ';
            page.space = page.lineBreak = false;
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
    cells.MarkBadBytes(text);
    return cells.Take();
}

}  // namespace qlk::sheet
