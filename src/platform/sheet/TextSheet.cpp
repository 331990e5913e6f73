#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetBuilder.h"
#include "platform/sheet/SheetFormats.h"
#include "platform/text/TextFile.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

namespace {

// Text holds no control characters but tabs and line and page breaks (a NUL, no character, is
// left out); one in a file's first bytes makes it binary data, a picture or a program under a
// workbook's name. The mark an old editor ends its text with may stand last.
bool LooksLikeBinary(std::string_view head, bool wholeText) {
    for (std::size_t i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
        if (c == 0x1A && wholeText && i + 1 == head.size()) continue;
        return true;
    }
    return false;
}

}  // namespace

Sheet DelimitedSheet(std::string_view text, const SheetLimits& limits, char delimiter, std::size_t nulLine) {
    if (delimiter == '\0') {
        const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
        const bool tabs =
            firstLine.find('\t') != std::string_view::npos && firstLine.find(',') == std::string_view::npos;
        delimiter = tabs ? '\t' : ',';
    }
    DelimitedReader reader(text, delimiter, kMaxDelimitedFields, limits.textBytes);
    SheetBuilder cells(limits, false);
    DelimitedRecord record;
    for (std::size_t row = 0; reader.Next(record); ++row) {
        ThrowIfCancelled(limits);
        // Empty fields count too: a line of 30 MB of commas is no record.
        if (reader.Cut())
            throw SheetError(
                Kind::TooLarge,
                "line " + std::to_string(row + 1) + " has more than " + std::to_string(kMaxDelimitedFields) + " fields",
                Limit::Columns, kMaxDelimitedFields);
        for (std::size_t column = 0; column < record.size(); ++column)
            cells.Set(row, column, std::move(record[column]));
    }
    cells.MarkNulLine(nulLine);
    return cells.Take();
}

Sheet ReadTextSheet(const std::string& path, const SheetLimits& limits) {
    std::size_t nulLine = 0;
    const std::string text = qlk::text::TextFileToUtf8(ReadFile(path, limits), &nulLine);
    ThrowIfCancelled(limits);
    constexpr std::size_t kHeadBytes = 4 << 10;
    if (LooksLikeBinary(std::string_view(text).substr(0, kHeadBytes), text.size() <= kHeadBytes))
        throw SheetError(Kind::Unknown, "binary data, no spreadsheet");
    return DelimitedSheet(text, limits, '\0', nulLine);
}

}  // namespace qlk::sheet
