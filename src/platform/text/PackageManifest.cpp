#include "platform/text/PackageManifest.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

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
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace qlk::secure
