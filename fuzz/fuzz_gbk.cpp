// The GBK library: conversions both ways and the byte rules of texts counted in GBK bytes, on any
// bytes as GBK and as UTF-8.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/text/Gbk.h"

using namespace qlk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Two positions, then the text and a pattern apart by a NUL.
    const int pos = static_cast<signed char>(data[0]);
    const int len = static_cast<signed char>(data[1]);
    const std::vector<std::string> parts = fuzz::Parts(fuzz::Bytes(data + 2, size - 2), 2);
    const std::string& text = parts[0];
    const std::string& pattern = parts[1];

    const std::string utf8 = gbk::ToUtf8(text);
    if (!gbk::IsValidUtf8(utf8)) std::abort();
    const std::string back = gbk::FromUtf8(text);
    // Whatever GBK the text turns into reads back to the same characters.
    if (gbk::FromUtf8(gbk::ToUtf8(back)) != back) std::abort();

    const std::size_t n = static_cast<unsigned char>(data[1]);
    if (gbk::CharAlignedLength(text, n) > std::min(n, text.size())) std::abort();
    (void)gbk::Cut(text, n);
    (void)gbk::Find(text, pattern, pos);
    (void)gbk::FindBytes(text, pattern, pos);
    (void)gbk::Sub(text, pos, len);
    (void)gbk::From(text, pos);
    (void)gbk::ReplaceFirst(text, pattern, "?");
    (void)gbk::ReplaceAll(text, pattern, pattern + pattern);

    (void)text::ByteLength(text);
    (void)text::CutToBytes(text, n);
    (void)text::BytePos(text, pattern);
    (void)text::BytePosBytewise(text, pattern);
    (void)text::SubBytes(text, pos, len);
    return 0;
}
