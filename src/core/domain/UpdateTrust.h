#pragma once
// Which update packages the program installs: only those whose manifest is signed with the
// publisher key the deployment configured (no key is built in), that name a version above the
// running one, and whose bytes match the manifest. A release build refuses the development key
// the stand-in server signs with, whose private half lies in the source tree.
#include <string>

#include "platform/net/Deploy.h"
#include "platform/text/PackageManifest.h"

namespace qlk::core {

// True in an optimised (release) build.
extern const bool kReleaseBuild;

struct UpdateKey {
    std::string publicKey;  // the 32 bytes of the Ed25519 key; empty when nothing may be installed
    std::string whyNone;    // for the log, when empty
    bool Usable() const { return !publicKey.empty(); }
};

// The key deploy.ini's [update] publickey names, unless it is missing, malformed, or the
// development key in a release build.
UpdateKey TrustedUpdateKey(const DeploySettings& deploy, bool releaseBuild = kReleaseBuild);

// How a help file from the web site is taken: checked against the publisher key, or, only in a
// build that is not a release and has no key configured, as it comes. A release build without a
// key takes none, as it installs no update then either.
enum class HelpFileTrust { Signed, Unsigned, Refused };
HelpFileTrust HelpFileTrustOf(const UpdateKey& key, bool releaseBuild = kReleaseBuild);

enum class ManifestCheck { Accepted, BadSignature, NotNewer };

// Checks a downloaded manifest (exact bytes) and its base64 signature text; on acceptance
// `manifest` holds what it names.
ManifestCheck CheckManifest(const std::string& manifestText, const std::string& signatureText,
                            const std::string& publicKey, const std::string& ownVersion,
                            qlk::secure::PackageManifest& manifest);

// The package is the one the accepted manifest names.
bool PackageMatches(const qlk::secure::PackageManifest& manifest, const std::string& package);

}  // namespace qlk::core
