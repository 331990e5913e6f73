#include "platform/sheet/DecodedFile.h"

#include <algorithm>
#include <memory>

#include "platform/sheet/SheetBuilder.h"

namespace qlk::sheet {

namespace {

qlk::text::TextEncoding FileEncoding(FilePieces& file, const SheetLimits& limits, std::string_view declaredCharset) {
    file.Rewind();
    // Enough for the shape of UTF-16 without a mark.
    char head[256];
    const std::size_t headBytes = file.Read(head, sizeof head);
    const qlk::text::TextEncoding encoding =
        qlk::text::ChooseEncoding(std::string_view(head, headBytes), declaredCharset, [&](std::size_t markBytes) {
            file.Seek(markBytes);
            // Room the reads fill, not cleared first.
            const auto pieceBytes =
                static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), DecodedFile::kPieceBytes));
            const std::unique_ptr<char[]> piece(new char[pieceBytes]);
            qlk::text::Utf8Evidence evidence;
            // Read until the rest of the file could no longer make it UTF-8.
            while (evidence.Open(file.Left())) {
                ThrowIfCancelled(limits);
                const std::size_t read = file.Read(piece.get(), pieceBytes);
                if (read == 0) break;
                evidence.Add(std::string_view(piece.get(), read));
            }
            return evidence;
        });
    file.Rewind();
    return encoding;
}

}  // namespace

DecodedFile::DecodedFile(FilePieces& file, const SheetLimits& limits, std::string_view declaredCharset)
    : file_(file), limits_(limits), encoding_(FileEncoding(file, limits, declaredCharset)) {
    decoder_.emplace(encoding_);
    findings_.encoding = encoding_;
}

void DecodedFile::Restart() {
    file_.Rewind();
    decoder_.emplace(encoding_);
    ended_ = false;
}

bool DecodedFile::Next(std::string& piece, std::size_t bytes) {
    piece.clear();
    while (!ended_ && piece.empty()) {
        ThrowIfCancelled(limits_);
        // A few bytes at least, so that a character cut by every piece still comes whole.
        buffer_.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(bytes, 16), file_.Left())));
        const std::size_t read = file_.Read(buffer_.data(), buffer_.size());
        ended_ = file_.Left() == 0;
        // Room for its text at once (a GBK character takes three bytes in UTF-8), not grown by
        // copying the text again and again.
        piece.reserve(read + read / 2 + 16);
        decoder_->Decode(std::string_view(buffer_.data(), read), ended_, piece);
        findings_.Keep(decoder_->Findings());
    }
    return !piece.empty();
}

}  // namespace qlk::sheet
