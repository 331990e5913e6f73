// A text file's encoding and its decoding: the encoding told by the mark, a declared label (a
// page's, as found in its first bytes) or what the bytes show; the evidence gathered in pieces,
// read no further than the verdict can change, gives the verdict of the whole; the text decoded in
// pieces of a few bytes is the text of the whole bytes, valid UTF-8, with the same lines of a
// byte left out or replaced and the same lines of words in the other encoding.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/sheet/PageCharset.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextFile.h"

namespace {

using qlk::text::TextEncoding;

// Labels pages declare, picked by the input's first byte.
constexpr const char* kLabels[] = {"",        "utf-8",       "gbk",          "big5",    "shift_jis",
                                   "euc-kr",  "iso-8859-1",  "utf-16",       "unicode", "utf-16be",
                                   "euc-jp",  "iso-2022-jp", "windows-1258", "koi8-r",  "x-user-defined",
                                   "gb18030", "utf-7",       "no-such-label"};

using NamedLines = qlk::text::DecodingFindings;

std::string Decoded(const TextEncoding& encoding, std::string_view bytes, std::size_t piece, NamedLines& lines) {
    qlk::text::TextDecoder decoder(encoding);
    std::string text;
    if (bytes.empty()) decoder.Decode(bytes, true, text);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        decoder.Decode(bytes.substr(at, piece), at + piece >= bytes.size(), text);
    lines = decoder.Findings();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view label = kLabels[data[0] % std::size(kLabels)];
    const std::string_view bytes = qlk::fuzz::Bytes(data + 1, size - 1);
    (void)qlk::sheet::DeclaredCharset(bytes);

    const TextEncoding encoding = qlk::text::ChooseEncoding(bytes, label, [&](std::size_t markBytes) {
        const std::string_view text = bytes.substr(std::min(markBytes, bytes.size()));
        qlk::text::Utf8Evidence whole;
        whole.Add(text);
        // In pieces, stopping once the rest cannot change the verdict.
        qlk::text::Utf8Evidence pieces;
        for (std::size_t at = 0; at < text.size() && pieces.Open(text.size() - at); at += 5)
            pieces.Add(text.substr(at, 5));
        const bool marked = markBytes > 0;
        if (pieces.Utf8(marked) != whole.Utf8(marked)) std::abort();
        return whole;
    });
    NamedLines wholeLines;
    const std::string whole = Decoded(encoding, bytes, bytes.size() + 1, wholeLines);
    if (!qlk::gbk::IsValidUtf8(whole)) std::abort();
    if (whole.find('\0') != std::string::npos) std::abort();
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
        NamedLines lines;
        if (Decoded(encoding, bytes, piece, lines) != whole || !(lines == wholeLines)) std::abort();
    }
    return 0;
}
