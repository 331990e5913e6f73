#include "platform/sheet/SheetReader.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/sheet/SheetBuilder.h"
#include "platform/sheet/SheetFormats.h"
#include "platform/sheet/XmlSpreadsheet.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

namespace {

// Web pages and XML spreadsheets are read from their files in pieces.

Sheet ReadXmlSpreadsheetFile(FilePieces& file, const SheetLimits& limits) {
    SheetBuilder cells(limits, true);
    const std::string name = std::filesystem::path(file.Path()).filename().string();
    ReadXmlSpreadsheet(
        name, limits,
        [&]() -> XmlPart::Source {
            file.Rewind();
            return [&](char* buffer, std::size_t size) { return file.Read(buffer, size); };
        },
        cells);
    return cells.Take();
}

// The cells of a file of markup, read as the parser takes it; nothing for a file of another kind.
// An XML spreadsheet is told by its root element, however long what stands before it; a file that
// opens with a tag is read that far.
std::optional<Sheet> ReadMarkupFile(const std::string& path, const SheetLimits& limits) {
    FilePieces file(path, limits);
    std::string head(4 << 10, '\0');
    head.resize(file.Read(head.data(), head.size()));
    file.Rewind();
    const std::size_t opening = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if ((opening == std::string::npos || head[opening] == '<') &&
        IsXmlSpreadsheet(std::filesystem::path(path).filename().string(), limits,
                         [&](char* buffer, std::size_t size) { return file.Read(buffer, size); })) {
        Sheet sheet = ReadXmlSpreadsheetFile(file, limits);
        sheet.SetFileDigest(file.Digest());
        return sheet;
    }
    file.Rewind();
    if (!LooksLikeWebPage(head)) return std::nullopt;
    Sheet sheet = ReadHtmlTables(file, limits);
    sheet.SetFileDigest(file.Digest());
    return sheet;
}

}  // namespace

Sheet::Sheet(std::vector<std::vector<std::string>> rows) {
    SheetLimits unbounded;
    unbounded.heldBytes = unbounded.roomBytes = UINT64_MAX;
    SheetBuilder cells(unbounded, false);
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            cells.Set(row, column, std::move(rows[row][column]));
    *this = cells.Take();
}

std::string_view Sheet::Cell(int row, int column) const {
    if (row < 1 || column < 1) return {};
    const Place wanted{static_cast<std::uint32_t>(row - 1), static_cast<std::uint32_t>(column - 1), 0};
    const auto at = std::lower_bound(places_.begin(), places_.end(), wanted, [](const Place& a, const Place& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return at != places_.end() && at->row == wanted.row && at->column == wanted.column ? texts_.At(at->text)
                                                                                       : std::string_view();
}

void Sheet::RowCells(int row, int columns, std::vector<std::string_view>& cells) const {
    cells.assign(static_cast<std::size_t>(std::max(columns, 0)), std::string_view());
    if (row < 1) return;
    const auto wanted = static_cast<std::uint32_t>(row - 1);
    auto at = std::lower_bound(places_.begin(), places_.end(), wanted,
                               [](const Place& place, std::uint32_t r) { return place.row < r; });
    for (; at != places_.end() && at->row == wanted && at->column < cells.size(); ++at)
        cells[at->column] = texts_.At(at->text);
}

int Sheet::ColumnCount(int row) const {
    if (row < 1) return 0;
    const auto after = std::upper_bound(places_.begin(), places_.end(), static_cast<std::uint32_t>(row - 1),
                                        [](std::uint32_t r, const Place& place) { return r < place.row; });
    return after == places_.begin() || (after - 1)->row != static_cast<std::uint32_t>(row - 1)
               ? 0
               : static_cast<int>((after - 1)->column) + 1;
}

const Sheet::MergedRange* Sheet::MergeOf(int row, int column) const {
    const std::uint32_t found = mergeIndex_.Find(row, column, merged_);
    return found == MergedRangeIndex::kNone ? nullptr : &merged_[found];
}

namespace {

// Excel 2.x to 4.0 saved a worksheet (and 4.0 a workbook) as its records alone, in no compound
// file. The first is a BOF record of BIFF2 (0x0009), BIFF3 (0x0209) or BIFF4 (0x0409), or of the
// later form (0x0809) naming one of them in its version field; its type names a worksheet, a
// chart, a macro sheet or a workbook. The records after it follow on through the head, each no
// longer than those versions write.
bool IsOldExcelFile(std::string_view head) {
    auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(head[at]) |
                                          static_cast<unsigned char>(head[at + 1]) << 8);
    };
    if (head.size() < 8) return false;
    const std::uint16_t id = word(0), size = word(2), version = word(4), type = word(6);
    const bool bof = (id == 0x0009 && size == 4) || ((id == 0x0209 || id == 0x0409) && size == 6) ||
                     (id == 0x0809 && size >= 6 && size <= 16 && version >= 0x0200 && version < 0x0500);
    if (!bof || (type != 0x0010 && type != 0x0020 && type != 0x0040 && type != 0x0100)) return false;
    constexpr std::uint16_t kEof = 0x000A, kLongestRecord = 2080;
    for (std::size_t at = 4 + size; at + 4 <= head.size() && word(at) != kEof; at += 4 + word(at + 2))
        if (word(at + 2) > kLongestRecord) return false;
    return true;
}

Sheet ReadSheet(const std::string& path, const SheetLimits& limits) {
    // An old workbook is told by its first bytes: the reader program reads it from the file, so
    // it is never held here.
    constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    const std::string head = ReadFile(path, limits, 4 << 10);
    if (head.starts_with(kCompoundFile)) {
        ThrowIfCancelled(limits);
        // The reader program reads the file itself: its bytes are read again for the digest.
        Sheet sheet = ReadBiff(path, limits);
        sheet.SetFileDigest(FileDigest(path, limits));
        return sheet;
    }
    if (IsOldExcelFile(head)) throw SheetError(SheetError::Format::OldExcel, "a worksheet of Excel 2.x to 4.0");
    if (std::optional<Sheet> markup = ReadMarkupFile(path, limits)) return std::move(*markup);
    if (head.starts_with("PK\x03\x04")) return ReadXlsx(path, limits);
    return ReadTextSheet(path, limits);
}

}  // namespace

std::string FileDigest(const std::string& path, const SheetLimits& limits) {
    FilePieces file(path, limits);
    std::string piece(1 << 20, '\0');
    while (file.Read(piece.data(), piece.size()) > 0) ThrowIfCancelled(limits);
    return file.Digest();
}

Sheet OpenSheet(const std::string& path, const SheetLimits& limits) { return OpenTextSheetKeeping(path, limits, {}); }

Sheet OpenTextSheetKeeping(const std::string& path, const SheetLimits& limits,
                           const std::vector<std::uint64_t>& keptBreaks) {
    try {
        return keptBreaks.empty() ? ReadSheet(path, limits) : ReadTextSheet(path, limits, keptBreaks);
    } catch (const std::bad_alloc& e) {
        throw SheetError(Kind::TooLarge, std::string("memory ran out: ") + e.what(), Limit::Memory);
    } catch (const std::length_error& e) {
        throw SheetError(Kind::TooLarge, std::string("memory ran out: ") + e.what(), Limit::Memory);
    }
}

}  // namespace qlk::sheet
