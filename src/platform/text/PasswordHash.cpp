#include "platform/text/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "platform/text/PackageManifest.h"

namespace qlk::secure {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kDefaultRounds = 100000;
std::atomic<int> rounds{kDefaultRounds};
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// What a stored hash may ask for: more rounds would stall the login (a changed row could ask for
// days), fewer or a short hash would make guessing cheap.
constexpr int kLeastIterations = 1000;
constexpr int kMostIterations = 1000000;
constexpr std::size_t kLeastSaltBytes = 8, kMostSaltBytes = 64;
constexpr std::size_t kLeastHashBytes = 16, kMostHashBytes = 64;

bool FromHex(std::string_view hex, std::vector<unsigned char>& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (error != std::errc() || end != hex.data() + i + 2) return false;
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

void RandomBytes(unsigned char* into, int count) {
    if (RAND_bytes(into, count) != 1) throw std::runtime_error("the cryptographic random source failed");
}

std::vector<unsigned char> Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
                                  std::size_t length) {
    std::vector<unsigned char> out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(length),
                          out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

bool SameBytes(const unsigned char* a, const unsigned char* b, std::size_t count) {
    return CRYPTO_memcmp(a, b, count) == 0;
}

struct ParsedHash {
    int iterations = 0;
    std::vector<unsigned char> salt, hash;
};

bool HasScheme(std::string_view stored) { return stored.substr(0, kScheme.size() + 1) == std::string(kScheme) + "$"; }

// True for a hash whose parameters are all within their bounds.
bool Parse(std::string_view stored, ParsedHash& parsed) {
    if (!HasScheme(stored)) return false;
    std::string_view rest = stored.substr(kScheme.size() + 1);
    const auto first = rest.find('$');
    const auto second = first == std::string_view::npos ? first : rest.find('$', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view count = rest.substr(0, first);
    auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), parsed.iterations);
    return error == std::errc() && end == count.data() + count.size() && parsed.iterations >= kLeastIterations &&
           parsed.iterations <= kMostIterations && FromHex(rest.substr(first + 1, second - first - 1), parsed.salt) &&
           FromHex(rest.substr(second + 1), parsed.hash) && parsed.salt.size() >= kLeastSaltBytes &&
           parsed.salt.size() <= kMostSaltBytes && parsed.hash.size() >= kLeastHashBytes &&
           parsed.hash.size() <= kMostHashBytes;
}

}  // namespace

int PasswordHashRounds() { return rounds.load(); }

void SetPasswordHashRounds(int count) { rounds.store(count > 0 ? count : kDefaultRounds); }

std::string HashPassword(std::string_view password) {
    std::vector<unsigned char> salt(kSaltBytes);
    RandomBytes(salt.data(), kSaltBytes);
    const int iterations = PasswordHashRounds();
    const std::vector<unsigned char> hash = Derive(password, salt, iterations, kHashBytes);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + HexOf(salt.data(), salt.size()) + "$" +
           HexOf(hash.data(), hash.size());
}

bool IsPasswordHash(std::string_view stored) { return HasScheme(stored); }

bool VerifyPassword(std::string_view password, std::string_view stored) {
    ParsedHash parsed;
    if (HasScheme(stored)) {
        if (!Parse(stored, parsed)) return false;
        const std::vector<unsigned char> hash = Derive(password, parsed.salt, parsed.iterations, parsed.hash.size());
        return SameBytes(hash.data(), parsed.hash.data(), hash.size());
    }
    // Compare digests of equal length, so the time does not tell how much of the text matched.
    const auto digest = [](std::string_view text) {
        std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
        unsigned length = 0;
        EVP_Digest(text.data(), text.size(), out.data(), &length, EVP_sha256(), nullptr);
        return out;
    };
    const auto a = digest(password), b = digest(stored);
    return SameBytes(a.data(), b.data(), a.size());
}

unsigned SecureRandomBelow(unsigned bound) {
    if (bound == 0) return 0;
    // Draws above the largest multiple of `bound` are thrown away, so no value is favoured.
    const unsigned limit = 0xFFFFFFFFu - 0xFFFFFFFFu % bound;
    while (true) {
        unsigned value = 0;
        RandomBytes(reinterpret_cast<unsigned char*>(&value), sizeof value);
        if (value < limit) return value % bound;
    }
}

}  // namespace qlk::secure
