/*
 * Converts between UTF-8 and GBK through one converter per thread and direction, checks and
 * repairs UTF-8, and searches, cuts and replaces GBK text. Most of the GBK work steps by whole
 * characters, since a trail byte may look like another character's lead; FindBytes, Sub and From
 * go by single bytes. Positions count from 1, with 0 for not found. The functions at the end take
 * UTF-8, do their work on its GBK form, and so measure in GBK bytes.
 */
#include "platform/text/Gbk.h"

#include <cstdint>

#include "platform/text/Converter.h"

namespace qlk::gbk {
namespace {

using qlk::text::Converter;

// Bytes one "?" stands for: the lead byte's length, cut short at the first byte that continues
// nothing. E4 B8 41 gives 2, so the letter A survives. `s` must not be empty.
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    for (std::size_t i = 1; i < n; ++i)
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
    return n;
}

// In a file, an undecodable pair of this shape is one unknown character; any other bad byte goes
// alone, so a separator or line end after it stays.
std::size_t GbkSequenceLength(std::string_view s) {
    return s.size() > 1 && IsLeadByte(static_cast<unsigned char>(s[0])) && IsTrailByte(static_cast<unsigned char>(s[1]))
               ? 2
               : 1;
}

std::string_view Unknown(std::string_view) { return "?"; }

// The euro sign is the one character GBK writes (as Windows does, in the byte 0x80) that
// GB18030 does not read back.
std::string_view UnknownOrEuro(std::string_view bad) { return bad == "\x80" ? "€" : "?"; }

// iconv descriptors are not thread-safe; each thread keeps its own.
Converter& ToGbkConverter() {
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

// GB18030 decodes GBK and its four-byte sequences as well.
Converter& ToUtf8Converter() {
    thread_local Converter c("UTF-8", "GB18030");
    return c;
}

int Search(std::string_view text, std::string_view sub, int from, bool aligned) {
    if (sub.empty() || text.size() < sub.size()) return 0;
    // Starts at the front even for a later `from`, as character boundaries are known only by
    // walking there. In B0 A1 B0 A1, a search for A1 B0 finds position 2 bytewise and nothing when
    // aligned.
    std::size_t i = 0;
    const std::size_t start = from < 1 ? 0 : static_cast<std::size_t>(from - 1);
    while (i + sub.size() <= text.size()) {
        if (i >= start && text.compare(i, sub.size(), sub) == 0) return static_cast<int>(i) + 1;
        i += aligned ? GbkSequenceLength(text.substr(i)) : 1;
    }
    return 0;
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to, bool all) {
    // An empty `from` would match without moving on, and the loop would not end.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t i = 0;
    bool replaced = false;
    while (i < text.size()) {
        if ((all || !replaced) && text.compare(i, from.size(), from) == 0) {
            // What is put in is not searched again, so replacing a with aa ends.
            out += to;
            i += from.size();
            replaced = true;
            continue;
        }
        std::size_t n = GbkSequenceLength(text.substr(i));
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// 0 means no valid character starts the text, a cut one included; IsCutUtf8 tells the two apart.
std::size_t Utf8CharacterLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto b = static_cast<unsigned char>(text[0]);
    if (b < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses what the bit pattern alone lets through: E0 80 80 is an overlong 0, ED A0 80 the
    // surrogate D800, F4 90 80 80 is 110000, past the last code point.
    if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsCutUtf8(std::string_view text) {
    if (text.empty()) return false;
    const auto b = static_cast<unsigned char>(text[0]);
    const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    // A byte that can start no multi-byte character has n = 0 and so ends here too.
    if (text.size() >= n) return false;
    for (std::size_t k = 1; k < text.size(); ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return false;
    return true;
}

std::string FromUtf8(std::string_view utf8) { return ToGbkConverter().Run(utf8, Utf8SequenceLength, Unknown); }

std::string ToUtf8(std::string_view gbk) { return ToUtf8Converter().Run(gbk, GbkSequenceLength, UnknownOrEuro); }

// Returns the bytes taken; with `last` false the caller puts the rest before its next piece.
// `replaced` gets the offset in `out` where the U+FFFD is about to go, and is not told of a euro
// sign.
std::size_t AppendUtf8(std::string_view gbk, std::string& out, bool last, const ReplacedAt& replaced) {
    Converter& converter = ToUtf8Converter();
    converter.Reset();
    return converter.Convert(gbk, out, last, GbkSequenceLength, [&](std::string_view bad) -> std::string_view {
        if (bad == "\x80") return "€";
        if (replaced) replaced(out.size());
        return "\uFFFD";
    });
}

std::size_t ValidUtf8Prefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = Utf8CharacterLength(text.substr(i));
        if (n == 0) break;
        i += n;
    }
    return i;
}

bool IsValidUtf8(std::string_view text) { return ValidUtf8Prefix(text) == text.size(); }

// Each bad byte gets a U+FFFD of its own and reading resumes at the very next one: E4 B8 41 as the
// last piece gives two marks and A. Otherwise a character cut at the end is left out of the
// returned count.
std::size_t AppendRepairedUtf8(std::string_view text, std::string& out, bool last, const ReplacedAt& replaced) {
    std::size_t i = 0;
    while (true) {
        const std::size_t valid = ValidUtf8Prefix(text.substr(i));
        out.append(text.substr(i, valid));
        i += valid;
        if (i == text.size() || (!last && IsCutUtf8(text.substr(i)))) return i;
        if (replaced) replaced(out.size());
        out += "\uFFFD";
        ++i;
    }
}

std::string RepairedUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    AppendRepairedUtf8(text, out, true);
    return out;
}

// The last character boundary at or before n: for a letter and a pair, n = 2 gives 1. An n past
// the end gives the whole length.
std::size_t CharAlignedLength(std::string_view gbk, std::size_t n) {
    std::size_t i = 0;
    while (i < gbk.size()) {
        std::size_t next = i + GbkSequenceLength(gbk.substr(i));
        if (next > n) break;
        i = next;
    }
    return i;
}

std::string Cut(std::string_view gbk, std::size_t n) { return std::string(gbk.substr(0, CharAlignedLength(gbk, n))); }

int Find(std::string_view gbk, std::string_view sub, int from) { return Search(gbk, sub, from, true); }

int FindBytes(std::string_view gbk, std::string_view sub, int from) { return Search(gbk, sub, from, false); }

std::string Sub(std::string_view gbk, int pos, int len) {
    if (pos < 1) pos = 1;
    // Keeps substr from throwing on a start past the end; a length that runs over is cut by substr
    // itself.
    if (len < 1 || pos > static_cast<int>(gbk.size())) return {};
    return std::string(gbk.substr(pos - 1, len));
}

std::string From(std::string_view gbk, int pos) { return Sub(gbk, pos, static_cast<int>(gbk.size())); }

std::string ReplaceFirst(std::string_view gbk, std::string_view from, std::string_view to) {
    return Replace(gbk, from, to, false);
}

std::string ReplaceAll(std::string_view gbk, std::string_view from, std::string_view to) {
    return Replace(gbk, from, to, true);
}

}  // namespace qlk::gbk

namespace qlk::text {

std::size_t ByteLength(std::string_view utf8) { return gbk::FromUtf8(utf8).size(); }

// Cut drops a pair that does not fit whole: "a中" cut to 2 bytes is "a". Characters GBK lacks come
// back as "?".
std::string CutToBytes(std::string_view utf8, std::size_t n) { return gbk::ToUtf8(gbk::Cut(gbk::FromUtf8(utf8), n)); }

int BytePos(std::string_view utf8, std::string_view sub) { return gbk::Find(gbk::FromUtf8(utf8), gbk::FromUtf8(sub)); }

int BytePosBytewise(std::string_view utf8, std::string_view sub) {
    return gbk::FindBytes(gbk::FromUtf8(utf8), gbk::FromUtf8(sub));
}

// Sub may split a pair: the first byte of "中" alone comes back as "?".
std::string SubBytes(std::string_view utf8, int pos, int len) {
    return gbk::ToUtf8(gbk::Sub(gbk::FromUtf8(utf8), pos, len));
}

}  // namespace qlk::text
