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
    readings_.Add(piece);
    std::string joined;
    if (!cut_.empty()) {
        joined = cut_ + std::string(piece);
        piece = joined;
    }
    cut_.clear();
    for (std::size_t i = 0; i < piece.size();) {
        if (static_cast<unsigned char>(piece[i]) < 0x80) {
            inInvalid_ = false;
            i = gbk::AsciiRunEnd(piece, i);
            continue;
        }
        const std::string_view rest = piece.substr(i);
        // Most bytes of a text in another encoding start no UTF-8 character, or one whose next byte
        // does not go on with it: known at once.
        const auto first = static_cast<unsigned char>(rest[0]);
        if (first < 0xC2 || first > 0xF4 ||
            (rest.size() >= 2 && (static_cast<unsigned char>(rest[1]) & 0xC0) != 0x80)) {
            invalid_ += !inInvalid_;
            inInvalid_ = true;
            ++i;
            continue;
        }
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

// The encoding of a text that is no UTF-8: the double-byte one it reads likeliest in.
TextEncoding DoubleByteEncoding(const Utf8Evidence& evidence, std::size_t markBytes) {
    const DoubleByteReadings::Verdict verdict = evidence.Readings().Judge();
    TextEncoding encoding;
    switch (verdict.read) {
    case DoubleByteReadings::Encoding::Gbk: break;
    case DoubleByteReadings::Encoding::Big5: encoding = *DeclaredEncoding("big5"); break;
    case DoubleByteReadings::Encoding::ShiftJis: encoding = *DeclaredEncoding("shift_jis"); break;
    }
    encoding.markBytes = markBytes;
    encoding.shown = verdict.read;
    encoding.alsoLikely = verdict.alsoLikely;
    return encoding;
}

TextEncoding OfText(const Utf8Evidence& evidence, bool marked, std::size_t markBytes) {
    return evidence.Utf8(marked) ? TextEncoding{Form::Utf8, "", markBytes} : DoubleByteEncoding(evidence, markBytes);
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
    if (head.starts_with(kUtf8Mark)) return OfText(evidenceOfText(kUtf8Mark.size()), true, kUtf8Mark.size());
    if (std::optional<TextEncoding> declared = DeclaredEncoding(declaredCharset)) {
        if (!LowerCase(declared->name).starts_with("utf-16")) return *declared;
        // A declaration ASCII can read names no UTF-16: browsers then go by the bytes.
        if (std::optional<TextEncoding> shaped = Utf16ByShape(head)) return *shaped;
    }
    if (std::optional<TextEncoding> wide = Utf16TextByShape(head)) return *wide;
    return OfText(evidenceOfText(0), false, 0);
}

namespace {

// A character the converter cannot read becomes U+FFFD, told where it stands in `out`.
auto ReplacedWith(std::string& out, const std::function<void(std::size_t)>& replaced) {
    return [&out, &replaced](std::string_view) {
        replaced(out.size());
        return std::string_view("\uFFFD");
    };
}

}  // namespace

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
    case Form::Utf8: taken = DecodeUtf8(bytes, last, out, replaced); break;
    case Form::Gbk:
        DecodeGbk(bytes, last, out, replaced);
        taken = bytes.size();
        break;
    case Form::Converted:
        // Big5 and Shift-JIS as the text chose them hold pasted UTF-8 words as GBK does.
        if (encoding_.shown) {
            DecodeGbk(bytes, last, out, replaced);
            taken = bytes.size();
            break;
        }
        taken = converter_->Convert(bytes, out, last, badCharacterBytes_, ReplacedWith(out, replaced));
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

namespace {

// UTF-8 words in a line of GBK are told with this many Chinese characters in it.
constexpr std::size_t kUtf8WordCharacters = 3;
// Bytes a run past ASCII, and a line from its first candidate on, are held for at most: past them
// they are GBK.
constexpr std::size_t kHeldRunBytes = 1024;
constexpr std::size_t kHeldLineBytes = 4096;

// How many characters the run of bytes past ASCII `run` holds when it reads whole as UTF-8 of
// Chinese text (CJK characters and punctuation, full-width forms); 0 when it does not.
std::size_t ChineseUtf8Characters(std::string_view run) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < run.size(); ++characters) {
        const std::size_t length = gbk::Utf8CharacterLength(run.substr(i));
        if (length != 3) return 0;
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(run[i + k]));
        };
        const std::uint32_t code = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        if (!((code >= 0x3000 && code <= 0x9FFF) || (code >= 0xFF00 && code <= 0xFFEF))) return 0;
        i += length;
    }
    return characters;
}

// Calls `each` with every run of bytes past ASCII in `line`, as its place and length.
template <typename Each>
void ForEachHighRun(std::string_view line, const Each& each) {
    for (std::size_t i = 0; i < line.size();) {
        if (static_cast<unsigned char>(line[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && static_cast<unsigned char>(line[end]) >= 0x80) ++end;
        each(i, end - i);
        i = end;
    }
}

}  // namespace

void TextDecoder::AsGbk(std::string_view bytes) {
    if (held_.empty()) {
        gbk_ += bytes;
        return;
    }
    held_ += bytes;
    BoundHeld();
}

void TextDecoder::BoundHeld() {
    // A line too long to wait for goes on as GBK, its candidates so far with it.
    if (held_.size() <= kHeldLineBytes) return;
    gbk_ += held_;
    held_.clear();
    candidateCharacters_ = 0;
}

void TextDecoder::FlushGbk(bool last, std::string& out, const Replaced& replaced) {
    const std::size_t taken =
        converter_ ? converter_->Convert(gbk_, out, last, badCharacterBytes_, ReplacedWith(out, replaced))
                   : gbk::AppendUtf8(gbk_, out, last, replaced);
    gbk_.erase(0, taken);
}

void TextDecoder::WordsOfHeld(std::string& out, const Replaced& replaced) {
    const std::string_view held = held_;
    std::size_t from = 0;
    ForEachHighRun(held, [&](std::size_t at, std::size_t length) {
        if (ChineseUtf8Characters(held.substr(at, length)) == 0) return;
        // The GBK before the words ends there: a character it leaves cut is a bad one.
        gbk_ += held.substr(from, at - from);
        FlushGbk(true, out, replaced);
        out.append(held.substr(at, length));
        from = at + length;
    });
    gbk_ += held.substr(from);
    held_.clear();
}

void TextDecoder::EndGbkRun(std::string& out, const Replaced& replaced) {
    const std::size_t characters = runLong_ ? 0 : ChineseUtf8Characters(run_);
    runLong_ = false;
    if (characters == 0) {
        AsGbk(run_);
    } else if (lineOfWords_) {
        FlushGbk(true, out, replaced);
        out += run_;
    } else {
        held_ += run_;
        candidateCharacters_ += characters;
        if (candidateCharacters_ >= kUtf8WordCharacters) {
            lineOfWords_ = true;
            ++utf8Lines_;
            if (utf8Line_ == 0) utf8Line_ = gbkLineNumber_;
            if (namedUtf8Lines_.size() < kNamedBadLines) namedUtf8Lines_.push_back(gbkLineNumber_);
            WordsOfHeld(out, replaced);
        } else {
            BoundHeld();
        }
    }
    run_.clear();
}

void TextDecoder::EndGbkLine() {
    gbk_ += held_;
    held_.clear();
    candidateCharacters_ = 0;
    lineOfWords_ = false;
}

void TextDecoder::DecodeGbk(std::string_view bytes, bool last, std::string& out, const Replaced& replaced) {
    // Bytes that go on as GBK one after another, while no line's candidates are held, are taken
    // as one stretch of the piece, not byte run by byte run.
    std::size_t stretchFrom = 0, stretchTo = 0;
    auto endStretch = [&] {
        if (stretchTo > stretchFrom) AsGbk(bytes.substr(stretchFrom, stretchTo - stretchFrom));
        stretchFrom = stretchTo = 0;
    };
    auto asGbk = [&](std::size_t from, std::size_t to) {
        if (!held_.empty()) {
            endStretch();
            AsGbk(bytes.substr(from, to - from));
            return;
        }
        if (stretchTo != from) {
            endStretch();
            stretchFrom = from;
        }
        stretchTo = to;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            std::size_t end = i;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80) ++end;
            gbkAfterCr_ = false;
            // A run the piece holds whole: GBK unless it reads as UTF-8.
            if (run_.empty() && !runLong_ && end < bytes.size() && end - i <= kHeldRunBytes &&
                ChineseUtf8Characters(bytes.substr(i, end - i)) == 0) {
                asGbk(i, end);
                i = end;
                continue;
            }
            endStretch();
            if (!runLong_ && run_.size() + (end - i) > kHeldRunBytes) {
                AsGbk(run_);
                run_.clear();
                runLong_ = true;
            }
            if (runLong_)
                AsGbk(bytes.substr(i, end - i));
            else
                run_ += bytes.substr(i, end - i);
            i = end;
            continue;
        }
        if (!run_.empty() || runLong_) {
            endStretch();
            EndGbkRun(out, replaced);
        }
        std::size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80 && bytes[end] != '\r' &&
               bytes[end] != '\n')
            ++end;
        if (end == i) {
            // A line's end: CR, LF, or the LF of a CR LF.
            const bool lfAfterCr = bytes[i] == '\n' && gbkAfterCr_;
            asGbk(i, i + 1);
            EndGbkLine();
            if (!lfAfterCr) ++gbkLineNumber_;
            gbkAfterCr_ = bytes[i] == '\r';
            ++i;
            continue;
        }
        asGbk(i, end);
        gbkAfterCr_ = false;
        i = end;
    }
    endStretch();
    if (last) {
        if (!run_.empty() || runLong_) EndGbkRun(out, replaced);
        EndGbkLine();
    }
    FlushGbk(last, out, replaced);
}

namespace {

// Whether `bytes` read whole as GBK pairs, as many of them common characters as rare ones at
// least: their text then into `text`. UTF-8 read so gives about one common character in five
// rare ones, and a stray Latin-1 letter a rare one.
bool ReadsAsGbk(std::string_view bytes, std::string& text) {
    std::size_t common = 0, rare = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (i + 1 >= bytes.size()) return false;
        const auto lead = static_cast<unsigned char>(bytes[i]), trail = static_cast<unsigned char>(bytes[i + 1]);
        if (!gbk::IsLeadByte(lead) || !gbk::IsTrailByte(trail)) return false;
        common += DoubleByteReadings::CommonInGbk(lead, trail);
        rare += DoubleByteReadings::RareInGbk(lead, trail);
    }
    if (common == 0 || common < rare) return false;
    text.clear();
    bool bad = false;
    gbk::AppendUtf8(bytes, text, true, [&bad](std::size_t) { bad = true; });
    return !bad;
}

// Where the GBK reading of the run of bytes past ASCII from `at` to `end` of `line` ends: past the
// ASCII byte after it where its last lead byte takes that byte as its trail.
std::size_t GbkEnd(std::string_view line, std::size_t at, std::size_t end) {
    std::size_t i = at;
    while (i < end)
        i += gbk::IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size() &&
                     gbk::IsTrailByte(static_cast<unsigned char>(line[i + 1]))
                 ? 2
                 : 1;
    return i;
}

// Whether the bytes from `at` to `end` of `line` stand between two Latin letters: a character
// there is a letter or mark of a Latin word (Ali·Khan, Müller), which UTF-8 reads it as, never
// a Chinese character GBK would.
bool InsideLatinWord(std::string_view line, std::size_t at, std::size_t end) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return at > 0 && end < line.size() && letter(line[at - 1]) && letter(line[end]);
}

}  // namespace

std::size_t TextDecoder::DecodeUtf8(std::string_view bytes, bool last, std::string& out, const Replaced& replaced) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Looked for no further than a held line reaches: a line of megabytes is not searched
        // again for each of its stretches.
        const std::size_t near = bytes.substr(at, kHeldLineBytes + 2).find_first_of("\r\n");
        const std::size_t found = near == std::string_view::npos ? near : at + near;
        // A CR the piece ends with may have its LF in the next.
        const bool ends = found != std::string_view::npos && (last || bytes[found] == '\n' || found + 1 < bytes.size());
        const std::size_t end = ends ? found + (bytes.substr(found).starts_with("\r\n") ? 2 : 1) : bytes.size();
        if (end - at <= kHeldLineBytes) {
            if (!ends && !last) return at;
            Utf8LineOut(bytes.substr(at, end - at), true, out, replaced);
            at = end;
            continue;
        }
        // A line too long to wait for goes on in stretches, each ending after an ASCII byte, or
        // else where no character is cut: the same wherever the pieces end.
        const std::string_view stretch = bytes.substr(at, kHeldLineBytes);
        std::size_t cut = stretch.size();
        while (cut > 0 && static_cast<unsigned char>(stretch[cut - 1]) >= 0x80) --cut;
        if (cut == 0) {
            cut = gbk::ValidUtf8Prefix(stretch);
            if (cut + Converter::kLongestCharacter < stretch.size()) cut = stretch.size();
        }
        Utf8LineOut(stretch.substr(0, cut), false, out, replaced);
        at += cut;
    }
    return at;
}

void TextDecoder::Utf8LineOut(std::string_view line, bool lineEnds, std::string& out, const Replaced& replaced) {
    if (!lineOfGbk_ && gbk::IsValidUtf8(line)) {
        out.append(line);
        return;
    }
    struct Run {
        std::size_t at, end, gbkEnd;
        bool utf8, gbk;
    };
    std::vector<Run> runs;
    std::string text;
    bool pasted = false;
    ForEachHighRun(line, [&](std::size_t at, std::size_t length) {
        const std::size_t gbkEnd = GbkEnd(line, at, at + length);
        const Run run{at, at + length, gbkEnd, gbk::IsValidUtf8(line.substr(at, length)),
                      ReadsAsGbk(line.substr(at, gbkEnd - at), text)};
        pasted = pasted || (!run.utf8 && run.gbk);
        runs.push_back(run);
    });
    if (pasted && !lineOfGbk_) {
        CountLines(out, out.size());
        ++gbkLines_;
        if (gbkLine_ == 0) gbkLine_ = line_;
        if (namedGbkLines_.size() < kNamedBadLines) namedGbkLines_.push_back(line_);
    }
    const bool lineHoldsGbk = pasted || lineOfGbk_;
    lineOfGbk_ = lineHoldsGbk && !lineEnds;
    std::size_t from = 0;
    for (const Run& run : runs) {
        if (run.at < from) continue;
        out.append(line.substr(from, run.at - from));
        const std::string_view bytes = line.substr(run.at, run.end - run.at);
        if (run.gbk && (!run.utf8 || (lineHoldsGbk && ChineseUtf8Characters(bytes) == 0 &&
                                      !InsideLatinWord(line, run.at, run.end)))) {
            ReadsAsGbk(line.substr(run.at, run.gbkEnd - run.at), text);
            out += text;
            from = run.gbkEnd;
        } else {
            gbk::AppendRepairedUtf8(bytes, out, true, replaced);
            from = run.end;
        }
    }
    out.append(line.substr(from));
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
    if (namedBadLines_.size() < kNamedBadLines) namedBadLines_.push_back(line_);
}

void DecodingFindings::Keep(const DecodingFindings& now) {
    auto keep = [](std::size_t& first, std::size_t& count, std::vector<std::size_t>& named, const std::size_t nowFirst,
                   const std::size_t nowCount, const std::vector<std::size_t>& nowNamed) {
        if (first == 0) first = nowFirst;
        count = std::max(count, nowCount);
        if (nowNamed.size() > named.size()) named = nowNamed;
    };
    keep(badByteLine, badByteLines, namedBadLines, now.badByteLine, now.badByteLines, now.namedBadLines);
    keep(utf8Line, utf8Lines, namedUtf8Lines, now.utf8Line, now.utf8Lines, now.namedUtf8Lines);
    keep(gbkLine, gbkLines, namedGbkLines, now.gbkLine, now.gbkLines, now.namedGbkLines);
    encoding = now.encoding;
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
