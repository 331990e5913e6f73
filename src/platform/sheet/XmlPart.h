#pragma once
// A workbook's XML part read token by token while it unpacks, never held whole: libxml2's push
// parser takes it piece by piece and the reader pulls the start tags, end tags and texts it
// delivered. The parser's own state bounds it (MarkupGuard), and a part with a DTD is refused as
// the parser meets its declaration: spreadsheet programs write none, and its declarations would
// make the parser hold and add what no tag shows.
//
// A part is read in its own vocabulary: only elements of the namespaces it is written in are
// delivered, and an element of any other namespace (an extension's, a compatibility wrapper's)
// is passed over with everything inside it, so no extension can change what is read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sheet/MarkupGuard.h"
#include "platform/sheet/SheetReader.h"

namespace qlk::sheet {

class XmlPart {
public:
    // Fills `buffer` with the part's next bytes, up to `size`; 0 at its end. May throw.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;
    // A part's vocabulary: the namespaces its elements are read in.
    using Namespaces = std::span<const std::string_view>;
    // `name` names the part in refusals.
    XmlPart(std::string name, Namespaces vocabulary, const SheetLimits& limits, Source source);
    ~XmlPart();
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // The next token; false past the part's end, once the whole part was found well-formed.
    // A refusal or a part that is no well-formed XML throws SheetError.
    bool Next();
    bool IsStart() const { return Current().kind == TokenKind::Start; }
    bool IsEnd() const { return Current().kind == TokenKind::End; }
    // A start or end tag of the local name (without its namespace prefix).
    bool IsStart(std::string_view name) const { return IsStart() && Name() == name; }
    bool IsEnd(std::string_view name) const { return Current().kind == TokenKind::End && Name() == name; }
    // An attribute of the current start tag by its name, of no namespace (written without a
    // prefix), or by its local name in one of `namespaces`; empty when it has none.
    std::string Attribute(std::string_view name) const { return Attribute(name, {}); }
    std::string Attribute(std::string_view name, Namespaces namespaces) const;
    // At a start tag: the text up to its end tag (its children's text too), which is then the
    // current token.
    std::string ElementText();

    const std::string& PartName() const { return name_; }

    // The root element by its local name and namespace, whatever its vocabulary, once the parser
    // met its start tag; read no further than the piece that holds it. Nothing for a file that
    // ends, or stops being XML, before it.
    struct Element {
        std::string name, uri;
    };
    std::optional<Element> Root();

private:
    enum class TokenKind : std::uint8_t { Start, End, Text };
    struct Token {
        TokenKind kind;
        std::uint32_t at, size;  // the name or text in arena_
        std::uint32_t firstAttribute, attributes;
    };
    struct TokenAttribute {
        std::uint32_t nameAt, nameSize, valueAt, valueSize;
        std::uint32_t namespaceAt, namespaceSize;  // empty for an attribute of no namespace
    };
    friend struct XmlPartEvents;

    const Token& Current() const { return tokens_[current_]; }
    std::string_view Name() const { return Slice(Current().at, Current().size); }
    std::string_view Slice(std::uint32_t at, std::uint32_t size) const { return {arena_.data() + at, size}; }
    std::uint32_t Keep(std::string_view text);
    void Feed();
    void Refuse(SheetError error);
    bool InVocabulary(std::string_view uri) const;

    std::string name_;
    std::vector<std::string> vocabulary_;
    const SheetLimits& limits_;
    Source source_;
    MarkupGuard guard_;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser_;
    std::vector<char> piece_;
    // What the parser delivered from its last pieces, taken in order.
    std::string arena_;
    std::vector<Token> tokens_;
    std::vector<TokenAttribute> attributes_;
    std::size_t current_ = 0;
    std::uint64_t depth_ = 0;
    // Elements open inside one of another namespace, that one included.
    std::uint64_t foreignDepth_ = 0;
    // Namespace declarations of each open element, and all of them.
    std::vector<std::uint32_t> declared_;
    std::uint64_t declaredInScope_ = 0;
    bool ended_ = false;
    std::optional<SheetError> refusal_;
    std::optional<Element> root_;
};

}  // namespace qlk::sheet
