#pragma once
// UTF-8 text measured the way the import rules count: in GBK bytes, an ASCII character one byte
// and every other character two. Positions are 1-based byte positions; searches match only where
// a character starts, and cuts keep whole characters, so no character is lost on the way.
#include <string>
#include <string_view>
#include <vector>

namespace qlk::exchange {

class GbkText {
public:
    explicit GbkText(std::string utf8);

    const std::string& Utf8() const { return utf8_; }
    int Length() const { return gbk_.back(); }
    // The position of the first `sub`, 0 when it does not occur.
    int Find(std::string_view sub) const;
    // The characters lying wholly within bytes `from` to `to`.
    std::string Sub(int from, int to) const;
    std::string From(int from) const { return Sub(from, Length()); }
    std::string Prefix(int bytes) const { return Sub(1, bytes); }

private:
    std::string utf8_;
    // Per character boundary: its offset in the UTF-8 text and in the GBK measure (a last entry
    // for the end).
    std::vector<int> utf8Offset_, gbk_;
};

// The first `bytes` GBK bytes of `utf8`, whole characters only.
inline std::string GbkPrefix(std::string_view utf8, int bytes) { return GbkText(std::string(utf8)).Prefix(bytes); }

}  // namespace qlk::exchange
