#include "platform/sheet/xlsreader/Decryption.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace qlk::sheet::xls {

namespace {

// The password Excel encrypts a workbook with when it is protected against changes only: a
// constant of the format, not a secret.
constexpr std::string_view kDefaultPassword = "VelvetSweatshop";

std::uint32_t Le(std::string_view data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
    return value;
}

std::string Utf16(std::string_view ascii) {
    std::string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string Digest(const EVP_MD* kind, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &size, kind, nullptr)) return {};
    return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string BlockNumber(std::uint32_t block) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((block >> (8 * i)) & 0xFF);
    return out;
}

// ---- XOR obfuscation (method 1)

constexpr std::array<std::uint16_t, 15> kInitialCode = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                                        0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr std::array<std::uint16_t, 105> kXorMatrix = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
constexpr std::array<std::uint8_t, 15> kPadArray = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                    0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

std::uint16_t XorKey(std::string_view password) {
    std::uint16_t key = kInitialCode[password.size() - 1];
    std::size_t element = kXorMatrix.size() - 1;
    for (auto c = password.rbegin(); c != password.rend(); ++c) {
        auto bits = static_cast<std::uint8_t>(*c);
        for (int i = 0; i < 7; ++i, --element, bits = static_cast<std::uint8_t>(bits << 1))
            if (bits & 0x40) key ^= kXorMatrix[element];
    }
    return key;
}

std::uint16_t PasswordVerifier(std::string_view password) {
    std::uint16_t verifier = 0;
    const std::string bytes = static_cast<char>(password.size()) + std::string(password);
    for (auto c = bytes.rbegin(); c != bytes.rend(); ++c) {
        const std::uint16_t carried = (verifier & 0x4000) ? 1 : 0;
        verifier = static_cast<std::uint16_t>(((verifier << 1) & 0x7FFF) | carried) ^ static_cast<std::uint8_t>(*c);
    }
    return verifier ^ 0xCE4B;
}

std::uint8_t RotateRight(std::uint8_t byte, int bits) {
    return static_cast<std::uint8_t>((byte >> bits) | (byte << (8 - bits)));
}

std::array<std::uint8_t, 16> XorArray(std::string_view password) {
    const std::uint16_t key = XorKey(password);
    const auto high = static_cast<std::uint8_t>(key >> 8), low = static_cast<std::uint8_t>(key & 0xFF);
    auto mixed = [](std::uint8_t a, std::uint8_t b) { return RotateRight(a ^ b, 1); };
    std::array<std::uint8_t, 16> array{};
    std::size_t index = password.size();
    if (index % 2 == 1) {
        array[index] = mixed(kPadArray[0], high);
        --index;
        array[index] = mixed(static_cast<std::uint8_t>(password.back()), low);
    }
    while (index > 0) {
        --index;
        array[index] = mixed(static_cast<std::uint8_t>(password[index]), high);
        --index;
        array[index] = mixed(static_cast<std::uint8_t>(password[index]), low);
    }
    index = 15;
    for (std::size_t pad = 15 - password.size(); pad > 0;) {
        array[index--] = mixed(kPadArray[pad--], high);
        array[index--] = mixed(kPadArray[pad--], low);
    }
    return array;
}

class XorObfuscation : public Decryption {
public:
    explicit XorObfuscation(std::string_view password) : array_(XorArray(password)) {}

    // The array's place for a byte counts from its stream offset plus its record's size.
    void Apply(std::uint64_t offset, char* data, std::size_t size, std::size_t plain) override {
        for (std::size_t i = plain; i < size; ++i) {
            const auto byte = static_cast<std::uint8_t>(data[i]) ^ array_[(offset + size + i) % 16];
            data[i] = static_cast<char>(RotateRight(static_cast<std::uint8_t>(byte), 5));
        }
    }

private:
    const std::array<std::uint8_t, 16> array_;
};

// ---- RC4, keyed anew for every 1024 bytes of the stream

class Rc4 {
public:
    void Key(std::string_view key) {
        for (int n = 0; n < 256; ++n) state_[n] = static_cast<std::uint8_t>(n);
        for (int n = 0, m = 0; n < 256; ++n) {
            m = (m + state_[n] + static_cast<std::uint8_t>(key[n % key.size()])) & 0xFF;
            std::swap(state_[n], state_[m]);
        }
        i_ = j_ = 0;
    }
    std::uint8_t Next() {
        i_ = static_cast<std::uint8_t>(i_ + 1);
        j_ = static_cast<std::uint8_t>(j_ + state_[i_]);
        std::swap(state_[i_], state_[j_]);
        return state_[static_cast<std::uint8_t>(state_[i_] + state_[j_])];
    }
    std::string Crypt(std::string_view data) {
        std::string out(data);
        for (char& c : out) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ Next());
        return out;
    }

private:
    std::array<std::uint8_t, 256> state_{};
    std::uint8_t i_ = 0, j_ = 0;
};

class BlockRc4 : public Decryption {
public:
    // The key of a block number; empty when it cannot be made.
    virtual std::string BlockKey(std::uint32_t block) const = 0;

    // A block's key stream runs from its first byte: record headers and plain bytes take their
    // share of it too.
    void Apply(std::uint64_t offset, char* data, std::size_t size, std::size_t plain) override {
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t at = offset + i;
            const std::uint64_t block = at / kBlock;
            if (block != block_ || at % kBlock < used_) {
                rc4_.Key(BlockKey(static_cast<std::uint32_t>(block)));
                block_ = block;
                used_ = 0;
            }
            for (; used_ < at % kBlock; ++used_) rc4_.Next();
            const std::uint8_t stream = rc4_.Next();
            ++used_;
            if (i >= plain) data[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^ stream);
        }
    }

protected:
    // Whether the verifier, decrypted with its hash by block 0's key, has that hash.
    bool Verified(std::string_view encryptedVerifier, std::string_view encryptedHash, const EVP_MD* hash) const {
        const std::string key = BlockKey(0);
        if (key.empty()) return false;
        Rc4 rc4;
        rc4.Key(key);
        const std::string verifier = rc4.Crypt(encryptedVerifier);
        const std::string expected = rc4.Crypt(encryptedHash);
        const std::string digest = Digest(hash, verifier);
        return !digest.empty() && digest.substr(0, expected.size()) == expected;
    }

private:
    static constexpr std::uint64_t kBlock = 1024;
    Rc4 rc4_;
    std::uint64_t block_ = UINT64_MAX;
    std::uint64_t used_ = 0;
};

// Office binary document RC4: MD5 of the password, mixed with the salt.
class StandardRc4 : public BlockRc4 {
public:
    StandardRc4(std::string_view password, std::string_view salt) {
        const std::string first = Digest(EVP_md5(), Utf16(password)).substr(0, 5);
        std::string mixed;
        for (int i = 0; i < 16; ++i) mixed += first + std::string(salt);
        base_ = Digest(EVP_md5(), mixed).substr(0, 5);
    }
    std::string BlockKey(std::uint32_t block) const override {
        return base_.size() == 5 ? Digest(EVP_md5(), base_ + BlockNumber(block)) : std::string();
    }
    bool Opens(std::string_view encryptedVerifier, std::string_view encryptedHash) const {
        return Verified(encryptedVerifier, encryptedHash, EVP_md5());
    }

private:
    std::string base_;
};

// RC4 through CryptoAPI: SHA-1 of the salt and the password. A key of 40 bits is padded with
// zero bytes to 128 as the format's key derivation says; `padded` false takes the hash's first
// 128 bits instead, as LibreOffice writes and reads such a key.
class CryptoApiRc4 : public BlockRc4 {
public:
    CryptoApiRc4(std::string_view password, std::string_view salt, std::uint32_t keyBits, bool padded)
        : base_(Digest(EVP_sha1(), std::string(salt) + Utf16(password))), keyBits_(keyBits), padded_(padded) {}
    std::string BlockKey(std::uint32_t block) const override {
        if (base_.empty()) return {};
        const std::string digest = Digest(EVP_sha1(), base_ + BlockNumber(block));
        if (!padded_) return digest.substr(0, 16);
        if (keyBits_ == 40) return digest.substr(0, 5) + std::string(11, '\0');
        return digest.substr(0, keyBits_ / 8);
    }
    bool Opens(std::string_view encryptedVerifier, std::string_view encryptedHash) const {
        return Verified(encryptedVerifier, encryptedHash, EVP_sha1());
    }

private:
    const std::string base_;
    const std::uint32_t keyBits_;
    const bool padded_;
};

std::unique_ptr<Decryption> Xor(std::string_view keyAndVerifier) {
    if (keyAndVerifier.size() < 4) return nullptr;
    if (Le(keyAndVerifier, 0, 2) != XorKey(kDefaultPassword) ||
        Le(keyAndVerifier, 2, 2) != PasswordVerifier(kDefaultPassword))
        return nullptr;
    return std::make_unique<XorObfuscation>(kDefaultPassword);
}

std::unique_ptr<Decryption> Standard(std::string_view header) {
    // Salt, verifier and the verifier's MD5, 16 bytes each.
    if (header.size() < 48) return nullptr;
    auto rc4 = std::make_unique<StandardRc4>(kDefaultPassword, header.substr(0, 16));
    if (!rc4->Opens(header.substr(16, 16), header.substr(32, 16))) return nullptr;
    return rc4;
}

std::unique_ptr<Decryption> CryptoApi(std::string_view info) {
    constexpr std::uint32_t kRc4 = 0x6801, kSha1 = 0x8004;
    // Version, flags, the header's size, the header, the verifier.
    if (info.size() < 12) return nullptr;
    const std::uint32_t headerSize = Le(info, 8, 4);
    if (headerSize < 32 || headerSize > info.size() - 12) return nullptr;
    const std::string_view header = info.substr(12, headerSize), verifier = info.substr(12 + headerSize);
    const std::uint32_t algorithm = Le(header, 8, 4), hash = Le(header, 12, 4);
    std::uint32_t keyBits = Le(header, 16, 4);
    if (keyBits == 0) keyBits = 40;
    if ((algorithm != kRc4 && algorithm != 0) || (hash != kSha1 && hash != 0) || keyBits < 40 || keyBits > 128 ||
        keyBits % 8 != 0)
        return nullptr;
    // Salt's size and salt, verifier, the hash's size and the verifier's SHA-1.
    if (verifier.size() < 60 || Le(verifier, 0, 4) != 16 || Le(verifier, 36, 4) != 20) return nullptr;
    for (const bool padded : {true, false}) {
        auto rc4 = std::make_unique<CryptoApiRc4>(kDefaultPassword, verifier.substr(4, 16), keyBits, padded);
        if (rc4->Opens(verifier.substr(20, 16), verifier.substr(40, 20))) return rc4;
        if (keyBits != 40) break;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Decryption> DefaultPasswordDecryption(std::string_view filePass, bool biff8) {
    // BIFF5 knows XOR obfuscation only, with no word of its kind.
    if (!biff8) return Xor(filePass);
    if (filePass.size() < 2) return nullptr;
    if (Le(filePass, 0, 2) == 0) return Xor(filePass.substr(2));
    if (Le(filePass, 0, 2) != 1 || filePass.size() < 6) return nullptr;
    const std::uint32_t major = Le(filePass, 2, 2), minor = Le(filePass, 4, 2);
    if (major == 1 && minor == 1) return Standard(filePass.substr(6));
    if (major >= 2 && major <= 4 && minor == 2) return CryptoApi(filePass.substr(2));
    return nullptr;
}

}  // namespace qlk::sheet::xls
