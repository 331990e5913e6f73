#pragma once
// Which of the double-byte encodings Chinese and Japanese text is written in a text that is no
// UTF-8 reads likeliest in. Their pairs are mostly valid in one another, so no single pair tells
// them apart: the characters each reading gives are weighed over the whole sample, by how common
// they are in names and places (the characters each standard put first as the common ones) against
// rare ones, symbols of other scripts and bytes the reading cannot take.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qlk::text {

class DoubleByteReadings {
public:
    enum class Encoding { Gbk, Big5, ShiftJis };

    // Bytes of the text after those added before; past the sample's bound they are not looked at.
    void Add(std::string_view piece);
    // Big5 or Shift-JIS where its reading holds many common characters and gives far more of them,
    // rare ones weighing heavier, than GBK's, which holds rare ones; otherwise GBK, and then the
    // other that reads likelier than GBK all the same (too little text to tell), if one does.
    struct Verdict {
        Encoding read = Encoding::Gbk;
        std::optional<Encoding> alsoLikely;
        bool operator==(const Verdict&) const = default;
    };
    Verdict Judge() const;

    // Whether the GBK pair `lead` `trail` is a common character in Chinese orders, or a rare one
    // (or none).
    static bool CommonInGbk(unsigned char lead, unsigned char trail);
    static bool RareInGbk(unsigned char lead, unsigned char trail);

    // The bytes of the text looked at, at most.
    static constexpr std::uint64_t kSampleBytes = 1 << 20;

    struct Count {
        std::uint64_t common = 0, rare = 0;
    };
    Count Of(Encoding encoding) const { return readings_[static_cast<int>(encoding)].count; }

private:
    struct Reading {
        Count count;
        unsigned state = 0;  // a lead byte the piece before ended with, as its reading's state
    };
    std::uint64_t seen_ = 0;
    Reading readings_[3];
};

}  // namespace qlk::text
