#include "platform/text/Signature.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <stdexcept>

namespace {

using qlk::secure::Ed25519PublicKey;
using qlk::secure::SignEd25519;
using qlk::secure::VerifyEd25519;

std::string FromHex(const char* hex) { return QByteArray::fromHex(hex).toStdString(); }

// RFC 8032, section 7.1, test 1: the empty message.
const std::string kRfcSecret = FromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const std::string kRfcPublic = FromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const std::string kRfcSignature = FromHex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");

// The secret wrapped as a PKCS #8 PEM key.
std::string RfcKeyPem() {
    const std::string der = FromHex("302e020100300506032b657004220420") + kRfcSecret;
    return "-----BEGIN PRIVATE KEY-----\n" + QByteArray::fromStdString(der).toBase64().toStdString() +
           "\n-----END PRIVATE KEY-----\n";
}

TEST(Ed25519, MatchesTheStandardVector) {
    EXPECT_EQ(Ed25519PublicKey(RfcKeyPem()), kRfcPublic);
    EXPECT_EQ(SignEd25519("", RfcKeyPem()), kRfcSignature);
    EXPECT_TRUE(VerifyEd25519("", kRfcSignature, kRfcPublic));
}

TEST(Ed25519, AnythingChangedFailsTheCheck) {
    const std::string package = std::string("PK\x03\x04", 4) + std::string(5000, 'p');
    const std::string signature = SignEd25519(package, RfcKeyPem());
    ASSERT_TRUE(VerifyEd25519(package, signature, kRfcPublic));

    std::string tampered = package;
    tampered[2500] ^= 1;
    std::string otherKey = kRfcPublic;
    otherKey[0] ^= 1;
    const struct {
        const char* what;
        std::string message, signature, key;
    } cases[] = {
        {"tampered package", tampered, signature, kRfcPublic},
        {"cut package", package.substr(0, 4999), signature, kRfcPublic},
        {"wrong key", package, signature, otherKey},
        {"short signature", package, signature.substr(0, 63), kRfcPublic},
        {"no signature", package, "", kRfcPublic},
        {"short key", package, signature, kRfcPublic.substr(1)},
    };
    for (const auto& c : cases) EXPECT_FALSE(VerifyEd25519(c.message, c.signature, c.key)) << c.what;
}

TEST(Ed25519, AKeyThatIsNotOneIsRefused) {
    EXPECT_THROW(SignEd25519("x", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
                 std::runtime_error);
    EXPECT_THROW(SignEd25519("x", ""), std::runtime_error);
}

}  // namespace
