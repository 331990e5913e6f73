// Stored password hashes: a hash of this program checks, and a stored row asking for parameters
// outside their bounds matches nothing (and is never taken for a password kept in the clear).
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "platform/text/PasswordHash.h"

namespace {

std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) out += std::string{digits[b >> 4], digits[b & 15]};
    return out;
}

// A hash of `password` in the stored form, with the parameters given.
std::string Stored(const std::string& password, int iterations, size_t saltBytes, size_t hashBytes) {
    const std::vector<unsigned char> salt(saltBytes, 0x5a);
    std::vector<unsigned char> hash(hashBytes);
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                      iterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data());
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + Hex(salt) + "$" + Hex(hash);
}

TEST(PasswordHash, AHashOfThisProgramChecksAndParametersOutOfBoundsMatchNothing) {
    const std::string made = qlk::secure::HashPassword("开门123");
    EXPECT_TRUE(qlk::secure::IsPasswordHash(made));
    EXPECT_TRUE(qlk::secure::VerifyPassword("开门123", made));
    EXPECT_FALSE(qlk::secure::VerifyPassword("开门124", made));
    EXPECT_TRUE(qlk::secure::VerifyPassword("x", Stored("x", 1000, 8, 16))) << "the least of each bound";

    const struct {
        const char* name;
        std::string stored;
    } refused[] = {
        {"rounds above the most", Stored("x", 1000001, 16, 32)},
        {"rounds below the least", Stored("x", 999, 16, 32)},
        {"a one-byte hash", Stored("x", 1000, 16, 1)},
        {"a short salt", Stored("x", 1000, 4, 32)},
        {"no number of rounds", "pbkdf2-sha256$$5a5a5a5a5a5a5a5a$" + std::string(64, '0')},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(qlk::secure::IsPasswordHash(c.stored)) << "never hashed again as a plain password";
        EXPECT_FALSE(qlk::secure::VerifyPassword("x", c.stored));
        EXPECT_FALSE(qlk::secure::VerifyPassword(c.stored, c.stored)) << "nor matched as a plain text";
    }
    EXPECT_TRUE(qlk::secure::VerifyPassword("480957", "480957")) << "a password an older program kept";
}

}  // namespace
