#pragma once
// The one rule by which the program reads a text file it is given (a CSV file, an order text, a
// text opened as a sheet, a web page), and the decoding of such a file into UTF-8 piece by piece,
// so that a file is never held whole beside its text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/DoubleByteReadings.h"

namespace qlk::text {

class Converter;

struct TextEncoding {
    enum class Form {
        Utf8,       // a byte that is no UTF-8 becomes U+FFFD
        Gbk,        // as gbk::ToUtf8 reads it, a byte that is no GBK U+FFFD
        Converted,  // by iconv from `name`; a character it cannot read becomes U+FFFD
    };
    Form form = Form::Gbk;
    std::string name;
    // Bytes of a byte-order mark before the text, which are no text.
    std::size_t markBytes = 0;
    // Where what the text shows chose among the double-byte encodings (no mark or declaration named
    // one): the one read, and another the text reads likelier in all the same, too little of it
    // to tell (DoubleByteReadings), if one does.
    std::optional<DoubleByteReadings::Encoding> shown, alsoLikely;
    bool operator==(const TextEncoding&) const = default;
};

// What a text read in pieces shows of UTF-8: its characters past ASCII that are valid UTF-8, and
// its invalid sequences: runs of bytes past ASCII that begin no character (a stray Latin-1 byte is
// one, and so is a word of GBK). A character cut at the text's very end counts neither way.
class Utf8Evidence {
public:
    void Add(std::string_view piece);
    std::uint64_t Valid() const { return valid_; }
    std::uint64_t Invalid() const { return invalid_; }
    // Once the last piece is added: UTF-8 when its valid characters outnumber its invalid
    // sequences by a wide margin (three to one; two to one after a byte-order mark, which holds
    // unless the text is mostly not UTF-8), once ten of them, or the mark, show it. Without a mark
    // a text of ASCII alone is none; after one it is.
    bool Utf8(bool marked) const;
    // Whether `bytesLeft` more bytes could still make the text UTF-8: once they cannot, the rest
    // need not be read.
    bool Open(std::uint64_t bytesLeft) const;
    // The same text weighed as the double-byte encodings, for when it is no UTF-8.
    const DoubleByteReadings& Readings() const { return readings_; }

private:
    DoubleByteReadings readings_;
    std::string cut_;  // the start of a character the piece before cut
    std::uint64_t valid_ = 0, invalid_ = 0;
    bool inInvalid_ = false;
};

// The encoding of a text of two or four bytes a character, told by its first bytes `head`: the
// one a mark of UTF-16 or UTF-32 names, or UTF-16's without a mark where the bytes have its shape
// (characters of markup with a NUL byte each); nothing for any other text.
std::optional<TextEncoding> WideEncoding(std::string_view head);

// A byte-order mark names the encoding: UTF-16 or UTF-32 in either byte order, or UTF-8 unless
// the text after it shows otherwise (an editor puts the mark before GBK too). Else the charset
// the file declares (a web page's), when the system can read it and, for UTF-16, the bytes have
// its shape; else UTF-16 where the head has the shape of its text (ASCII characters with a NUL
// byte on one side); else UTF-8 when the text shows it; else Big5 or Shift-JIS where the text
// reads likelier so (DoubleByteReadings); else GBK. `head` is the file's first bytes, four
// at least when it has them (more for the shape of UTF-16); `evidenceOfText` gathers the evidence
// over all of the text after the first `markBytes`, asked only when neither a mark of UTF-16 or
// UTF-32 nor a declaration decides.
TextEncoding ChooseEncoding(std::string_view head, std::string_view declaredCharset,
                            const std::function<Utf8Evidence(std::size_t markBytes)>& evidenceOfText);

// The encoding a charset label stands for, as browsers take labels (the Encoding Standard's
// table, ASCII case and blanks around it ignored): the GB family as GBK, big5 as Big5-HKSCS,
// shift_jis as Windows-31J, euc-kr as CP949, the Latin-1 labels as windows-1252, "unicode" and
// utf-16 as UTF-16LE. Nothing for UTF-7, the labels browsers decode to nothing and an unknown
// label: then the bytes decide.
std::optional<TextEncoding> DeclaredEncoding(std::string_view label);

// What decoding a text found beside its text, line numbers counted as an editor counts lines.
struct DecodingFindings {
    // The first line holding a byte left out (a NUL) or replaced (U+FFFD), and how many do; the
    // first of them by number.
    std::size_t badByteLine = 0, badByteLines = 0;
    std::vector<std::size_t> namedBadLines;
    // A text decoded as GBK (or Big5, Shift-JIS): the first line holding words in UTF-8, read so,
    // how many do, and the first of them by number.
    std::size_t utf8Line = 0, utf8Lines = 0;
    std::vector<std::size_t> namedUtf8Lines;
    // A text decoded as UTF-8: the first line holding words in GBK, read so, how many do, and the
    // first of them by number.
    std::size_t gbkLine = 0, gbkLines = 0;
    std::vector<std::size_t> namedGbkLines;
    // The encoding the text was read in.
    TextEncoding encoding;
    bool operator==(const DecodingFindings&) const = default;
    // Takes in what a decoding of the text from its start found so far: a text read again counts
    // its lines again, and what was found before stays.
    void Keep(const DecodingFindings& now);
};

// Decodes a text file into UTF-8, given its bytes from the start in pieces of any size. A NUL is
// no character: it is left out. A byte that is no character of the encoding becomes U+FFFD. The
// line where the first of either stood is kept, and how many lines hold one.
class TextDecoder {
public:
    explicit TextDecoder(TextEncoding encoding);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Appends the text of the file's next `bytes` to `out`. A character they cut at their end is
    // decoded with the next bytes, or as a bad one when they are the `last`.
    void Decode(std::string_view bytes, bool last, std::string& out);
    // The line a byte was first left out (a NUL) or replaced on, counted from 1 as an editor counts
    // lines (after LF, CR LF or CR alone); 0 while none was.
    std::size_t BadByteLine() const { return badByteLine_; }
    // How many lines hold a byte left out or replaced.
    std::size_t BadLines() const { return badLines_; }
    // A text decoded as GBK: the first line that holds words in UTF-8 (pasted from elsewhere), read
    // as UTF-8, counted as BadByteLine counts; 0 while none did. And how many lines do.
    std::size_t Utf8Line() const { return utf8Line_; }
    std::size_t Utf8Lines() const { return utf8Lines_; }
    // A text decoded as UTF-8: the first line that holds words in GBK (pasted from elsewhere), read
    // as GBK, counted as BadByteLine counts; 0 while none did. And how many lines do.
    std::size_t GbkLine() const { return gbkLine_; }
    std::size_t GbkLines() const { return gbkLines_; }
    // The lines that hold a byte left out or replaced, the first kNamedBadLines of them; so many of
    // the lines of words in the other encoding are named too.
    static constexpr std::size_t kNamedBadLines = 10;
    const std::vector<std::size_t>& NamedBadLines() const { return namedBadLines_; }
    DecodingFindings Findings() const {
        return {badByteLine_,    badLines_, namedBadLines_, utf8Line_,      utf8Lines_,
                namedUtf8Lines_, gbkLine_,  gbkLines_,      namedGbkLines_, encoding_};
    }

private:
    using Replaced = std::function<void(std::size_t at)>;
    // In GBK, a line whose runs of bytes past ASCII that read whole as UTF-8 Chinese (candidates)
    // hold three characters at least has those runs read as UTF-8. GBK order text rarely reads
    // so: of 200,000 generated lines one held two such characters, none three. The bytes of a line
    // from its first candidate on wait for its verdict, a few kilobytes at most; the rest is
    // decoded as it comes.
    void DecodeGbk(std::string_view bytes, bool last, std::string& out, const Replaced& replaced);
    void EndGbkRun(std::string& out, const Replaced& replaced);
    void EndGbkLine();
    // Bytes that are GBK, after those before them.
    void AsGbk(std::string_view bytes);
    void BoundHeld();
    void FlushGbk(bool last, std::string& out, const Replaced& replaced);
    void WordsOfHeld(std::string& out, const Replaced& replaced);
    // In UTF-8, a run of bytes past ASCII that is no UTF-8 but reads whole as GBK, as many common
    // characters as rare ones, was pasted from a GBK file and is read as GBK; so is, on a line holding such
    // a run, a run that reads as GBK and as UTF-8 of no Chinese (GBK's 路 is UTF-8's "·"), unless
    // it stands inside a word of Latin letters (Ali·Khan). A line is
    // held until its end, a few kilobytes at most. Returns the bytes taken, as AppendUtf8.
    std::size_t DecodeUtf8(std::string_view bytes, bool last, std::string& out, const Replaced& replaced);
    void Utf8LineOut(std::string_view line, bool lineEnds, std::string& out, const Replaced& replaced);
    // Counts the lines of `out` from where it was counted up to `to`, marking those with a NUL.
    void CountLines(const std::string& out, std::size_t to);
    void MarkBadLine();

    TextEncoding encoding_;
    std::unique_ptr<Converter> converter_;
    std::size_t (*badCharacterBytes_)(std::string_view) = nullptr;
    bool minusAsBrowsers_ = false;
    std::size_t markLeft_;
    std::string carried_;
    std::size_t scanned_ = 0;  // of the `out` being appended to
    std::size_t line_ = 1;
    bool afterCr_ = false;
    bool lineBad_ = false;
    std::size_t badByteLine_ = 0;
    std::size_t badLines_ = 0;
    // Of a text decoded as GBK.
    std::string gbk_;                      // to decode as GBK; a character the last piece cut stays
    std::string run_;                      // the run of bytes past ASCII being read
    bool runLong_ = false;                 // past the bytes a run is held for: GBK
    std::string held_;                     // the line from its first candidate on
    std::size_t candidateCharacters_ = 0;  // in the candidates held
    bool lineOfWords_ = false;             // the line's verdict: its candidates are UTF-8
    std::size_t gbkLineNumber_ = 1;
    bool gbkAfterCr_ = false;
    std::size_t utf8Line_ = 0, utf8Lines_ = 0;
    // Of a text decoded as UTF-8: whether the line being read holds GBK words, and was counted.
    bool lineOfGbk_ = false;
    std::size_t gbkLine_ = 0, gbkLines_ = 0;
    std::vector<std::size_t> namedBadLines_, namedUtf8Lines_, namedGbkLines_;
};

// A whole text file's bytes in UTF-8 by the rule above; `badByteLine`, when given, gets the line
// of its first byte left out or replaced, and `badLines` how many lines hold one.
std::string TextFileToUtf8(std::string_view bytes, std::size_t* badByteLine = nullptr, std::size_t* badLines = nullptr);

}  // namespace qlk::text
