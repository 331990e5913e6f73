#pragma once
// Ed25519 signatures over exact bytes: the program checks what a publisher signed with the
// publisher's public key; the signing half serves the stand-in server and tests.
#include <string>
#include <string_view>

namespace qlk::secure {

// True when `signature` (64 bytes) is the signature of `message` under `publicKey` (32 bytes).
// Keys and signatures of the wrong size are simply not valid.
bool VerifyEd25519(std::string_view message, std::string_view signature, std::string_view publicKey);

// The 64-byte signature of `message` with the private key in `privateKeyPem` (PKCS #8 PEM).
// Raises std::runtime_error when the key cannot be read.
std::string SignEd25519(std::string_view message, std::string_view privateKeyPem);
// The 32-byte public key of a PEM private key.
std::string Ed25519PublicKey(std::string_view privateKeyPem);

}  // namespace qlk::secure
