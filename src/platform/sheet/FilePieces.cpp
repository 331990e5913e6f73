/*
 * Keeps a running SHA-256 that Read feeds as bytes arrive in order, finishes it on request, and
 * turns hashing failures into SheetError.
 */
#include "platform/sheet/FilePieces.h"

#include <stdexcept>

namespace qlk::sheet {

void FilePieces::Digest(const char* bytes, std::size_t size) {
    try {
        if (!digest_) digest_.emplace();
        digest_->Add(std::string_view(bytes, size));
    } catch (const std::runtime_error& e) {
        throw SheetError(Kind::Unreadable, "cannot take the digest of " + path_ + ": " + e.what());
    }
}

std::string FilePieces::Digest() {
    if (digested_ < size_) {
        // Resumes where the digest stopped; Read hashes each piece itself, so the loop body stays
        // empty.
        Seek(digested_);
        std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(size_ - digested_, 1 << 20)), '\0');
        while (Read(piece.data(), piece.size()) > 0) {
        }
    }
    // An empty file gives Read nothing to hash, so the digest is created here over zero bytes.
    if (!digest_) Digest(nullptr, 0);
    try {
        return digest_->Hex();
    } catch (const std::runtime_error& e) {
        throw SheetError(Kind::Unreadable, "cannot take the digest of " + path_ + ": " + e.what());
    }
}

}  // namespace qlk::sheet
