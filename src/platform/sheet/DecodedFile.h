#pragma once
// A text file read in pieces and decoded into UTF-8 by the program's one rule for text files
// (platform/text/TextFile.h): never held whole, neither as its bytes nor as its text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/FilePieces.h"
#include "platform/sheet/TextSource.h"
#include "platform/text/TextFile.h"

namespace qlk::sheet {

class DecodedFile : public TextSource {
public:
    static constexpr std::size_t kPieceBytes = 1 << 20;

    // Tells the file's encoding (from its mark, the charset a web page declares, or what its bytes
    // show, read once before its text as far as they can change it) and starts its text from the
    // beginning.
    DecodedFile(FilePieces& file, const SheetLimits& limits, std::string_view declaredCharset = {});

    const qlk::text::TextEncoding& Encoding() const { return encoding_; }
    // The text of the file's next `bytes` at most into `piece`; false once the file is used up.
    bool Next(std::string& piece, std::size_t bytes);
    bool Next(std::string& piece) override { return Next(piece, kPieceBytes); }
    void Restart() override;
    qlk::text::DecodingFindings Findings() const override { return findings_; }

private:
    FilePieces& file_;
    const SheetLimits& limits_;
    qlk::text::TextEncoding encoding_;
    std::optional<qlk::text::TextDecoder> decoder_;
    std::vector<char> buffer_;
    bool ended_ = false;
    qlk::text::DecodingFindings findings_;
};

}  // namespace qlk::sheet
