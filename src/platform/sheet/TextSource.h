#pragma once
// Text in UTF-8 given piece by piece, as the readers of delimited text take it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// A text read through more than once: what `text` gave is kept, up to `keptBytes`, and given again
// at a restart instead of being read and decoded anew. A text past the bound is read again, and
// nothing of it is kept.
class KeptText : public TextSource {
public:
    KeptText(TextSource& text, std::size_t keptBytes) : text_(text), keptBytes_(keptBytes) {}
    bool Next(std::string& piece) override {
        if (at_ < kept_.size()) {
            piece = kept_[at_++];
            return true;
        }
        if (!text_.Next(piece)) return false;
        if (keeping_ && keptSize_ + piece.size() <= keptBytes_) {
            kept_.push_back(piece);
            keptSize_ += piece.size();
            ++at_;
        } else if (keeping_) {
            keeping_ = false;
            std::vector<std::string>().swap(kept_);
            at_ = keptSize_ = 0;
        }
        return true;
    }
    void Restart() override {
        at_ = 0;
        if (!keeping_) text_.Restart();
    }
    qlk::text::DecodingFindings Findings() const override { return text_.Findings(); }

private:
    TextSource& text_;
    std::size_t keptBytes_;
    std::vector<std::string> kept_;
    std::size_t keptSize_ = 0;
    std::size_t at_ = 0;  // of kept_, for the reading after a restart
    bool keeping_ = true;
};

}  // namespace qlk::sheet
