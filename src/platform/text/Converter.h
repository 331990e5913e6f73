#pragma once
// iconv behind a small class, for the codecs of platform/text: a text converted whole or in
// pieces, each byte sequence the source encoding cannot read (or the target cannot hold) replaced.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qlk::text {

class Converter {
public:
    static constexpr std::size_t kWindow = 64;
    // Bytes a character of any encoding takes at most.
    static constexpr std::size_t kLongestCharacter = 4;

    Converter(const char* to, const char* from)
        : to_(to), from_(from), decodes_(to_ == "UTF-8" && from_ != "UTF-8"), cd_(iconv_open(to, from)) {
        if (cd_ == kNone) throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() {
        iconv_close(cd_);
        if (probe_ != kNone) iconv_close(probe_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Forgets what a stateful encoding carried over from the text before.
    void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

    // Appends what a stateful encoding holds back (Vietnamese keeps a letter until it sees whether
    // a tone mark follows) and starts it afresh.
    void Flush(std::string& out) {
        char buffer[64];
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
    }

    // Appends `in` converted to `out` and returns the bytes of `in` taken: all of them, unless
    // `last` is false and `in` ends inside a character, whose bytes the next piece completes. The
    // `last` piece leaves nothing held back.
    // skipBad tells how many input bytes an unconvertible sequence takes; it becomes what
    // `replacement` gives for it.
    template <typename SkipBad, typename Replacement>
    std::size_t Convert(std::string_view in, std::string& out, bool last, SkipBad skipBad, Replacement replacement) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            // iconv converts ahead as far as its input reaches and, at a character the target
            // cannot hold, converts that stretch again to find it: a window keeps each such
            // stretch short, so a text full of them converts about as fast as any other.
            const std::size_t window = std::min(srcLeft, kWindow);
            std::size_t windowLeft = window;
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &src, &windowLeft, &dst, &dstLeft);
            // Taken before the output grows: an allocation may set errno even when it succeeds.
            const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
            out.append(buffer, dst - buffer);
            const std::size_t consumed = window - windowLeft;
            srcLeft -= consumed;
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (error == E2BIG) continue;
            if (error == EILSEQ && decodes_ && consumed > 0 &&
                TookABadCharacter(std::string_view(src - consumed, consumed))) {
                Flush(out);
                out += replacement(std::string_view());
                continue;
            }
            if (error == EINVAL) {
                // A sequence the window cut is read whole by the next one.
                if (window < srcLeft + consumed && consumed > 0) continue;
                // One the piece cut, by the next piece.
                if (!last && window == srcLeft + consumed) break;
            }
            // A bad character the piece may cut: how many bytes it takes is told with the next.
            if (!last && srcLeft < kLongestCharacter) break;
            // EILSEQ, or EINVAL for a sequence cut by the end of the text: replaced after the
            // letter held back before it.
            Flush(out);
            std::size_t skip = std::min(srcLeft, skipBad(std::string_view(src, srcLeft)));
            out += replacement(std::string_view(src, skip));
            src += skip;
            srcLeft -= skip;
        }
        if (last) Flush(out);
        return in.size() - srcLeft;
    }

    // `in` whole.
    template <typename SkipBad, typename Replacement>
    std::string Run(std::string_view in, SkipBad skipBad, Replacement replacement) {
        std::string out;
        out.reserve(in.size() * 3 / 2 + 8);
        Reset();
        Convert(in, out, true, skipBad, replacement);
        return out;
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

    // Whether the bytes a decoding took before it stopped at a bad character hold one themselves:
    // glibc's CP949 takes in a code it has no character for (A2E8) and stops after it, not at it.
    // Read afresh, they show it; the character after them is then no bad one. (Into UTF-8 a stop is
    // always the source's; into another encoding it is mostly a character the target lacks, and
    // none is asked about.)
    bool TookABadCharacter(std::string_view taken) {
        if (probe_ == kNone) probe_ = iconv_open(to_.c_str(), from_.c_str());
        if (probe_ == kNone) return false;
        iconv(probe_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(taken.data());
        std::size_t srcLeft = taken.size();
        char buffer[4 * kWindow + 64];
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        return iconv(probe_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) && errno == EILSEQ;
    }

    std::string to_, from_;
    bool decodes_;
    iconv_t cd_;
    iconv_t probe_ = kNone;
};

}  // namespace qlk::text
