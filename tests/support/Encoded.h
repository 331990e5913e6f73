#pragma once
// Texts in the encodings other programs write files in, for tests that read such files.
#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace qlktest {

// `utf8` in `charset`, as iconv names it ("UTF-16LE", "BIG5", ...), without a byte-order mark.
inline std::string Encoded(std::string_view utf8, const char* charset) {
    const iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no converter to ") + charset);
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) throw std::runtime_error(std::string("not all of it is ") + charset);
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace qlktest
