/*
 * Turns the bytes of an XML part into a queue of start, end and text tokens that callers take one
 * at a time. Next hands out queued tokens and, when none is left, has Feed read one more piece
 * from the source and push it through libxml2. The parser's callbacks in XmlPartEvents fill the
 * queue, with names, values and texts stored as offsets into one shared arena. A callback that
 * must refuse stores the error in the part, and Feed throws it once the parser has returned.
 */
#include "platform/sheet/XmlPart.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

namespace {

// The parser looks a prefix up through every namespace declaration in scope for each tag and
// attribute; a real part declares fewer than 20.
constexpr std::uint64_t kNamespacesInScope = 64;

// libxml2 passes null for an absent namespace, which becomes an empty view here and compares equal
// to an attribute of no namespace later.
std::string_view Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Feed takes the reason for a failure from xmlCtxtGetLastError instead, so the messages can be
// dropped.
void SilentParserMessage(void*, const char*, ...) {}

}  // namespace

// The parser's callbacks. The parser is C: nothing may be thrown through it, so a refusal is
// kept and the parser stopped.
struct XmlPartEvents {
    static XmlPart& Part(void* context) { return *static_cast<XmlPart*>(context); }

    template <typename Work>
    static void Guarded(XmlPart& part, Work&& work) {
        // Once a refusal is kept, later events change nothing, neither counters nor tokens.
        if (part.refusal_) return;
        try {
            work();
        } catch (const std::bad_alloc&) {
            part.Refuse(SheetError(Kind::TooLarge, "memory ran out reading the part " + part.name_, Limit::Memory));
        } catch (const std::length_error&) {
            // Strings and vectors throw length_error when asked to grow past their maximum size,
            // so it is reported just like exhausted memory.
            part.Refuse(SheetError(Kind::TooLarge, "memory ran out reading the part " + part.name_, Limit::Memory));
        }
    }

    static void StartElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* uri,
                             int namespaces, const xmlChar**, int attributes, int, const xmlChar** values) {
        XmlPart& part = Part(context);
        Guarded(part, [&] {
            // Namespace declarations are attributes the parser checks against each other too.
            const auto delivered = static_cast<std::uint64_t>(namespaces) + static_cast<std::uint64_t>(attributes);
            // The root has depth 1. The guard is asked before anything of the tag is stored, and
            // for foreign elements too.
            Limit passed = part.guard_.Element(++part.depth_, delivered);
            if (passed == Limit::None) passed = part.guard_.Tag(*part.parser_);
            if (passed != Limit::None) return part.Refuse(part.guard_.Refusal("the part " + part.name_, passed));
            // Pushed for foreign elements as well, because EndElement pops one entry for each end
            // tag. With 40 declarations on the root, a child with 24 reaches 64 and passes, while
            // one with 25 is refused; after the child closes, the count is 40 again.
            part.declared_.push_back(static_cast<std::uint32_t>(namespaces));
            part.declaredInScope_ += static_cast<std::uint64_t>(namespaces);
            if (part.declaredInScope_ > kNamespacesInScope)
                return part.Refuse(SheetError(Kind::Damaged, "the part " + part.name_ + " has more than " +
                                                                 std::to_string(kNamespacesInScope) +
                                                                 " namespace declarations in scope"));
            // Taken before the vocabulary test, so a root of a foreign namespace is recorded as
            // well.
            if (part.depth_ == 1 && !part.root_)
                part.root_ = XmlPart::Element{std::string(Text(localName)), std::string(Text(uri))};
            if (part.foreignDepth_ > 0 || !part.InVocabulary(Text(uri))) {
                // Counts nesting, not just a flag. In a foreign element holding one child the
                // count goes 1, 2, 1, 0, so the child is skipped even if its own namespace is in
                // the vocabulary, and delivery resumes only after the outer end tag.
                ++part.foreignDepth_;
                return;
            }
            // The token owns the run of attributes_ that starts at the present size, so its
            // attributes must be appended with no others between them.
            XmlPart::Token token{XmlPart::TokenKind::Start, 0, 0, static_cast<std::uint32_t>(part.attributes_.size()),
                                 static_cast<std::uint32_t>(attributes)};
            const std::string_view name = Text(localName);
            token.at = part.Keep(name);
            token.size = static_cast<std::uint32_t>(name.size());
            // Each attribute: local name, prefix, namespace, value and the value's end.
            for (int i = 0; i < attributes; ++i) {
                // Five pointers describe one attribute, so attribute 1 starts at values[5].
                const xmlChar* const* attribute = values + 5 * i;
                const std::string_view attributeName = Text(attribute[0]);
                const std::string_view attributeNamespace = Text(attribute[2]);
                // The value is not null-terminated; its length is the end pointer minus the start
                // pointer.
                const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                             static_cast<std::size_t>(attribute[4] - attribute[3]));
                const std::uint32_t nameAt = part.Keep(attributeName);
                const std::uint32_t namespaceAt = part.Keep(attributeNamespace);
                const std::uint32_t valueAt = part.Keep(value);
                part.attributes_.push_back({nameAt, static_cast<std::uint32_t>(attributeName.size()), valueAt,
                                            static_cast<std::uint32_t>(value.size()), namespaceAt,
                                            static_cast<std::uint32_t>(attributeNamespace.size())});
            }
            part.tokens_.push_back(token);
        });
    }

    static void EndElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*) {
        XmlPart& part = Part(context);
        Guarded(part, [&] {
            // Undoes the steps of StartElement in step with it, for foreign elements too, before
            // deciding whether the tag is delivered.
            --part.depth_;
            part.guard_.TagDelivered();
            if (!part.declared_.empty()) {
                part.declaredInScope_ -= part.declared_.back();
                part.declared_.pop_back();
            }
            // The foreign element's own end tag is dropped here as its start was, so queued start
            // and end tags stay balanced, which ElementText relies on.
            if (part.foreignDepth_ > 0) {
                --part.foreignDepth_;
                return;
            }
            const std::string_view name = Text(localName);
            part.tokens_.push_back(
                {XmlPart::TokenKind::End, part.Keep(name), static_cast<std::uint32_t>(name.size()), 0, 0});
        });
    }

    static void Characters(void* context, const xmlChar* characters, int length) {
        XmlPart& part = Part(context);
        Guarded(part, [&] {
            // Foreign text counts towards the limit as well, since it is tested before being
            // dropped.
            if (const Limit passed = part.guard_.Text(static_cast<std::uint64_t>(length)); passed != Limit::None)
                return part.Refuse(part.guard_.Refusal("the part " + part.name_, passed));
            if (part.foreignDepth_ > 0) return;
            const std::string_view text(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length));
            // Pieces of one text make one token; its bytes are the arena's last.
            if (!part.tokens_.empty() && part.tokens_.back().kind == XmlPart::TokenKind::Text) {
                // Foreign content stores nothing in the arena, so text on both sides of a foreign
                // element joins into one token. Only a text still queued can grow: one that
                // continues in a later piece may arrive as a second text token.
                part.Keep(text);
                part.tokens_.back().size += static_cast<std::uint32_t>(text.size());
            } else {
                part.tokens_.push_back(
                    {XmlPart::TokenKind::Text, part.Keep(text), static_cast<std::uint32_t>(text.size()), 0, 0});
            }
        });
    }

    static void Doctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        XmlPart& part = Part(context);
        part.Refuse(SheetError(Kind::Damaged, "the part " + part.name_ + " declares a DTD"));
    }
};

// The vocabulary is copied, but limits is kept by reference and must outlive the part.
XmlPart::XmlPart(std::string name, Namespaces vocabulary, const SheetLimits& limits, Source source)
    : name_(std::move(name)),
      vocabulary_(vocabulary.begin(), vocabulary.end()),
      limits_(limits),
      source_(std::move(source)),
      guard_(limits),
      parser_(nullptr, xmlFreeParserCtxt) {
    static std::once_flag initialised;
    std::call_once(initialised, xmlInitParser);
    xmlSAXHandler handler{};
    // Without this mark libxml2 would not use the namespace-aware element callbacks set below.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = XmlPartEvents::StartElement;
    handler.endElementNs = XmlPartEvents::EndElement;
    handler.characters = XmlPartEvents::Characters;
    // Whitespace and CDATA sections take the same path as plain text, so they merge with the text
    // around them.
    handler.ignorableWhitespace = XmlPartEvents::Characters;
    handler.cdataBlock = XmlPartEvents::Characters;
    handler.internalSubset = XmlPartEvents::Doctype;
    handler.warning = SilentParserMessage;
    handler.error = SilentParserMessage;
    handler.fatalError = SilentParserMessage;
    // The parser copies the handler, so the local one may go. It keeps this as the callbacks'
    // context, so the object must stay at its address.
    parser_.reset(xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr));
    if (!parser_) throw std::bad_alloc();
    // Nothing from the network. The parser's own limits on what it holds give way to ours, which
    // it meets first and which say what was too large; its dictionary of names has its own.
    xmlCtxtUseOptions(parser_.get(), XML_PARSE_NONET | XML_PARSE_HUGE);
    MarkupGuard::BoundNames(*parser_);
}

XmlPart::~XmlPart() = default;

// Returns an offset, not a pointer, because the arena may move as it grows. With "row" stored,
// keeping "c" returns 3. Offsets hold until Next clears the arena.
std::uint32_t XmlPart::Keep(std::string_view text) {
    const auto at = static_cast<std::uint32_t>(arena_.size());
    arena_.append(text);
    return at;
}

bool XmlPart::InVocabulary(std::string_view uri) const {
    return std::find(vocabulary_.begin(), vocabulary_.end(), uri) != vocabulary_.end();
}

// The first refusal wins. It is only stored, since this runs inside the parser's callbacks.
void XmlPart::Refuse(SheetError error) {
    if (refusal_) return;
    refusal_ = std::move(error);
    xmlStopParser(parser_.get());
}

void XmlPart::Feed() {
    if (limits_.cancel && limits_.cancel->load()) throw SheetError(Kind::Cancelled, "the reading was cancelled");
    const std::size_t size = guard_.NextPiece(*parser_);
    if (piece_.size() < size) piece_.resize(size);
    const std::size_t bytes = source_(piece_.data(), size);
    if (bytes == 0) {
        // Set before the final call, because the parser also reaches its end state on a normal
        // finish, which must not count as an early stop below. The closing call makes the parser
        // report an unclosed element or an empty part.
        ended_ = true;
        xmlParseChunk(parser_.get(), nullptr, 0, 1);
    } else {
        xmlParseChunk(parser_.get(), piece_.data(), static_cast<int>(bytes), 0);
    }
    // Comes first, since Refuse has stopped the parser and the tests below could report that stop
    // instead of its cause.
    if (refusal_) throw *refusal_;
    if (!parser_->wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(parser_.get());
        std::string reason = error && error->message ? error->message : "";
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        throw SheetError(Kind::Damaged, "the part " + name_ + " is no well-formed XML: " + reason);
    }
    // The parser stops by itself, its form still whole, when a name finds no room in its
    // dictionary or memory runs out: what it delivered is not the whole part.
    if (parser_->errNo == XML_ERR_NO_MEMORY || (!ended_ && parser_->instate == XML_PARSER_EOF)) {
        // Asked before the memory error, so a full dictionary is reported as Damaged even if the
        // parser also set its out-of-memory code.
        if (MarkupGuard::NamesFull(*parser_))
            throw SheetError(Kind::Damaged, "the part " + name_ + " names more elements and attributes than " +
                                                std::to_string(MarkupGuard::kNameBytes) + " bytes hold");
        if (parser_->errNo == XML_ERR_NO_MEMORY)
            throw SheetError(Kind::TooLarge, "memory ran out reading the part " + name_, Limit::Memory);
        throw SheetError(Kind::Damaged, "the parser stopped reading the part " + name_);
    }
    if (const Limit passed = guard_.Held(*parser_); passed != Limit::None)
        throw guard_.Refusal("the part " + name_, passed);
}

bool XmlPart::Next() {
    if (current_ + 1 < tokens_.size()) {
        ++current_;
        return true;
    }
    // Tokens index into the other two stores, so all three are cleared together. Views of the old
    // names and texts end here.
    tokens_.clear();
    attributes_.clear();
    arena_.clear();
    current_ = 0;
    // A piece may yield no token, for instance when it ends inside a tag or holds only foreign
    // content.
    while (tokens_.empty()) {
        // The last Feed has already passed its checks. The queue is empty now, so the current
        // token must not be read after false.
        if (ended_) return false;
        Feed();
    }
    return true;
}

// Before the root is found, damage yields nothing, while a limit or a cancellation is thrown on.
// Once it is found, a SheetError from that piece is set aside here; a stored refusal is thrown
// again by a later Feed.
std::optional<XmlPart::Element> XmlPart::Root() {
    try {
        while (!root_ && !ended_) Feed();
    } catch (const SheetError& e) {
        // What the piece holds after the root's tag is for the reading to find; a file that is
        // no XML before it has none.
        if (!root_ && e.kind() != Kind::Damaged) throw;
    }
    return root_;
}

std::string XmlPart::Attribute(std::string_view name, Namespaces namespaces) const {
    const Token& token = Current();
    if (token.kind != TokenKind::Start) return {};
    for (std::uint32_t i = 0; i < token.attributes; ++i) {
        const TokenAttribute& attribute = attributes_[token.firstAttribute + i];
        // Attributes of different namespaces may share a local name, so the search goes on past a
        // name whose namespace does not fit. With r="A1" and x:r="7", asking for r alone gives A1,
        // and asking with x's namespace gives 7.
        if (Slice(attribute.nameAt, attribute.nameSize) != name) continue;
        const std::string_view attributeNamespace = Slice(attribute.namespaceAt, attribute.namespaceSize);
        const bool wanted = namespaces.empty() ? attributeNamespace.empty()
                                               : std::find(namespaces.begin(), namespaces.end(), attributeNamespace) !=
                                                     namespaces.end();
        if (wanted) return std::string(Slice(attribute.valueAt, attribute.valueSize));
    }
    // A missing attribute and one with an empty value give the same result.
    return {};
}

std::string XmlPart::ElementText() {
    std::string text;
    // For an element holding a, a child with b, then c, the child's end tag finds nested at 1 and
    // lowers it to 0, and the next end tag finds 0 and stops, giving "abc".
    std::uint64_t nested = 0;
    while (Next()) {
        const Token& token = Current();
        if (token.kind == TokenKind::Text) {
            text += Slice(token.at, token.size);
            // Tested after each token is added, so a text of exactly the limit passes and one byte
            // more is refused.
            if (text.size() > limits_.textBytes) throw guard_.Refusal("the part " + name_, Limit::TextBytes);
        } else if (token.kind == TokenKind::Start) {
            ++nested;
        } else if (nested-- == 0) {
            break;
        }
    }
    return text;
}

}  // namespace qlk::sheet
