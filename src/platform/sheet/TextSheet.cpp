#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sheet/DecodedFile.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/LineBreaks.h"
#include "platform/sheet/SheetBuilder.h"
#include "platform/sheet/SheetFormats.h"
#include "platform/text/SysUtils.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

namespace {

constexpr std::size_t kHeadBytes = 4 << 10;

// Text holds few control characters but tabs and line and page breaks: one pasted into a cell (a
// bell) leaves it a text. Binary data, a picture or a program under a workbook's name, holds them
// and NULs throughout its first bytes: four of them at least, one in 64 characters. `nuls` are
// those the head held in bytes of one a character, which its text leaves out. The mark an old
// editor ends its text with may stand last.
bool LooksLikeBinary(std::string_view head, std::size_t nuls, bool wholeText) {
    std::size_t controls = nuls;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
        if (c == 0x1A && wholeText && i + 1 == head.size()) continue;
        ++controls;
    }
    return controls >= 4 && controls * 64 >= head.size() + nuls;
}

// The first lines of a text, up to `count`, without their line ends; the last, which the head
// may cut, only where the text ends there.
std::vector<std::string_view> FirstLines(std::string_view head, std::size_t count, bool whole) {
    std::vector<std::string_view> lines;
    while (lines.size() < count && !head.empty()) {
        // A line ends with LF, CR LF or a CR alone (as Excel for Mac ends them); a CR that ends
        // the head of a longer text may have its LF after it.
        const std::size_t end = head.find_first_of("\r\n");
        if (!whole && (end == std::string_view::npos || (head[end] == '\r' && end + 1 == head.size()))) break;
        lines.push_back(head.substr(0, end));
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + (head.substr(end).starts_with("\r\n") ? 2 : 1));
    }
    return lines;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// A SYLK record: its type in one or two capitals, then its fields after ';' ("C;X1;Y1;K2", "E").
bool IsSylkRecord(std::string_view line) {
    const std::size_t type = line.size() > 1 && IsUpper(line[0]) && IsUpper(line[1]) ? 2 : 1;
    return !line.empty() && IsUpper(line[0]) && (line.size() == type || line[type] == ';');
}

// A DIF header's topic line: the form's own words.
bool IsDifTopic(std::string_view line) {
    static constexpr std::string_view kTopics[] = {"VECTORS",    "TUPLES",     "DATA",        "LABEL",
                                                   "COMMENT",    "SIZE",       "PERIODICITY", "MAJORSTART",
                                                   "MINORSTART", "TRUELENGTH", "UNITS",       "DISPLAYUNITS"};
    return std::find(std::begin(kTopics), std::end(kTopics), line) != std::end(kTopics);
}

// "0,1": a number pair, as DIF gives each item's values.
bool IsDifNumbers(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == 0 || comma == std::string_view::npos || comma + 1 == line.size()) return false;
    return std::all_of(line.begin(), line.end(), [](char c) { return (c >= '0' && c <= '9') || c == ',' || c == '-'; });
}

// SYLK and DIF are spreadsheets saved as text, under any name (Excel offers them beside CSV): read
// as delimited text they give their records as cells. Each is told by its opening line and by
// the records that follow it in its own shape, never by the opening alone.
std::optional<SheetError::Format> SpreadsheetTextForm(std::string_view head, bool whole) {
    const std::vector<std::string_view> lines = FirstLines(head, 16, whole);
    if (lines.size() >= 3 && lines[0].starts_with("ID;P") && std::all_of(lines.begin() + 1, lines.end(), IsSylkRecord))
        return SheetError::Format::Sylk;
    // Each header item of DIF is three lines: its topic, its numbers and a quoted text.
    if (lines.size() >= 6 && lines[0] == "TABLE" && IsDifNumbers(lines[1]) && lines[2].starts_with('"') &&
        IsDifTopic(lines[3]) && IsDifNumbers(lines[4]) && lines[5].starts_with('"'))
        return SheetError::Format::Dif;
    return std::nullopt;
}

}  // namespace

char TextDelimiter(std::string_view head) {
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    return line.find('\t') != std::string_view::npos && line.find(',') == std::string_view::npos ? '\t' : ',';
}

Sheet DelimitedSheet(TextSource& text, const SheetLimits& limits, char delimiter,
                     const std::vector<std::uint64_t>& keptBreaks) {
    std::string first, second;
    text.Next(first);
    const bool whole = !text.Next(second);
    text.Restart();
    if (const std::optional<SheetError::Format> form = SpreadsheetTextForm(first, whole))
        throw SheetError(*form, "a spreadsheet saved as text in a form of its own");
    if (delimiter == '\0') delimiter = TextDelimiter(first);
    DelimitedReader::Options options{.delimiter = delimiter, .maxFieldBytes = limits.textBytes};
    // Tab-separated text whose lines end in CR LF: a lone break is a cell's own unless the line
    // after it reads as a record of its own, as wide as the first line's by half, and where the
    // whole text does not settle which, the seller is asked (LineBreaks.h).
    std::optional<LoneBreakWeighing> loneBreaks;
    if (delimiter == '\t' && LinesEndInCrLf(text)) {
        loneBreaks.emplace(delimiter, FieldsOfFirstLine(first, delimiter), keptBreaks);
        options.crLfEndsLines = true;
        options.loneBreakEndsLine = [&loneBreaks](std::string_view next) { return loneBreaks->EndsLine(next); };
    }
    DelimitedReader reader(text, options);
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
        if (loneBreaks) loneBreaks->Took(record);
        for (std::size_t column = 0; column < record.size(); ++column)
            cells.Set(row, column, std::move(record[column]));
    }
    if (loneBreaks) cells.MarkLoneBreaks(loneBreaks->Settle());
    cells.MarkBadBytes(text);
    if (const auto first = reader.SheetCellOverLines()) cells.MarkCellsOverLines(*first, reader.CellsOverLines());
    return cells.Take();
}

Sheet ReadTextSheet(const std::string& path, const SheetLimits& limits, const std::vector<std::uint64_t>& keptBreaks) {
    FilePieces file(path, limits);
    std::string bytes(kHeadBytes, '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    DecodedFile text(file, limits);
    // UTF-16 and UTF-32 hold NULs in their characters.
    const std::size_t nuls = text.Encoding().form == qlk::text::TextEncoding::Form::Converted &&
                                     LowerCase(text.Encoding().name).starts_with("utf-")
                                 ? 0
                                 : static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
    std::string head;
    text.Next(head, kHeadBytes);
    if (LooksLikeBinary(std::string_view(head).substr(0, kHeadBytes), nuls, file.Size() <= kHeadBytes))
        throw SheetError(Kind::Unknown, "binary data, no spreadsheet");
    text.Restart();
    Sheet sheet = DelimitedSheet(text, limits, '\0', keptBreaks);
    sheet.SetFileDigest(file.Digest());
    return sheet;
}

}  // namespace qlk::sheet
