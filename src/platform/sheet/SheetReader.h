#pragma once
// Reading spreadsheets: a file is opened by its content (an old binary .xls workbook, an .xlsx
// workbook, or delimited text) and its active sheet is given as cells of text. Numbers, dates
// and truth values are turned into text here, so every caller sees one form.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::sheet {

// Cells by 1-based row and column; a cell outside the rows read is empty.
class Sheet {
public:
    Sheet() = default;
    explicit Sheet(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
    const std::string& Cell(int row, int column) const;
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Cells of `row` up to its last non-empty one.
    int ColumnCount(int row) const;
    bool Empty() const { return rows_.empty(); }

private:
    std::vector<std::vector<std::string>> rows_;
};

// Generous bounds that keep a damaged or hostile file from taking the machine's memory.
struct SheetLimits {
    std::uint64_t fileBytes = 256ull << 20;
    std::uint64_t partBytes = 512ull << 20;  // one unpacked part of an .xlsx workbook
    std::uint64_t cells = 20'000'000;
};

// A file the reader cannot give cells of. what() is the technical reason, for the log.
class SheetError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,  // missing, or it cannot be read
        TooLarge,    // past a limit
        Damaged,     // a workbook whose parts do not hold together
        Encrypted,   // a workbook protected by a password
        Unknown,     // no spreadsheet (a web page, a picture, ...)
    };
    SheetError(Kind kind, const std::string& reason) : std::runtime_error(reason), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The file's active sheet (the first when none is marked), whatever its name says it is.
Sheet OpenSheet(const std::string& path, const SheetLimits& limits = {});

// Delimited text already in UTF-8, separated by `delimiter`; without one, by tabs when its first
// line has a tab and no comma, otherwise by commas.
Sheet DelimitedSheet(std::string_view utf8, const SheetLimits& limits = {}, char delimiter = '\0');

// Bytes of a text file in UTF-8: a byte-order mark or valid UTF-8 keeps them, anything else is
// read as GBK.
std::string TextFileToUtf8(std::string_view bytes);

// Cell texts of values: whole numbers below 10^15 as their digits, other numbers in their
// shortest exact form without an exponent where one is not needed; dates as
// "yyyy-MM-dd HH:mm:ss", a date without a time as "yyyy-MM-dd".
std::string NumberText(double value);
std::string DateText(double serial, bool date1904 = false);

}  // namespace qlk::sheet
