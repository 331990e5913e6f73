/*
 * Decides whether an update may be installed, through checks that build on each other.
 * TrustedUpdateKey yields the raw key, CheckManifest verifies the manifest and its version with
 * it, and PackageMatches ties the package's bytes to that manifest. The order matters, as
 * PackageMatches checks no signature itself.
 */
#include "core/domain/UpdateTrust.h"

#include "platform/net/Base64.h"
#include "platform/text/Signature.h"
#include "platform/text/SysUtils.h"

namespace qlk::core {

#ifdef QLK_RELEASE_BUILD
const bool kReleaseBuild = true;
#else
const bool kReleaseBuild = false;
#endif

namespace {

// SHA-256 of tools/devserver's development public key. Its private half is public, so no
// release build may take it for a publisher.
constexpr const char* kDevelopmentKeyFingerprint = "7908651ad935c114fee5027a92617b8326cec30ee284e433facfc330f524a055";

constexpr size_t kEd25519KeyBytes = 32;

}  // namespace

UpdateKey TrustedUpdateKey(const DeploySettings& deploy, bool releaseBuild) {
    const std::string text = Trim(deploy.UpdatePublicKey());
    if (text.empty()) return {{}, "no publisher key in deploy.ini [update] publickey"};
    const std::string key = Base64Decode(text);
    // Encoding the key again admits one spelling of it, whatever else the decoder tolerates; outer
    // blanks are already trimmed.
    if (key.size() != kEd25519KeyBytes || Base64Encode(key) != text)
        return {{}, "deploy.ini [update] publickey is not the base64 of a 32-byte Ed25519 key"};
    if (releaseBuild && qlk::secure::Sha256Hex(key) == kDevelopmentKeyFingerprint)
        return {{}, "deploy.ini [update] publickey is the development key, which a release build refuses"};
    return {key, {}};
}

HelpFileTrust HelpFileTrustOf(const UpdateKey& key, bool releaseBuild) {
    if (key.Usable()) return HelpFileTrust::Signed;
    return releaseBuild ? HelpFileTrust::Refused : HelpFileTrust::Unsigned;
}

ManifestCheck CheckManifest(const std::string& manifestText, const std::string& signatureText,
                            const std::string& publicKey, const std::string& ownVersion,
                            qlk::secure::PackageManifest& manifest) {
    // Verified over the exact text before parsing, so no field of an unsigned manifest is used.
    if (!qlk::secure::VerifyEd25519(manifestText, Base64Decode(Trim(signatureText)), publicKey))
        return ManifestCheck::BadSignature;
    const auto parsed = qlk::secure::ParseManifest(manifestText);
    if (!parsed) return ManifestCheck::BadSignature;
    // Versions compare as whole numbers; a running version that is no number takes nothing.
    std::int64_t own = 0, offered = 0;
    // With 120 running, 120 or 119 is NotNewer and 121 passes.
    if (!TryStrToInt64(ownVersion, own) || !TryStrToInt64(parsed->version, offered) || offered <= own)
        return ManifestCheck::NotNewer;
    // Assigned after the last check, so a refusal leaves the caller's manifest unchanged.
    manifest = *parsed;
    return ManifestCheck::Accepted;
}

bool PackageMatches(const qlk::secure::PackageManifest& manifest, const std::string& package) {
    return qlk::secure::Sha256Hex(package) == manifest.sha256;
}

}  // namespace qlk::core
