#pragma once
// The texts of a sheet's cells, packed one after another in large blocks, each after its length:
// a cell names its text by where it stands, so a text takes its bytes and little more, however
// many cells a sheet has. A text stays where it was put for as long as the texts live, moved or
// not.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::sheet {

class CellTexts {
public:
    // Where `text` now stands. `room` grows by the bytes it takes beside its own.
    std::uint32_t Add(std::string_view text, std::uint64_t& room);
    std::string_view At(std::uint32_t where) const;

private:
    static constexpr std::uint32_t kBlockBytes = 1u << 20;
    // A text this long, its length with it, has a place of its own: a block's end left unused
    // stays short of it.
    static constexpr std::uint32_t kOwnPlace = 64u << 10;
    static constexpr std::uint32_t kOwn = 1u << 31;  // a `where` of a text with a place of its own

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::uint32_t used_ = kBlockBytes;  // of the last block
    std::deque<std::string> own_;
};

}  // namespace qlk::sheet
