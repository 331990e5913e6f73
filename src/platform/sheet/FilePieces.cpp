#include "platform/sheet/FilePieces.h"

#include <QCryptographicHash>

namespace qlk::sheet {

struct FilePieces::Sha256 {
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

void FilePieces::Digest(const char* bytes, std::size_t size) {
    if (!digest_) digest_ = {new Sha256, [](Sha256* digest) { delete digest; }};
    digest_->hash.addData(QByteArrayView(bytes, static_cast<qsizetype>(size)));
}

std::string FilePieces::Digest() {
    if (digested_ < size_) {
        Seek(digested_);
        std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(size_ - digested_, 1 << 20)), '\0');
        while (Read(piece.data(), piece.size()) > 0) {
        }
    }
    if (!digest_) Digest(nullptr, 0);
    return digest_->hash.result().toHex().toStdString();
}

}  // namespace qlk::sheet
