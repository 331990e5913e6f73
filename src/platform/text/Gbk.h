#pragma once
// GBK at the program's edges, and the byte rules of texts counted in GBK bytes.
// A "GBK text" below is a std::string holding GBK bytes; everything else is UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace qlk::gbk {

// Characters GBK cannot hold become "?".
std::string FromUtf8(std::string_view utf8);
// Bytes that are no GBK (or GB18030) character become "?"; a lead byte without its trail byte is
// one bad byte, and what follows it is read on its own. The byte 0x80 is the euro sign.
std::string ToUtf8(std::string_view gbk);

// Appends the UTF-8 of `gbk`, read as ToUtf8 reads it but with U+FFFD for a bad byte, to `out`
// and returns the bytes taken: all of them, unless `last` is false and a character is cut at the
// end, which the next piece completes. `replaced`, when given, is told the place in `out` of each
// U+FFFD as it is put in.
using ReplacedAt = std::function<void(std::size_t at)>;
std::size_t AppendUtf8(std::string_view gbk, std::string& out, bool last, const ReplacedAt& replaced = {});

bool IsValidUtf8(std::string_view text);
// The length of the longest start of `text` that is valid UTF-8.
std::size_t ValidUtf8Prefix(std::string_view text);
// Where the run of ASCII bytes of `text` from `from` on ends: most of an order file's bytes go
// eight at a time.
inline std::size_t AsciiRunEnd(std::string_view text, std::size_t from) {
    for (std::uint64_t word; text.size() - from >= 8; from += 8) {
        std::memcpy(&word, text.data() + from, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80) ++from;
    return from;
}
// The length of the valid UTF-8 character `text` begins with; 0 when it begins with none.
std::size_t Utf8CharacterLength(std::string_view text);
// Whether `text` is the start of a UTF-8 character longer than it: a lead byte and continuation
// bytes only, as the end of a piece (or of a file) cuts one.
bool IsCutUtf8(std::string_view text);
// The text with each byte that starts no UTF-8 character replaced by U+FFFD.
std::string RepairedUtf8(std::string_view text);
// The same, appended to `out` piece by piece: returns the bytes taken, as AppendUtf8.
// `replaced`, when given, is told the place in `out` of each U+FFFD as it is put in.
std::size_t AppendRepairedUtf8(std::string_view text, std::string& out, bool last, const ReplacedAt& replaced = {});

// A byte from 0x81 starts a two-byte character when a trail byte follows it.
constexpr bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Length of the longest prefix of at most n bytes that does not end inside a character.
std::size_t CharAlignedLength(std::string_view gbk, std::size_t n);
std::string Cut(std::string_view gbk, std::size_t n);

// 1-based byte position of the first occurrence at or after `from`, 0 when absent.
// Find matches only where a character starts; FindBytes matches anywhere.
int Find(std::string_view gbk, std::string_view sub, int from = 1);
int FindBytes(std::string_view gbk, std::string_view sub, int from = 1);

// Bytes [pos, pos+len) counted from 1; a start before 1 counts as 1, past the end gives "".
std::string Sub(std::string_view gbk, int pos, int len);
// Bytes from pos to the end.
std::string From(std::string_view gbk, int pos);

// Character-aligned, case-sensitive; an empty `from` changes nothing.
std::string ReplaceFirst(std::string_view gbk, std::string_view from, std::string_view to);
std::string ReplaceAll(std::string_view gbk, std::string_view from, std::string_view to);

}  // namespace qlk::gbk

namespace qlk::text {

// The same rules applied to UTF-8 text through its GBK form.
std::size_t ByteLength(std::string_view utf8);
std::string CutToBytes(std::string_view utf8, std::size_t n);
int BytePos(std::string_view utf8, std::string_view sub);          // character-aligned
int BytePosBytewise(std::string_view utf8, std::string_view sub);  // any byte
std::string SubBytes(std::string_view utf8, int pos, int len);

}  // namespace qlk::text
