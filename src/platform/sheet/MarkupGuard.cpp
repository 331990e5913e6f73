#include "platform/sheet/MarkupGuard.h"

namespace qlk::sheet {

using Limit = SheetError::Limit;

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool NameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::uint32_t Tail(const char (&text)[4]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 | static_cast<unsigned char>(text[2]);
}

// Enough of a name to tell a script or style block.
constexpr std::size_t kNameKept = 8;

}  // namespace

Limit MarkupGuard::Scan(std::string_view bytes) {
    for (const char c : bytes) {
        stretch_ = c == '<' ? 0 : stretch_ + 1;
        if (stretch_ > limits_.textBytes) return Limit::TextBytes;
        if (const Limit passed = Step(c); passed != Limit::None) return passed;
    }
    return Limit::None;
}

SheetError MarkupGuard::Refusal(const std::string& where, Limit limit) const {
    switch (limit) {
    case Limit::Depth:
        return SheetError(SheetError::Kind::TooLarge,
                          where + " nests elements deeper than " + std::to_string(limits_.depth), limit, limits_.depth);
    case Limit::Attributes:
        return SheetError(SheetError::Kind::TooLarge,
                          where + " has a tag of more than " + std::to_string(limits_.attributes) + " attributes",
                          limit, limits_.attributes);
    default: break;
    }
    return SheetError(SheetError::Kind::TooLarge, where + " has a text longer than the limit", Limit::TextBytes,
                      limits_.textBytes);
}

Limit MarkupGuard::TagEnds() {
    state_ = State::Text;
    if (selfClosing_) return Limit::None;
    if (markup_ == Markup::Xml && ++depth_ > limits_.depth) return Limit::Depth;
    if (markup_ == Markup::Html && (name_ == "script" || name_ == "style")) {
        state_ = State::RawText;
        rawMatched_ = 0;
    }
    return Limit::None;
}

Limit MarkupGuard::Step(char c) {
    tail_ = (tail_ << 8 | static_cast<unsigned char>(c)) & 0xFFFFFF;
    switch (state_) {
    case State::Text:
        if (c == '<') state_ = State::Opened;
        break;
    case State::Opened:
        if (c == '/') {
            state_ = State::EndTag;
            if (markup_ == Markup::Xml && depth_ > 0) --depth_;
        } else if (c == '!') {
            state_ = State::Bang;
            mark_.clear();
        } else if (c == '?') {
            state_ = State::Instruction;
            tail_ = 0;
        } else if (NameStart(c)) {
            state_ = State::TagName;
            name_.assign(1, Lower(c));
            attributes_ = 0;
            selfClosing_ = false;
        } else if (c != '<') {
            state_ = State::Text;
        }
        break;
    case State::Bang: {
        mark_ += c;
        constexpr std::string_view kComment = "--", kCdata = "[CDATA[";
        tail_ = 0;
        if (mark_ == kComment)
            state_ = State::Comment;
        else if (mark_ == kCdata)
            state_ = State::Cdata;
        else if (!kComment.starts_with(mark_) && !kCdata.starts_with(mark_))
            state_ = c == '>' ? State::Text : State::Declaration;
        break;
    }
    case State::Comment:
        if (tail_ == Tail("-->")) state_ = State::Text;
        break;
    case State::Cdata:
        if (tail_ == Tail("]]>")) state_ = State::Text;
        break;
    case State::Instruction:
        if ((tail_ & 0xFFFF) == ('?' << 8 | '>')) state_ = State::Text;
        break;
    case State::Declaration:
    case State::EndTag:
        if (c == '>') state_ = State::Text;
        break;
    case State::TagName:
        if (c == '>') return TagEnds();
        if (Space(c) || c == '/') {
            selfClosing_ = c == '/';
            state_ = State::BetweenAttributes;
        } else if (name_.size() < kNameKept) {
            name_ += Lower(c);
        }
        break;
    case State::BetweenAttributes:
    case State::AttributeName:
        if (c == '>') return TagEnds();
        if (c == '/') {
            selfClosing_ = true;
            state_ = State::BetweenAttributes;
        } else if (c == '=') {
            state_ = State::AfterEquals;
        } else if (Space(c)) {
            state_ = State::BetweenAttributes;
        } else if (state_ == State::BetweenAttributes) {
            selfClosing_ = false;
            state_ = State::AttributeName;
            if (++attributes_ > limits_.attributes) return Limit::Attributes;
        }
        break;
    case State::AfterEquals:
        if (c == '>') return TagEnds();
        if (c == '"' || c == '\'') {
            quote_ = c;
            state_ = State::Quoted;
        } else if (!Space(c)) {
            state_ = State::Unquoted;
        }
        break;
    case State::Quoted:
        if (c == quote_) state_ = State::BetweenAttributes;
        break;
    case State::Unquoted:
        if (c == '>') return TagEnds();
        if (Space(c)) state_ = State::BetweenAttributes;
        break;
    case State::RawText: {
        // Its end tag: "</" and its name.
        const char wanted = rawMatched_ == 0 ? '<' : rawMatched_ == 1 ? '/' : name_[rawMatched_ - 2];
        rawMatched_ = Lower(c) == wanted ? rawMatched_ + 1 : (c == '<' ? 1 : 0);
        if (rawMatched_ == name_.size() + 2) state_ = State::EndTag;
        break;
    }
    }
    return Limit::None;
}

}  // namespace qlk::sheet
