#pragma once
// Watches the bytes of a workbook's XML part or of a web page before the parser gets them, so a
// hostile file is refused before the parser spends memory or time on it: the bytes between two
// tags, the depth elements nest to, and the attributes of one tag (a parser checks each against
// the ones before it, time that grows with their square).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sheet/SheetReader.h"

namespace qlk::sheet {

class MarkupGuard {
public:
    // An HTML parser closes elements of its own accord, so the depth of a page is not counted
    // here (the page reader asks its parser); script and style blocks are no markup there.
    enum class Markup { Xml, Html };
    MarkupGuard(Markup markup, const SheetLimits& limits) : markup_(markup), limits_(limits) {}

    // The next bytes; the limit they go past, or Limit::None.
    SheetError::Limit Scan(std::string_view bytes);
    // A refusal for going past `limit` in `where` ("the part xl/sharedStrings.xml", "the page").
    SheetError Refusal(const std::string& where, SheetError::Limit limit) const;

private:
    enum class State {
        Text,
        Opened,  // after "<"
        Bang,    // after "<!", till it shows a comment, a CDATA section or a declaration
        Comment,
        Cdata,
        Declaration,
        Instruction,
        EndTag,
        TagName,
        BetweenAttributes,
        AttributeName,
        AfterEquals,
        Quoted,
        Unquoted,
        RawText,  // an HTML script or style block, till its end tag
    };
    SheetError::Limit Step(char c);
    SheetError::Limit TagEnds();

    const Markup markup_;
    const SheetLimits& limits_;
    State state_ = State::Text;
    std::uint64_t stretch_ = 0;
    std::uint64_t depth_ = 0;
    std::uint64_t attributes_ = 0;
    std::string name_;        // the tag's name in lower case, its first letters
    std::string mark_;        // what follows "<!"
    std::uint32_t tail_ = 0;  // the last bytes, to find a comment's or section's end
    std::size_t rawMatched_ = 0;
    char quote_ = '"';
    bool selfClosing_ = false;
};

}  // namespace qlk::sheet
