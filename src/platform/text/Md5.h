#pragma once
// MD5 digests (RFC 1321) for request signatures and account codes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using Md5Digest = std::array<std::uint8_t, 16>;

// Digest of the bytes of `text` up to its first NUL byte: signatures are computed over the
// text as a C string, so a NUL ends it.
Md5Digest Md5Raw(std::string_view text);

// The digest as 32 upper-case hexadecimal digits.
std::string Md5HexUpper(std::string_view text);
