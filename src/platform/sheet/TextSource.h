#pragma once
// Text in UTF-8 given piece by piece, as the readers of delimited text take it.
#include <cstddef>
#include <string>
#include <string_view>

namespace qlk::sheet {

class TextSource {
public:
    virtual ~TextSource() = default;
    // The next piece into `piece`, never empty; false once the text is used up.
    virtual bool Next(std::string& piece) = 0;
    // The text is given again from its start.
    virtual void Restart() = 0;
    // The line a byte was first left out (a NUL) or replaced (no character of the file's
    // encoding: U+FFFD) on; 0 while none was.
    virtual std::size_t BadByteLine() const { return 0; }
    // How many lines hold such a byte.
    virtual std::size_t BadByteLines() const { return 0; }
    // The first line of a text decoded as GBK that holds words in UTF-8, read as UTF-8
    // (qlk::text::TextDecoder::Utf8Line); 0 while none did. And how many lines do.
    virtual std::size_t Utf8Line() const { return 0; }
    virtual std::size_t Utf8Lines() const { return 0; }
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
