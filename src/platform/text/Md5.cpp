#include "Md5.h"

#include <cstring>

namespace {

struct Md5State {
    std::uint32_t words[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::uint32_t bitCount[2] = {0, 0};  // low word first
    std::uint8_t buffer[64] = {};
};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(std::uint32_t words[4], const std::uint8_t block[64]) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
               std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
    std::uint32_t a = words[0], b = words[1], c = words[2], d = words[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        std::uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    words[0] += a;
    words[1] += b;
    words[2] += c;
    words[3] += d;
}

void Feed(Md5State& state, const std::uint8_t* data, std::size_t length) {
    std::size_t used = (state.bitCount[0] >> 3) & 63;
    std::uint32_t addBits = std::uint32_t(length << 3);
    if ((state.bitCount[0] += addBits) < addBits) ++state.bitCount[1];
    state.bitCount[1] += std::uint32_t(std::uint64_t(length) >> 29);
    std::size_t room = 64 - used;
    std::size_t i = 0;
    if (length >= room) {
        std::memcpy(state.buffer + used, data, room);
        Transform(state.words, state.buffer);
        for (i = room; i + 63 < length; i += 64) Transform(state.words, data + i);
        used = 0;
    }
    std::memcpy(state.buffer + used, data + i, length - i);
}

}  // namespace

Md5Digest Md5Raw(std::string_view text) {
    std::size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);

    Md5State state;
    Feed(state, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = std::uint8_t(state.bitCount[i / 4] >> (8 * (i % 4)));
    std::size_t used = (state.bitCount[0] >> 3) & 63;
    std::uint8_t padding[64] = {0x80};
    Feed(state, padding, used < 56 ? 56 - used : 120 - used);
    Feed(state, length, 8);

    Md5Digest digest;
    for (int i = 0; i < 16; ++i) digest[i] = std::uint8_t(state.words[i / 4] >> (8 * (i % 4)));
    // The state held the signed text's secret; leave nothing of it behind.
    volatile std::uint8_t* wipe = reinterpret_cast<volatile std::uint8_t*>(&state);
    for (std::size_t i = 0; i < sizeof state; ++i) wipe[i] = 0;
    return digest;
}

std::string Md5HexUpper(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t byte : Md5Raw(text)) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}
