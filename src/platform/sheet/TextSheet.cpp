#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetBuilder.h"
#include "platform/text/Gbk.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

std::string TextFileToUtf8(std::string_view bytes) {
    const qlk::gbk::TextFileBytes text = qlk::gbk::ClassifyTextFile(bytes);
    return qlk::gbk::TextFileText(text.bytes, text.utf8);
}

Sheet DelimitedSheet(std::string_view text, const SheetLimits& limits, char delimiter, const FieldDecoder& decode) {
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
            cells.Set(row, column, decode ? decode(record[column]) : std::move(record[column]));
    }
    return cells.Take();
}

}  // namespace qlk::sheet
