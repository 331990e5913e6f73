#pragma once
// Reading spreadsheets: a file is opened by its content (an old binary .xls workbook, an .xlsx
// workbook, or delimited text) and its active sheet is given as cells of text. Numbers, dates
// and truth values are turned into text here, so every caller sees one form.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/CellTexts.h"
#include "platform/sheet/LineBreaks.h"
#include "platform/sheet/MergedRangeIndex.h"
#include "platform/sheet/NumberFormats.h"
#include "platform/text/TextFile.h"

namespace qlk::sheet {

class SheetBuilder;

// Cells by 1-based row and column; a cell outside the rows read is empty. Only cells with text
// are kept, and a text used by many cells (a workbook's shared string) is held once. A cell's text
// stays where it is for as long as the sheet lives, moved or not.
class Sheet {
public:
    Sheet() = default;
    // Rows of cells as they stand, with no limit.
    explicit Sheet(std::vector<std::vector<std::string>> rows);
    std::string_view Cell(int row, int column) const;
    // The first `columns` cells of `row` into `cells`, as Cell gives them, found with one search.
    void RowCells(int row, int columns, std::vector<std::string_view>& cells) const;
    int RowCount() const { return rowCount_; }
    // Cells of `row` up to its last non-empty one.
    int ColumnCount(int row) const;
    bool Empty() const { return places_.empty(); }
    // The file ended before the sheet did: the rows are those read up to there.
    bool CutShort() const { return cutShort_; }
    // The line of a text file (or web page) a byte was first left out or replaced on, counted
    // from 1; 0 when none was. A NUL is no character: it was left out of its cell; a byte that is
    // no character of the file's encoding became U+FFFD.
    std::size_t BadByteLine() const { return decoding_.badByteLine; }
    // How many lines hold such a byte.
    std::size_t BadByteLines() const { return decoding_.badByteLines; }
    // The first line of a text file decoded as GBK that holds words in UTF-8, read as UTF-8; 0
    // when none did. And how many lines do.
    std::size_t Utf8Line() const { return decoding_.utf8Line; }
    std::size_t Utf8Lines() const { return decoding_.utf8Lines; }
    // All that decoding a text file found (qlk::text::DecodingFindings).
    const qlk::text::DecodingFindings& Decoding() const { return decoding_; }
    // The SHA-256 of the file the cells were read from, in hexadecimal, taken from the bytes the
    // reader read where it read them itself; empty for cells of no file.
    const std::string& FileDigest() const { return fileDigest_; }
    void SetFileDigest(std::string digest) { fileDigest_ = std::move(digest); }

    using Position = CellPosition;
    using Range = CellRange;
    // Formula cells the file holds without their result, by row and column: a writer that does
    // not calculate leaves the formula alone, and the cell reads empty though a spreadsheet
    // program shows its value.
    const std::vector<Position>& FormulasWithoutResult() const { return formulasWithoutResult_; }
    // Array formulas held so, each over the cells it fills (its first cell is among no
    // FormulasWithoutResult), within the format's bounds.
    const std::vector<Range>& ArrayFormulasWithoutResult() const { return arrayFormulasWithoutResult_; }
    // Quoted cells of a text file that ran over line breaks where a stray quote may have made one
    // cell of several records (DelimitedText.h): the first of them, and their number.
    struct CellOverLines {
        Position cell;
        std::size_t firstLine = 0, lastLine = 0;  // of the file, where its two quotes stand
        // Closed at the end of firstLine, the quote on lastLine perhaps its end (DelimitedText.h).
        bool closedEarly = false;
        // How many more rows the file gives read line by line at every such cell (fewer where
        // cells closed early are read as one with their lines).
        std::ptrdiff_t moreRowsByLines = 0;
        // The order number or phone of the first line it took (closed early where no quote closed
        // it: of the cell's own row), and its column; empty where the file holds none.
        std::string takenKey;
        int takenKeyColumn = 0;
        // Where it names one: the first cells of that row, as a spreadsheet shows them.
        std::vector<std::string> takenCells;
    };
    const std::optional<CellOverLines>& FirstCellOverLines() const { return firstCellOverLines_; }
    std::size_t CellsOverLines() const { return cellsOverLines_; }
    // Lone line breaks of a tab-separated text of CR LF lines that ended rows where the rows they
    // part also read as one (LoneBreakWeighing): OpenTextSheetKeeping reads the other reading.
    const LoneBreakDoubts& LoneBreaks() const { return loneBreaks_; }

    // Cells merged into one, which shows the text of its first (top left) cell; the others are
    // covered and hold nothing of their own. Only ranges of two cells or more, none past the
    // sheet's last row, by first column and then first row.
    using MergedRange = Range;
    const std::vector<MergedRange>& MergedRanges() const { return merged_; }
    // The range the cell lies in; nothing for a cell no merge takes in. Where ranges overlap (a
    // page's cell spanning into one that reaches down from above) the cell is the one's that
    // begins first, by row and then column.
    const MergedRange* MergeOf(int row, int column) const;

private:
    friend class SheetBuilder;
    struct Place {
        std::uint32_t row, column;  // 0-based
        std::uint32_t text;         // where it stands in texts_
    };
    // By row, then column; in pieces, so that growing never holds the cells twice.
    std::deque<Place> places_;
    CellTexts texts_;
    std::vector<Position> formulasWithoutResult_;  // by row, then column
    std::vector<Range> arrayFormulasWithoutResult_;
    std::optional<CellOverLines> firstCellOverLines_;
    std::size_t cellsOverLines_ = 0;
    LoneBreakDoubts loneBreaks_;
    std::vector<MergedRange> merged_;
    MergedRangeIndex mergeIndex_;
    int rowCount_ = 0;
    bool cutShort_ = false;
    qlk::text::DecodingFindings decoding_;
    std::string fileDigest_;
};

// The format's own bounds of a worksheet.
constexpr std::uint32_t kMaxSheetRows = 1'048'576;
constexpr std::uint32_t kMaxSheetColumns = 16'384;
// The room one cell takes beside its text.
constexpr std::uint64_t kCellRoom = 12;

// Generous bounds that keep a damaged or hostile file from taking the machine's memory.
struct SheetLimits {
    std::uint64_t fileBytes = 256ull << 20;
    std::uint64_t partBytes = 512ull << 20;  // one unpacked part of an .xlsx workbook
    // A part that unpacks to more than this many times its packed bytes is no workbook but a
    // bomb; the first bytes of a part are let through whatever their ratio.
    std::uint64_t inflation = 100;
    std::uint64_t inflationGrace = 1ull << 20;
    // What the cells hold: the bytes of their texts. A text many cells show counts for each of
    // them, as whoever takes the cells stores it so.
    std::uint64_t heldBytes = 160ull << 20;
    // The room the cells take beside their texts: each cell's place and its text's length, merged
    // ranges, formulas without their result, and a workbook's lists of parts and styles. The
    // cells come first: it is told as the cells it holds, kCellRoom bytes each.
    std::uint64_t roomBytes = 4'000'000 * kCellRoom;
    // One text or cell, and whatever else a parser holds while it reads one token of a
    // workbook's part or a web page (a comment, an instruction).
    std::uint64_t textBytes = 16ull << 20;
    // Elements inside each other in a workbook's part or a web page, and attributes of one tag:
    // a parser holds every open element and spends time on each attribute against the others,
    // so a tag it is still reading is bounded by its bytes too.
    std::uint64_t depth = 64;
    std::uint64_t attributes = 256;
    std::uint64_t tagBytes = 64ull << 10;
    // Set by the caller to stop the reading, which then ends soon with a SheetError of kind
    // Cancelled (an .xls reader program is ended at once).
    const std::atomic<bool>* cancel = nullptr;
};

// A file the reader cannot give cells of. what() is the technical reason, for the log.
class SheetError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable,  // missing, or it cannot be read
        TooLarge,    // past a limit
        Damaged,     // a workbook whose parts do not hold together
        Encrypted,   // a workbook protected by a password
        Unknown,     // no spreadsheet (a web page without a table, a picture, ...)
        Cancelled,   // the caller stopped the reading
        // The program's own .xls reader is missing or cannot run: no fault of the file.
        ReaderBroken,
        // A spreadsheet of a form the program does not read, named by format().
        OtherFormat,
    };
    enum class Format {
        None,
        Sylk,      // the symbolic link text form ("ID;P...")
        Dif,       // the data interchange text form ("TABLE", "0,1", ...)
        Xlsb,      // Excel's binary workbook
        OldExcel,  // a worksheet or workbook of Excel 2.x to 4.0 (BIFF2 to BIFF4)
    };
    // Which bound a file of kind TooLarge went past; `bound` is that limit's value.
    enum class Limit {
        None,
        FileBytes,
        PartBytes,
        HeldBytes,
        TextBytes,
        Rows,
        Columns,
        Memory,
        Depth,
        Attributes,
        TagBytes,
        Inflation,
        Cells,  // the room of SheetLimits::roomBytes, told as the cells it holds
    };
    SheetError(Kind kind, const std::string& reason, Limit limit = Limit::None, std::uint64_t bound = 0)
        : std::runtime_error(reason), kind_(kind), limit_(limit), bound_(bound) {}
    SheetError(Format format, const std::string& reason)
        : std::runtime_error(reason), kind_(Kind::OtherFormat), limit_(Limit::None), bound_(0), format_(format) {}
    Kind kind() const { return kind_; }
    Format format() const { return format_; }
    Limit limit() const { return limit_; }
    std::uint64_t bound() const { return bound_; }

private:
    Kind kind_;
    Limit limit_;
    std::uint64_t bound_;
    Format format_ = Format::None;
};

// The file's active sheet (the first when none is marked), whatever its name says it is; an
// HTML table (a web page saved under a workbook's name) gives its rows, and an XML spreadsheet
// its active worksheet. Memory running out is a SheetError of kind TooLarge too.
Sheet OpenSheet(const std::string& path, const SheetLimits& limits = {});

// What tells a file's content from any other's, whatever its name: a SHA-256 digest of its bytes
// as 64 hexadecimal digits, read in pieces within limits.fileBytes. Raises SheetError as
// OpenSheet does (Cancelled when limits.cancel is set).
std::string FileDigest(const std::string& path, const SheetLimits& limits = {});

// Old binary .xls workbooks are read by a program of their own, "qlkxls" beside the running
// program unless set here (tests set the built one).
inline constexpr const char* kXlsReaderFile = "qlkxls";
void SetXlsReaderProgram(const std::string& path);
std::string XlsReaderProgram();

// Delimited text (DelimitedText.h), separated by `delimiter`; without one, by TextDelimiter. A
// field past limits.textBytes is refused.
class TextSource;
// The lone breaks numbered `keptBreaks` (Sheet::LoneBreaks) stand in their cells.
Sheet DelimitedSheet(TextSource& text, const SheetLimits& limits = {}, char delimiter = '\0',
                     const std::vector<std::uint64_t>& keptBreaks = {});
// A delimited text file read again as OpenSheet read it, the lone breaks numbered `keptBreaks`
// standing in their cells.
Sheet OpenTextSheetKeeping(const std::string& path, const SheetLimits& limits,
                           const std::vector<std::uint64_t>& keptBreaks);
// The delimiter of a text that begins with `head`: tabs when its first line has a tab and no
// comma, as a spreadsheet program's tab-separated text ("Unicode text" among them), otherwise
// commas.
char TextDelimiter(std::string_view head);

// Cell texts of values: numbers to 15 significant digits, as a spreadsheet shows them (whole
// numbers below 10^15 as their digits), without an exponent where one is not needed; dates as
// "yyyy-MM-dd HH:mm:ss", a date without a time as "yyyy-MM-dd"; a serial outside the dates a
// spreadsheet knows (0 to 9999-12-31) as its number. A time of day (a value under one day in a
// time format; one of more keeps its date) reads "HH:mm:ss" and elapsed time as a spreadsheet
// shows it ("36:00:00" for a day and a half in hours, "2160:00" in minutes).
std::string NumberText(double value);
std::string DateText(double serial, bool date1904 = false, DateForm form = {DateForm::Date, 1});
// The serial of an ISO 8601 date, time or both ("2024-03-06T14:05:09.25", "2024-03-06",
// "14:05:09"); nothing for a text that is none or, reaching from the first day, a day before the
// first a spreadsheet knows. An XML spreadsheet's moment reaches anywhere: before that day, and
// past a day in its hours ("1899-12-31T36:00:00", as time elapsed is written).
enum class IsoReach : std::uint8_t { FromFirstDay, AnyMoment };
std::optional<double> IsoDateSerial(std::string_view text, IsoReach reach = IsoReach::FromFirstDay);

}  // namespace qlk::sheet
