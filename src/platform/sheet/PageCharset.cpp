/*
 * Finds the character set a page or XML text declares about itself, before its bytes are decoded.
 * DeclaredCharset first tries the encoding of an XML declaration, then walks the tags in order
 * until a meta names one, passing over comments and the content of text elements. Attributes reads
 * each tag and tells where it ends, so that markup characters inside quoted values are not taken
 * for tags. The helpers compare with lower-case names and rely on DeclaredCharset having lowered
 * the text first.
 */
#include "platform/sheet/PageCharset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace qlk::sheet {

namespace {

constexpr std::string_view kBlanks = " \t\n\f\r";

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// A tag's attributes, from just after its name, as the tokenizer reads them: a value in quotes may
// hold ">" and blanks. Sets `end` to the place after the tag's ">" (or the text's end).
std::map<std::string, std::string> Attributes(std::string_view text, std::size_t at, std::size_t& end) {
    std::map<std::string, std::string> attributes;
    auto skipBlanks = [&] {
        while (at < text.size() && IsBlank(text[at])) ++at;
    };
    while (true) {
        skipBlanks();
        if (at >= text.size() || text[at] == '>') break;
        if (text[at] == '/') {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        // The first character is taken whatever it is, so even a stray "=" moves the reading on
        // and the loop cannot stall.
        do ++at;
        while (at < text.size() && !IsBlank(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/');
        const std::string name(text.substr(nameStart, at - nameStart));
        skipBlanks();
        std::string value;
        if (at < text.size() && text[at] == '=') {
            ++at;
            skipBlanks();
            if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
                const std::size_t close = text.find(text[at], at + 1);
                // A quote left open takes the rest of the text as its value, and the tag then ends
                // with the text.
                const std::size_t valueEnd = close == std::string_view::npos ? text.size() : close;
                value = text.substr(at + 1, valueEnd - at - 1);
                at = std::min(valueEnd + 1, text.size());
            } else {
                // A "/" belongs to an unquoted value, so content=text/html is read whole.
                const std::size_t valueStart = at;
                while (at < text.size() && !IsBlank(text[at]) && text[at] != '>') ++at;
                value = text.substr(valueStart, at - valueStart);
            }
        }
        attributes.emplace(name, value);  // the first of a name counts
    }
    end = std::min(at + 1, text.size());
    return attributes;
}

// The charset a content type names, "charset = x" with blanks or quotes too.
std::string CharsetOfContentType(std::string_view content) {
    for (std::size_t at = 0; (at = content.find("charset", at)) != std::string_view::npos;) {
        at += 7;
        while (at < content.size() && IsBlank(content[at])) ++at;
        // The word without a "=" after it names nothing; the search goes on behind it, so "charset
        // charset=x" still gives x.
        if (at >= content.size() || content[at] != '=') continue;
        ++at;
        while (at < content.size() && IsBlank(content[at])) ++at;
        if (at >= content.size()) return {};
        if (content[at] == '"' || content[at] == '\'') {
            const std::size_t close = content.find(content[at], at + 1);
            // A quote that is never closed yields no name at all, unlike in Attributes.
            return close == std::string_view::npos ? std::string()
                                                   : std::string(content.substr(at + 1, close - at - 1));
        }
        const std::size_t end = content.find_first_of(" \t\n\f\r;", at);
        return std::string(content.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    }
    return {};
}

// Elements whose content is text, never markup: a meta written there declares nothing.
constexpr std::array<std::string_view, 9> kTextElements = {"script", "style",   "title",    "textarea", "xmp",
                                                           "iframe", "noembed", "noframes", "noscript"};

}  // namespace

// Returns the name in lower case, or an empty string when nothing is declared. It is returned as
// found, without a check that such a character set exists.
std::string DeclaredCharset(std::string_view bytes) {
    std::string head;
    head.reserve(bytes.size());
    // Dropping the zero bytes lets ASCII markup stored as UTF-16 be searched like single-byte
    // text, in either byte order.
    for (char c : bytes)
        if (c != '\0') head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view text = head;
    // The bytes of a UTF-8 or UTF-16 byte order mark may stand before the declaration, so they are
    // skipped along with blanks.
    const std::size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF\xFF\xFE");
    if (start != std::string_view::npos && text.substr(start).starts_with("<?xml")) {
        std::size_t end = 0;
        // The text is cut before "?>" so that the question mark is not read as an attribute. A
        // missing or empty encoding falls through to the search for a meta.
        const auto declaration = Attributes(text.substr(0, text.find("?>", start)), start + 5, end);
        if (const auto encoding = declaration.find("encoding");
            encoding != declaration.end() && !encoding->second.empty())
            return encoding->second;
    }
    for (std::size_t at = 0; (at = text.find('<', at)) != std::string_view::npos;) {
        if (text.substr(at).starts_with("<!--")) {
            const std::size_t close = text.find("-->", at + 4);
            // A comment that never closes swallows the rest, so no later meta can count.
            if (close == std::string_view::npos) break;
            at = close + 3;
            continue;
        }
        if (at + 1 >= text.size() || !IsLetter(text[at + 1])) {
            // An end tag, a doctype or an instruction; or a "<" that is text.
            const bool markup =
                at + 1 < text.size() && (text[at + 1] == '/' || text[at + 1] == '!' || text[at + 1] == '?');
            // Markup is passed up to its ">"; without one, the place becomes the text's end and
            // the next search stops the loop. A "<" that is plain text is stepped over alone,
            // since a tag may follow directly.
            at = markup ? std::min(text.find('>', at), text.size()) : at + 1;
            continue;
        }
        std::size_t nameEnd = at + 1;
        while (nameEnd < text.size() && !IsBlank(text[nameEnd]) && text[nameEnd] != '/' && text[nameEnd] != '>')
            ++nameEnd;
        const std::string_view name = text.substr(at + 1, nameEnd - at - 1);
        std::size_t end = 0;
        const auto attributes = Attributes(text, nameEnd, end);
        // Going on from the end of the whole tag keeps a "<" in a quoted value from opening
        // another.
        at = end;
        if (name == "meta") {
            if (const auto charset = attributes.find("charset"); charset != attributes.end()) {
                const std::string_view label = charset->second;
                const std::size_t first = label.find_first_not_of(kBlanks);
                // A blank charset does not settle the matter: the same tag may still declare one
                // through http-equiv and content, and if not, later tags are read.
                if (first != std::string_view::npos)
                    return std::string(label.substr(first, label.find_last_not_of(kBlanks) - first + 1));
            }
            const auto pragma = attributes.find("http-equiv");
            const auto content = attributes.find("content");
            if (pragma != attributes.end() && pragma->second == "content-type" && content != attributes.end())
                if (std::string charset = CharsetOfContentType(content->second); !charset.empty()) return charset;
        } else if (std::find(kTextElements.begin(), kTextElements.end(), name) != kTextElements.end()) {
            // Its text runs to its own end tag.
            const std::string close = "</" + std::string(name);
            std::size_t found = at;
            while ((found = text.find(close, found)) != std::string_view::npos) {
                const std::size_t after = found + close.size();
                // The name must end here, so "</titles>" does not close a title.
                if (after >= text.size() || IsBlank(text[after]) || text[after] == '>' || text[after] == '/') break;
                found = after;
            }
            if (found == std::string_view::npos) break;
            // Left at the "<" of the end tag, which the next round passes over like any other end
            // tag.
            at = found;
        }
    }
    return {};
}

}  // namespace qlk::sheet
