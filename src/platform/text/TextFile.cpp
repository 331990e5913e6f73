#include "platform/text/TextFile.h"

#include <algorithm>
#include <cctype>

#include "platform/text/Converter.h"
#include "platform/text/Gbk.h"

namespace qlk::text {

namespace {

using Form = TextEncoding::Form;

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The bytes one character takes at least: a bad one is passed over by as many.
std::size_t UnitBytes(const std::string& name) {
    const std::string lower = Lower(name);
    return lower.starts_with("utf-32") ? 4 : lower.starts_with("utf-16") ? 2 : 1;
}

}  // namespace

TextEncoding ChooseEncoding(std::string_view head, std::string_view declaredCharset,
                            const std::function<Utf8Check(std::size_t markBytes)>& checkText) {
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
        if (head.starts_with(mark)) return {Form::Converted, name, mark.size()};
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (head.starts_with(kUtf8Mark))
        return {checkText(kUtf8Mark.size()).BeginsUtf8() ? Form::Utf8 : Form::Gbk, "", kUtf8Mark.size()};
    if (!declaredCharset.empty())
        if (std::optional<TextEncoding> declared = DeclaredEncoding(declaredCharset)) return *declared;
    return {checkText(0).Utf8() ? Form::Utf8 : Form::Gbk, "", 0};
}

std::optional<TextEncoding> DeclaredEncoding(std::string_view charset) {
    const std::string name = Lower(charset);
    if (name == "utf-8" || name == "utf8") return TextEncoding{Form::Utf8, "", 0};
    if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "x-gbk" || name == "gb_2312-80" ||
        name == "csgb2312" || name == "chinese")
        return TextEncoding{Form::Gbk, "", 0};
    if (name.starts_with("utf-16") || name.starts_with("utf-32") || name.starts_with("ucs-") || name.empty())
        return std::nullopt;
    try {
        Converter probe("UTF-8", name.c_str());
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    return TextEncoding{Form::Converted, name, 0};
}

bool Utf8Check::Add(std::string_view piece) {
    if (!valid_) return false;
    std::string joined;
    if (!cut_.empty()) {
        joined = cut_ + std::string(piece);
        piece = joined;
    }
    const std::size_t valid = gbk::ValidUtf8Prefix(piece);
    // What is left may be a character the piece cut, which the next completes: no character
    // takes more than four bytes.
    valid_ = piece.size() - valid < 4;
    cut_ = valid_ ? std::string(piece.substr(valid)) : std::string();
    if (!beyondAscii_) {
        const auto first = std::find_if(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(valid),
                                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        // The byte a valid start ends at is past ASCII, unless the piece cut it.
        beyondAscii_ = first != piece.begin() + static_cast<std::ptrdiff_t>(valid) || !valid_;
        beginsUtf8_ = beyondAscii_ && first != piece.begin() + static_cast<std::ptrdiff_t>(valid);
    }
    return valid_;
}

TextDecoder::TextDecoder(TextEncoding encoding) : encoding_(std::move(encoding)), markLeft_(encoding_.markBytes) {
    if (encoding_.form == Form::Converted) converter_ = std::make_unique<Converter>("UTF-8", encoding_.name.c_str());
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
    std::size_t taken = 0;
    switch (encoding_.form) {
    case Form::Utf8: taken = gbk::AppendRepairedUtf8(bytes, out, last); break;
    case Form::Gbk: taken = gbk::AppendUtf8(bytes, out, last); break;
    case Form::Converted: {
        const std::size_t unit = UnitBytes(encoding_.name);
        taken = converter_->Convert(
            bytes, out, last, [unit](std::string_view) { return unit; },
            [](std::string_view) { return std::string_view("\uFFFD"); });
        break;
    }
    }
    carried_ = std::string(bytes.substr(taken));
    LeaveOutNuls(out, start);
}

void TextDecoder::LeaveOutNuls(std::string& out, std::size_t from) {
    if (nulLine_ == 0) {
        const std::size_t nul = out.find('\0', from);
        const std::size_t to = nul == std::string::npos ? out.size() : nul;
        for (std::size_t i = from; i < to; ++i) {
            const char c = out[i];
            if (c == '\r' || (c == '\n' && !afterCr_)) ++line_;
            afterCr_ = c == '\r';
        }
        if (nul == std::string::npos) return;
        nulLine_ = line_;
    }
    out.erase(std::remove(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '\0'), out.end());
}

std::string TextFileToUtf8(std::string_view bytes, std::size_t* nulLine) {
    TextDecoder decoder(ChooseEncoding(bytes, {}, [bytes](std::size_t markBytes) {
        Utf8Check check;
        check.Add(bytes.substr(markBytes));
        return check;
    }));
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    decoder.Decode(bytes, true, text);
    if (nulLine) *nulLine = decoder.FirstNulLine();
    return text;
}

}  // namespace qlk::text
