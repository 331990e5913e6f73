#include "platform/sheet/CellTexts.h"

#include <cstring>
#include <stdexcept>

namespace qlk::sheet {

namespace {

// A length in 7-bit groups, the lowest first, each but the last with its high bit set.
std::size_t LengthBytes(std::size_t length) {
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7) ++bytes;
    return bytes;
}

}  // namespace

std::uint32_t CellTexts::Add(std::string_view text, std::uint64_t& room) {
    const std::size_t lengthBytes = LengthBytes(text.size());
    if (text.size() + lengthBytes >= kOwnPlace) {
        if (own_.size() >= kOwn) throw std::length_error("too many long texts");
        own_.emplace_back(text);
        room += sizeof(std::string);
        return kOwn | static_cast<std::uint32_t>(own_.size() - 1);
    }
    if (used_ + lengthBytes + text.size() > kBlockBytes) {
        if (blocks_.size() >= kOwn / kBlockBytes) throw std::length_error("the texts fill every block");
        if (!blocks_.empty()) room += kBlockBytes - used_;
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
        room += sizeof(blocks_.back());
        used_ = 0;
    }
    const auto where = static_cast<std::uint32_t>((blocks_.size() - 1) * kBlockBytes + used_);
    char* at = blocks_.back().get() + used_;
    for (std::size_t length = text.size(); length >= 0x80; length >>= 7) *at++ = static_cast<char>(length | 0x80);
    *at++ = static_cast<char>(text.size() >> (7 * (lengthBytes - 1)));
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    used_ += static_cast<std::uint32_t>(lengthBytes + text.size());
    room += lengthBytes;
    return where;
}

std::string_view CellTexts::At(std::uint32_t where) const {
    if (where & kOwn) return own_[where & ~kOwn];
    const char* at = blocks_[where / kBlockBytes].get() + where % kBlockBytes;
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) break;
    }
    return {at, length};
}

}  // namespace qlk::sheet
