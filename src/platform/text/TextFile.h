#pragma once
// The one rule by which the program reads a text file it is given (a CSV file, an order text, a
// text opened as a sheet, a web page), and the decoding of such a file into UTF-8 piece by piece,
// so that a file is never held whole beside its text.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qlk::text {

class Converter;

struct TextEncoding {
    enum class Form {
        Utf8,       // a byte that is no UTF-8 becomes U+FFFD
        Gbk,        // as gbk::ToUtf8 reads it
        Converted,  // by iconv from `name`; a byte it cannot read becomes U+FFFD
    };
    Form form = Form::Gbk;
    std::string name;
    // Bytes of a byte-order mark before the text, which are no text.
    std::size_t markBytes = 0;
    bool operator==(const TextEncoding&) const = default;
};

// Walks a text in pieces: whether all of it is valid UTF-8 and holds a byte past ASCII.
class Utf8Check {
public:
    // False once a byte is no UTF-8: the rest need not be looked at.
    bool Add(std::string_view piece);
    // Once the last piece is added.
    bool Utf8() const { return valid_ && cut_.empty() && beyondAscii_; }
    // Whether the text begins as UTF-8: its first character past ASCII, if any, is one of UTF-8.
    bool BeginsUtf8() const { return beginsUtf8_ && (beyondAscii_ || cut_.empty()); }

private:
    std::string cut_;  // the start of a character the piece before cut
    bool valid_ = true, beyondAscii_ = false, beginsUtf8_ = true;
};

// A byte-order mark names the encoding: UTF-16 or UTF-32 in either byte order, or UTF-8 unless
// the text after it begins GBK (its first character past ASCII is none of UTF-8: an editor puts
// the mark before GBK too). Else the charset the file declares (a web page's), when the system
// can read it; else UTF-8 when the whole text is valid UTF-8 and holds a byte past ASCII; else
// GBK. `head` is the file's first bytes, four at least when it has them; `checkText` gives the
// check of all of the text after the first `markBytes` (up to its first byte that is no UTF-8),
// asked only when neither a mark of UTF-16 or UTF-32 nor a declaration decides.
TextEncoding ChooseEncoding(std::string_view head, std::string_view declaredCharset,
                            const std::function<Utf8Check(std::size_t markBytes)>& checkText);

// The encoding a file that declares `charset` is read in: the GB family as GBK, UTF-8 as UTF-8,
// any other charset the system can convert by its name. Nothing for an unknown name, nor for a
// UTF-16 or UTF-32 one, which no declaration readable as ASCII can truly name.
std::optional<TextEncoding> DeclaredEncoding(std::string_view charset);

// Decodes a text file into UTF-8, given its bytes from the start in pieces of any size. A NUL is
// no character: it is left out, and the line of the first is kept.
class TextDecoder {
public:
    explicit TextDecoder(TextEncoding encoding);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Appends the text of the file's next `bytes` to `out`. A character they cut at their end is
    // decoded with the next bytes, or as a bad one when they are the `last`.
    void Decode(std::string_view bytes, bool last, std::string& out);
    // The line a NUL first stood on, counted from 1 as an editor counts lines (after LF, CR LF or
    // CR alone); 0 while none did.
    std::size_t FirstNulLine() const { return nulLine_; }

private:
    void LeaveOutNuls(std::string& out, std::size_t from);

    TextEncoding encoding_;
    std::unique_ptr<Converter> converter_;
    std::size_t markLeft_;
    std::string carried_;
    std::size_t line_ = 1;
    bool afterCr_ = false;
    std::size_t nulLine_ = 0;
};

// A whole text file's bytes in UTF-8 by the rule above; `nulLine`, when given, gets the line of
// its first NUL.
std::string TextFileToUtf8(std::string_view bytes, std::size_t* nulLine = nullptr);

}  // namespace qlk::text
