// Which publisher key and which manifests the self-update trusts.
#include <gtest/gtest.h>

#include "core/domain/UpdateTrust.h"
#include "platform/net/Base64.h"
#include "platform/text/Signature.h"
#include "support/FakeServices.h"
#include "support/ProgramFolder.h"

namespace {

using qlk::core::ManifestCheck;

DeploySettings WithKey(const std::string& text) {
    DeploySettings deploy;
    deploy.SetValue("update", "publickey", text);
    return deploy;
}

TEST(UpdateKey, OnlyAConfiguredWellFormedKeyAndNeverTheDevelopmentKeyInARelease) {
    const std::string development = DeploySettings::Load(qlktest::DevelopmentDeployFile()).UpdatePublicKey();
    const std::string other = Base64Encode(qlk::secure::Ed25519PublicKey(
        "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g\n-----END PRIVATE KEY-----\n"));
    struct Case {
        std::string key;
        bool release;
        bool usable;
        const char* why;
    } cases[] = {
        {"", false, false, "no publisher key"},
        {"not base64 at all!", false, false, "not the base64 of a 32-byte"},
        {Base64Encode(std::string(31, 'k')), false, false, "not the base64 of a 32-byte"},
        {development, false, true, ""},
        {development, true, false, "the development key, which a release build refuses"},
        {other, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (c.release ? " in a release build" : ""));
        const qlk::core::UpdateKey key = qlk::core::TrustedUpdateKey(WithKey(c.key), c.release);
        EXPECT_EQ(key.Usable(), c.usable);
        EXPECT_NE(key.whyNone.find(c.why), std::string::npos) << key.whyNone;
    }
    EXPECT_FALSE(qlk::core::TrustedUpdateKey(DeploySettings::Load(qlktest::DataDir() / "deploy.ini"), false).Usable())
        << "the shipped deploy.ini trusts no one";
}

TEST(HelpFileTrust, AReleaseWithoutAKeyTakesNoHelpFileAsOtherBuildsTakeThemUnsigned) {
    using qlk::core::HelpFileTrust;
    const qlk::core::UpdateKey none = qlk::core::TrustedUpdateKey(WithKey(""), true);
    const qlk::core::UpdateKey some = qlk::core::TrustedUpdateKey(
        WithKey(DeploySettings::Load(qlktest::DevelopmentDeployFile()).UpdatePublicKey()), false);
    EXPECT_EQ(qlk::core::HelpFileTrustOf(none, true), HelpFileTrust::Refused);
    EXPECT_EQ(qlk::core::HelpFileTrustOf(none, false), HelpFileTrust::Unsigned);
    EXPECT_EQ(qlk::core::HelpFileTrustOf(some, true), HelpFileTrust::Signed);
    EXPECT_EQ(qlk::core::HelpFileTrustOf(some, false), HelpFileTrust::Signed);
}

TEST(UpdateManifest, SignedNewerAndMatchingOrRefused) {
    const std::string key = Base64Decode(DeploySettings::Load(qlktest::DevelopmentDeployFile()).UpdatePublicKey());
    const std::string package = "PK package bytes";
    auto manifest = [&](const std::string& version) {
        return qlk::secure::ManifestText({.version = version, .sha256 = qlk::secure::Sha256Hex(package)});
    };
    auto sign = [](const std::string& text) { return qlktest::DevelopmentSignature(text); };
    struct Case {
        const char* name;
        std::string text, signature;
        ManifestCheck expected;
    } cases[] = {
        {"newer", manifest("771"), sign(manifest("771")), ManifestCheck::Accepted},
        {"same version replayed", manifest("770"), sign(manifest("770")), ManifestCheck::NotNewer},
        {"older version replayed", manifest("99"), sign(manifest("99")), ManifestCheck::NotNewer},
        {"version changed after signing", manifest("990"), sign(manifest("771")), ManifestCheck::BadSignature},
        {"signed but malformed", "version=771\n", sign("version=771\n"), ManifestCheck::BadSignature},
        {"no signature", manifest("771"), "", ManifestCheck::BadSignature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qlk::secure::PackageManifest named;
        EXPECT_EQ(qlk::core::CheckManifest(c.text, c.signature, key, "770", named), c.expected);
        if (c.expected == ManifestCheck::Accepted) {
            EXPECT_TRUE(qlk::core::PackageMatches(named, package));
            EXPECT_FALSE(qlk::core::PackageMatches(named, package + " "));
        }
    }
}

}  // namespace
