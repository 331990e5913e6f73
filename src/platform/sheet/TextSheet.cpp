#include "platform/sheet/DecodedFile.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetBuilder.h"
#include "platform/sheet/SheetFormats.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

namespace {

constexpr std::size_t kHeadBytes = 4 << 10;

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

char DelimiterOfFirstLine(TextSource& text) {
    std::string first;
    text.Next(first);
    text.Restart();
    return TextDelimiter(first);
}

}  // namespace

char TextDelimiter(std::string_view head) {
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    return line.find('\t') != std::string_view::npos && line.find(',') == std::string_view::npos ? '\t' : ',';
}

Sheet DelimitedSheet(TextSource& text, const SheetLimits& limits, char delimiter) {
    if (delimiter == '\0') delimiter = DelimiterOfFirstLine(text);
    DelimitedReader reader(text, {.delimiter = delimiter, .maxFieldBytes = limits.textBytes});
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
    cells.MarkBadByteLine(text.BadByteLine());
    if (const auto& first = reader.FirstCellOverLines())
        cells.MarkCellsOverLines({{static_cast<int>(first->record) + 1, static_cast<int>(first->field) + 1},
                                  first->firstLine,
                                  first->lastLine,
                                  first->closedEarly,
                                  reader.MoreRecordsByLines()},
                                 reader.CellsOverLines());
    return cells.Take();
}

Sheet ReadTextSheet(const std::string& path, const SheetLimits& limits) {
    FilePieces file(path, limits);
    DecodedFile text(file, limits);
    std::string head;
    text.Next(head, kHeadBytes);
    if (LooksLikeBinary(std::string_view(head).substr(0, kHeadBytes), file.Size() <= kHeadBytes))
        throw SheetError(Kind::Unknown, "binary data, no spreadsheet");
    text.Restart();
    return DelimitedSheet(text, limits);
}

}  // namespace qlk::sheet
