#pragma once
// The small text a publisher signs for each package instead of the package itself: the version it
// installs and the SHA-256 of its bytes. Signing the version lets a program refuse an older
// package replayed in place of the newest.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace qlk::secure {

struct PackageManifest {
    std::string version;  // digits only
    std::string sha256;   // 64 lower-case hex digits
};

// "version=<version>\nsha256=<hex>\n"
std::string ManifestText(const PackageManifest& manifest);
// The manifest of such a text; nothing for any other text (a line more or less, a key
// repeated, a version that is not all digits, a digest that is not 64 hex digits).
std::optional<PackageManifest> ParseManifest(std::string_view text);

// The SHA-256 of `bytes` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// A SHA-256 of bytes given in pieces, by OpenSSL (the processor's SHA instructions where it has
// them). Raises std::runtime_error where OpenSSL fails.
class Sha256 {
public:
    Sha256();
    void Add(std::string_view bytes);
    // 64 lower-case hex digits of the bytes added; the same again on a later call, nothing being
    // added after it.
    const std::string& Hex();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
    std::string hex_;
};

// `count` bytes as lower-case hex digits, two a byte.
std::string HexOf(const unsigned char* bytes, std::size_t count);

}  // namespace qlk::secure
