#include "platform/text/PackageManifest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace qlk::secure {

namespace {

template <typename Test>
bool NonEmptyAndAll(std::string_view text, Test test) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool LowerHex(char c) { return Digit(c) || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string ManifestText(const PackageManifest& manifest) {
    return "version=" + manifest.version + "\nsha256=" + manifest.sha256 + "\n";
}

std::optional<PackageManifest> ParseManifest(std::string_view text) {
    constexpr std::string_view kVersion = "version=", kDigest = "\nsha256=";
    if (text.substr(0, kVersion.size()) != kVersion || text.back() != '\n') return std::nullopt;
    const size_t digestAt = text.find(kDigest);
    if (digestAt == std::string_view::npos) return std::nullopt;
    const size_t digestStart = digestAt + kDigest.size();
    PackageManifest manifest;
    manifest.version = text.substr(kVersion.size(), digestAt - kVersion.size());
    manifest.sha256 = text.substr(digestStart, text.size() - 1 - digestStart);
    if (!NonEmptyAndAll(manifest.version, Digit) || manifest.sha256.size() != 64 ||
        !NonEmptyAndAll(manifest.sha256, LowerHex))
        return std::nullopt;
    return manifest;
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.Add(bytes);
    return digest.Hex();
}

Sha256::Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot start a SHA-256 digest");
}

void Sha256::Add(std::string_view bytes) {
    if (!bytes.empty() && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("cannot add to a SHA-256 digest");
}

const std::string& Sha256::Hex() {
    if (!hex_.empty()) return hex_;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &size) != 1) throw std::runtime_error("cannot end a SHA-256 digest");
    hex_ = HexOf(digest, size);
    return hex_;
}

std::string HexOf(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

}  // namespace qlk::secure
