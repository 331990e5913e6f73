#include "platform/sheet/FilePieces.h"

#include <openssl/evp.h>

#include <memory>

namespace qlk::sheet {

// OpenSSL's digest uses the processor's SHA instructions: a file's digest costs a fraction of
// reading it.
struct FilePieces::Sha256 {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    std::string hex;  // once the file's last byte is in
    Sha256() {
        if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
            throw SheetError(SheetError::Kind::Unreadable, "cannot start the file's digest");
    }
};

void FilePieces::Digest(const char* bytes, std::size_t size) {
    if (!digest_) digest_ = {new Sha256, [](Sha256* digest) { delete digest; }};
    if (size > 0 && EVP_DigestUpdate(digest_->context.get(), bytes, size) != 1)
        throw SheetError(Kind::Unreadable, "cannot take the digest of " + path_);
}

std::string FilePieces::Digest() {
    if (digested_ < size_) {
        Seek(digested_);
        std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(size_ - digested_, 1 << 20)), '\0');
        while (Read(piece.data(), piece.size()) > 0) {
        }
    }
    if (!digest_) Digest(nullptr, 0);
    if (!digest_->hex.empty()) return digest_->hex;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(digest_->context.get(), digest, &size) != 1)
        throw SheetError(Kind::Unreadable, "cannot take the digest of " + path_);
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < size; ++i) {
        digest_->hex += kHex[digest[i] >> 4];
        digest_->hex += kHex[digest[i] & 15];
    }
    return digest_->hex;
}

}  // namespace qlk::sheet
