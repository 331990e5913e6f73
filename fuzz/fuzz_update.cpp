// An update as the updater fetches it: the manifest and its signature checked against the
// publisher key, then the package against the manifest; a help file against its signature; and
// the manifest's own form.
#include <fstream>
#include <iterator>

#include "core/domain/UpdateTrust.h"
#include "fuzz/FuzzInput.h"
#include "platform/net/Base64.h"
#include "platform/text/Signature.h"
#include "platform/text/SysUtils.h"

using namespace qlk;

namespace {

// The stand-in server's key, so that a seed signed by it reaches the checks after the signature.
const std::string& PublisherKey() {
    static const std::string* const key = [] {
        std::ifstream in(QLK_DEVSERVER_SIGNING_KEY, std::ios::binary);
        const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return new std::string(secure::Ed25519PublicKey(pem));
    }();
    return *key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The manifest, its signature text and the package, apart by NULs.
    const std::vector<std::string> parts = fuzz::Parts(fuzz::Bytes(data, size), 3);
    secure::PackageManifest manifest;
    if (core::CheckManifest(parts[0], parts[1], PublisherKey(), "770", manifest) == core::ManifestCheck::Accepted)
        (void)core::PackageMatches(manifest, parts[2]);
    (void)secure::ParseManifest(parts[0]);
    (void)secure::VerifyEd25519(parts[2], Base64Decode(Trim(parts[1])), PublisherKey());
    return 0;
}
