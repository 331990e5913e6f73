#include "platform/text/TextFile.h"

#include <algorithm>

#include "platform/text/Converter.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace qlk::text {

namespace {

using Form = TextEncoding::Form;

// UTF-8 while its valid characters outnumber its invalid sequences by a wide margin. Order text in
// GBK shows at most about 1.2 valid characters per invalid sequence; UTF-8 order text with a tenth
// of its lines pasted in GBK shows 8 at least, and only where about half its lines are GBK does it
// fall to 3. After a byte-order mark the text is UTF-8 unless it is mostly not: about two lines in
// three in GBK. Without a mark, ten characters must show UTF-8 before any invalid sequence counts:
// a short GBK text may be valid UTF-8 all but once.
constexpr std::uint64_t kValidPerInvalid = 3;
constexpr std::uint64_t kValidPerInvalidAfterMark = 2;
constexpr std::uint64_t kValidBeforeAnyInvalid = 10;

bool ValidOutnumbers(std::uint64_t valid, std::uint64_t invalid, bool marked) {
    if (invalid == 0) return true;
    if (!marked && valid < kValidBeforeAnyInvalid) return false;
    return valid >= invalid * (marked ? kValidPerInvalidAfterMark : kValidPerInvalid);
}

// The shape of UTF-16 without a mark: the characters of markup, each with a NUL byte, before or
// after it. Nothing when the head holds no such pairs in most of its places.
std::optional<TextEncoding> Utf16ByShape(std::string_view head) {
    head = head.substr(0, std::min<std::size_t>(head.size(), 256) & ~std::size_t{1});
    std::size_t little = 0, big = 0;
    for (std::size_t i = 0; i < head.size(); i += 2) {
        const auto first = static_cast<unsigned char>(head[i]), second = static_cast<unsigned char>(head[i + 1]);
        little += first != 0 && first < 0x80 && second == 0;
        big += first == 0 && second != 0 && second < 0x80;
    }
    const std::size_t pairs = head.size() / 2;
    if (pairs == 0) return std::nullopt;
    if (little * 2 > pairs) return TextEncoding{Form::Converted, "UTF-16LE", 0};
    if (big * 2 > pairs) return TextEncoding{Form::Converted, "UTF-16BE", 0};
    return std::nullopt;
}

// The shape of UTF-16 text without a mark (a "Unicode text" saved without one): its ASCII
// characters (digits, separators, line ends) each with a NUL byte on the same side, a good share
// of them (an eighth of its characters at least), and hardly a NUL on the other side, where only a character such as
// U+4E00 puts one. Text of one byte a character holds no run of NULs like it; binary data holds them on both sides.
std::optional<TextEncoding> Utf16TextByShape(std::string_view head) {
    head = head.substr(0, std::min<std::size_t>(head.size(), 256) & ~std::size_t{1});
    std::size_t little = 0, big = 0;
    for (std::size_t i = 0; i < head.size(); i += 2) {
        const auto first = static_cast<unsigned char>(head[i]), second = static_cast<unsigned char>(head[i + 1]);
        little += first != 0 && second == 0;
        big += first == 0 && second != 0;
    }
    // A few stray NULs in a short text are no shape.
    const std::size_t enough = std::max<std::size_t>(8, head.size() / 16);
    if (little >= enough && big * 8 <= little) return TextEncoding{Form::Converted, "UTF-16LE", 0};
    if (big >= enough && little * 8 <= big) return TextEncoding{Form::Converted, "UTF-16BE", 0};
    return std::nullopt;
}

// The bytes a character takes that the converter cannot read, told by the shape of the encoding's
// characters, so that it becomes one U+FFFD and the characters around it stay.
std::size_t OneByte(std::string_view) { return 1; }
std::size_t Utf16Unit(std::string_view) { return 2; }
std::size_t Utf32Unit(std::string_view) { return 4; }

bool Within(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

// Big5, CP949, GBK and their kin: a lead byte from 0x81 and a trail byte from 0x40.
std::size_t DoubleByte(std::string_view bytes) {
    if (bytes.size() < 2) return 1;
    const auto lead = static_cast<unsigned char>(bytes[0]), trail = static_cast<unsigned char>(bytes[1]);
    return Within(lead, 0x81, 0xFE) && Within(trail, 0x40, 0xFE) && trail != 0x7F ? 2 : 1;
}

std::size_t ShiftJis(std::string_view bytes) {
    if (bytes.size() < 2) return 1;
    const auto lead = static_cast<unsigned char>(bytes[0]), trail = static_cast<unsigned char>(bytes[1]);
    const bool isLead = Within(lead, 0x81, 0x9F) || Within(lead, 0xE0, 0xFC);
    return isLead && Within(trail, 0x40, 0xFC) && trail != 0x7F ? 2 : 1;
}

// EUC-JP: a kana after 0x8E, a character of the supplement (three bytes) after 0x8F, else pairs.
std::size_t EucJp(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = lead == 0x8F ? 3 : Within(lead, 0x8E, 0xFE) ? 2 : 1;
    if (bytes.size() < length) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if (!Within(static_cast<unsigned char>(bytes[i]), 0xA1, 0xFE)) return 1;
    return length;
}

auto BadCharacterBytesOf(const std::string& name) -> std::size_t (*)(std::string_view) {
    const std::string lower = LowerCase(name);
    if (lower.starts_with("utf-32")) return Utf32Unit;
    if (lower.starts_with("utf-16")) return Utf16Unit;
    if (lower == "windows-31j" || lower == "shift_jis" || lower == "cp932") return ShiftJis;
    if (lower.starts_with("euc-jp")) return EucJp;
    if (lower.starts_with("big5") || lower == "cp949" || lower == "uhc" || lower == "euc-kr" || lower == "gbk" ||
        lower == "gb18030" || lower == "cp936" || lower == "cp950")
        return DoubleByte;
    return OneByte;
}

}  // namespace

void Utf8Evidence::Add(std::string_view piece) {
    std::string joined;
    if (!cut_.empty()) {
        joined = cut_ + std::string(piece);
        piece = joined;
    }
    cut_.clear();
    for (std::size_t i = 0; i < piece.size();) {
        if (static_cast<unsigned char>(piece[i]) < 0x80) {
            inInvalid_ = false;
            ++i;
            continue;
        }
        const std::string_view rest = piece.substr(i);
        if (const std::size_t length = gbk::Utf8CharacterLength(rest); length > 0) {
            ++valid_;
            inInvalid_ = false;
            i += length;
        } else if (gbk::IsCutUtf8(rest)) {
            // The next piece completes it, or the text ends inside it.
            cut_ = std::string(rest);
            return;
        } else {
            invalid_ += !inInvalid_;
            inInvalid_ = true;
            ++i;
        }
    }
}

bool Utf8Evidence::Utf8(bool marked) const {
    if (valid_ == 0 && !marked) return false;
    return ValidOutnumbers(valid_, invalid_, marked);
}

bool Utf8Evidence::Open(std::uint64_t bytesLeft) const {
    // Every valid character past ASCII takes two bytes at least.
    return ValidOutnumbers(valid_ + (bytesLeft + cut_.size()) / 2, invalid_, true);
}

namespace {

// The encoding a mark of UTF-16 or UTF-32 names.
std::optional<TextEncoding> MarkedWide(std::string_view head) {
    // Longer marks first: UTF-32's little-endian mark begins as UTF-16's does.
    static const struct {
        std::string_view mark;
        const char* name;
    } kMarks[] = {
        {std::string_view("\xFF\xFE\0\0", 4), "UTF-32LE"},
        {std::string_view("\0\0\xFE\xFF", 4), "UTF-32BE"},
        {"\xFF\xFE", "UTF-16LE"},
        {"\xFE\xFF", "UTF-16BE"},
    };
    for (const auto& [mark, name] : kMarks)
        if (head.starts_with(mark)) return TextEncoding{Form::Converted, name, mark.size()};
    return std::nullopt;
}

}  // namespace

std::optional<TextEncoding> WideEncoding(std::string_view head) {
    if (std::optional<TextEncoding> marked = MarkedWide(head)) return marked;
    return Utf16ByShape(head);
}

TextEncoding ChooseEncoding(std::string_view head, std::string_view declaredCharset,
                            const std::function<Utf8Evidence(std::size_t markBytes)>& evidenceOfText) {
    if (std::optional<TextEncoding> marked = MarkedWide(head)) return *marked;
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (head.starts_with(kUtf8Mark))
        return {evidenceOfText(kUtf8Mark.size()).Utf8(true) ? Form::Utf8 : Form::Gbk, "", kUtf8Mark.size()};
    if (std::optional<TextEncoding> declared = DeclaredEncoding(declaredCharset)) {
        if (!LowerCase(declared->name).starts_with("utf-16")) return *declared;
        // A declaration ASCII can read names no UTF-16: browsers then go by the bytes.
        if (std::optional<TextEncoding> shaped = Utf16ByShape(head)) return *shaped;
    }
    if (std::optional<TextEncoding> wide = Utf16TextByShape(head)) return *wide;
    return {evidenceOfText(0).Utf8(false) ? Form::Utf8 : Form::Gbk, "", 0};
}

TextDecoder::TextDecoder(TextEncoding encoding) : encoding_(std::move(encoding)), markLeft_(encoding_.markBytes) {
    if (encoding_.form == Form::Converted) {
        converter_ = std::make_unique<Converter>("UTF-8", encoding_.name.c_str());
        badCharacterBytes_ = BadCharacterBytesOf(encoding_.name);
        minusAsBrowsers_ = LowerCase(encoding_.name).starts_with("euc-jp");
    }
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::Decode(std::string_view bytes, bool last, std::string& out) {
    const std::size_t skipped = std::min(markLeft_, bytes.size());
    bytes.remove_prefix(skipped);
    markLeft_ -= skipped;
    std::string joined;
    if (!carried_.empty()) {
        joined = carried_ + std::string(bytes);
        bytes = joined;
    }
    const std::size_t start = out.size();
    scanned_ = start;
    const gbk::ReplacedAt replaced = [&](std::size_t at) {
        CountLines(out, at);
        MarkBadLine();
    };
    std::size_t taken = 0;
    switch (encoding_.form) {
    case Form::Utf8: taken = gbk::AppendRepairedUtf8(bytes, out, last, replaced); break;
    case Form::Gbk: taken = gbk::AppendUtf8(bytes, out, last, replaced); break;
    case Form::Converted:
        taken = converter_->Convert(bytes, out, last, badCharacterBytes_, [&](std::string_view) {
            replaced(out.size());
            return std::string_view("\uFFFD");
        });
        break;
    }
    carried_ = std::string(bytes.substr(taken));
    if (minusAsBrowsers_) {
        // Browsers read EUC-JP's minus (A1 DD) as U+2212; the converter gives the full-width U+FF0D,
        // which no other code of it gives.
        constexpr std::string_view kFullWidth = "\uFF0D", kMinus = "\u2212";
        for (std::size_t at = out.find(kFullWidth, start); at != std::string::npos; at = out.find(kFullWidth, at + 3))
            out.replace(at, kFullWidth.size(), kMinus);
    }
    CountLines(out, out.size());
    if (const std::size_t nul = out.find('\0', start); nul != std::string::npos)
        out.erase(std::remove(out.begin() + static_cast<std::ptrdiff_t>(nul), out.end(), '\0'), out.end());
}

void TextDecoder::CountLines(const std::string& out, std::size_t to) {
    for (; scanned_ < to; ++scanned_) {
        const char c = out[scanned_];
        if (c == '\0') {
            MarkBadLine();
            continue;
        }
        if (c == '\r' || (c == '\n' && !afterCr_)) {
            ++line_;
            lineBad_ = false;
        }
        afterCr_ = c == '\r';
    }
}

void TextDecoder::MarkBadLine() {
    if (lineBad_) return;
    lineBad_ = true;
    ++badLines_;
    if (badByteLine_ == 0) badByteLine_ = line_;
}

std::string TextFileToUtf8(std::string_view bytes, std::size_t* badByteLine, std::size_t* badLines) {
    TextDecoder decoder(ChooseEncoding(bytes, {}, [bytes](std::size_t markBytes) {
        Utf8Evidence evidence;
        evidence.Add(bytes.substr(markBytes));
        return evidence;
    }));
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    decoder.Decode(bytes, true, text);
    if (badByteLine) *badByteLine = decoder.BadByteLine();
    if (badLines) *badLines = decoder.BadLines();
    return text;
}

}  // namespace qlk::text
