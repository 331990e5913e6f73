#pragma once
// Text in UTF-8 given piece by piece, as the readers of delimited text take it.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/TextFile.h"

namespace qlk::sheet {

class TextSource {
public:
    virtual ~TextSource() = default;
    // The next piece into `piece`, never empty; false once the text is used up.
    virtual bool Next(std::string& piece) = 0;
    // The text is given again from its start.
    virtual void Restart() = 0;
    // What decoding the text found so far: bytes left out (a NUL) or replaced (no character of the
    // file's encoding: U+FFFD), and words of the other encoding read in it.
    virtual qlk::text::DecodingFindings Findings() const { return {}; }
};

// A text held whole, given in pieces of `pieceBytes` at most.
class WholeText : public TextSource {
public:
    explicit WholeText(std::string_view text, std::size_t pieceBytes = std::string_view::npos)
        : text_(text), pieceBytes_(pieceBytes == 0 ? 1 : pieceBytes) {}
    bool Next(std::string& piece) override {
        if (at_ >= text_.size()) return false;
        piece.assign(text_.substr(at_, pieceBytes_));
        at_ += piece.size();
        return true;
    }
    void Restart() override { at_ = 0; }

private:
    std::string_view text_;
    std::size_t pieceBytes_;
    std::size_t at_ = 0;
};

}  // namespace qlk::sheet
