#pragma once
// The small text a publisher signs for each package instead of the package itself: the version it
// installs and the SHA-256 of its bytes. Signing the version lets a program refuse an older
// package replayed in place of the newest.
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace qlk::secure
