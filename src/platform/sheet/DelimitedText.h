#pragma once
// Records and fields of delimited text (CSV and its tab-separated cousin) as spreadsheet programs
// read them: a record ends at CR LF, LF or CR; a field that starts with a double quote is a cell
// that runs to the quote followed by the delimiter or the line's end (or the text's), over line
// breaks too, "" in it standing for one quote and any other quote in it an ordinary character. A
// quote anywhere else is an ordinary character, and so is an opening quote that no quote closes.
// Text without quotes is cut at every delimiter and line break, nothing else changes.
//
// A quoted cell that runs over a line break may be a stray quote's, which made one cell of the
// records between it and a later quote. Such a cell is named, for the user to be asked before
// anything is stored, where its bytes allow that reading: its record is of a width no record on one
// line has; it holds a quote that is neither doubled nor its end; a line inside it holds as many
// delimiters as its record; or, in a record whose writer did not quote every field, its quotes read
// as ordinary characters make records of its lines as wide as most records are. A cell as
// well-formed writers write it (inner quotes doubled, fewer delimiters on its lines than a record,
// its record as wide as the others) is not named, unless it is byte for byte a stray quote's.
//
// The text is UTF-8, given in pieces and held only from the start of the record being read (from
// an opening quote while its cell is not closed), so a file is never held whole.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/SheetReader.h"
#include "platform/sheet/TextSource.h"

namespace qlk::sheet {

using DelimitedRecord = std::vector<std::string>;

// More fields than a sheet has columns is no order record.
inline constexpr std::size_t kMaxDelimitedFields = 16'384;

class DelimitedReader {
public:
    struct Options {
        char delimiter = ',';
        // Without quoting every quote is an ordinary character.
        bool quoted = true;
        // The full-width comma "，" separates fields as the delimiter does.
        bool fullWidthComma = false;
        std::size_t maxFields = kMaxDelimitedFields;
        // A field of more than this many bytes is refused before it is held.
        std::uint64_t maxFieldBytes = UINT64_MAX;
        // Only CR LF ends a record; a lone CR or LF is a character of its field (text without
        // quoting).
        bool crLfEndsLines = false;
    };
    // A quoted cell over lines that may be a stray quote's (above): its place (0-based record and
    // field) and the lines (from 1) its opening and closing quotes stand on.
    struct CellOverLines {
        std::size_t record = 0, field = 0;
        std::size_t firstLine = 0, lastLine = 0;
    };

    DelimitedReader(TextSource& text, const Options& options);

    // The next record's fields; false when the text is used up. An empty line is a record of
    // one empty field. Past `maxFields` a record is cut no further: its last field keeps the
    // rest, delimiters included, and Cut() tells so. Raises SheetError (Limit::TextBytes) at a
    // field past its bound.
    bool Next(DelimitedRecord& fields);
    bool Cut() const { return cut_; }
    // The text ahead of the next record, up to `bytes` of it.
    std::string_view Peek(std::size_t bytes);
    // Passes over the next record of text without quoting, up to and past its line end, holding
    // none of it; false when the text is used up.
    bool SkipLine();

    // The first such cell and their number, known once Next() has found the text used up: the
    // widths of all records decide.
    const std::optional<CellOverLines>& FirstCellOverLines() const { return firstCellOverLines_; }
    std::size_t CellsOverLines() const { return cellsOverLines_; }

private:
    // Whether the byte at `at` exists, reading on as far as needed; the text before the reader's
    // place may be let go, and `at` follows what stays.
    bool Has(std::size_t& at);
    // The length of the delimiter at the reader's place, 0 when none stands there.
    std::size_t DelimiterAt();
    // Whether a line end begins at the reader's place (CR LF, or a lone LF or CR when they end
    // lines), reading on as far as needed.
    bool LineEndAt();
    // Up to the next delimiter or line break, into `field`.
    void ReadPlain(std::string& field);
    // At an opening quote: the cell into `field`, and the reader's place past its closing quote;
    // false, with nothing taken, when no quote closes it and the opening quote is an ordinary
    // character.
    bool ReadQuoted(std::string& field, std::size_t record, std::size_t index);
    // Goes on through a cell from `at` without keeping it: whether a quote closes it.
    bool ClosesLater(std::size_t at);
    // Reads the text again from its start up to `place`, on `line`.
    void ReadAgainFrom(std::uint64_t place, std::size_t line);
    // Adds `bytes` to `field` within the bound of a field.
    void Append(std::string& field, std::string_view bytes) const;
    [[noreturn]] void RefuseField() const;

    TextSource& text_;
    Options options_;
    std::string buffer_;
    std::size_t at_ = 0;
    // Bytes of the text before the buffer's start.
    std::uint64_t base_ = 0;
    bool ended_ = false;
    bool cut_ = false;
    std::size_t records_ = 0;
    std::size_t line_ = 1;
    // No opening quote at or after this place of the text (counted from its start) is closed but
    // one whose own run of quotes closes it: a cell opened before it went to the text's end.
    std::uint64_t unclosedFrom_ = UINT64_MAX;
    std::optional<CellOverLines> firstCellOverLines_;
    std::size_t cellsOverLines_ = 0;

    // A quoted cell over lines of the record being read, and the delimiters on its lines.
    struct CellLines {
        CellOverLines place;
        std::size_t onFirstLine = 0, onLastLine = 0;
        // On the lines it runs over whole, and on any of its lines.
        std::size_t fewestOnAWholeLine = SIZE_MAX, mostOnAWholeLine = 0, mostOnALine = 0;
        bool loneQuote = false;  // a quote in it neither doubled nor its end
    };
    // Cells over lines whose evidence waits for the widths of the file's records: the width of
    // their record and the fewest and most delimiters on a line of it were their quotes ordinary.
    struct Shape {
        std::size_t width, fewestOnALine, mostOnALine;
        bool operator<(const Shape& other) const;
    };
    struct Waiting {
        std::size_t cells = 0;
        CellOverLines first;
    };
    // Adds the evidence of the record read, of `width` fields.
    void EndRecord(std::size_t width, bool emptyLine);
    void Weigh(const CellLines& cell, std::size_t width, bool everyFieldQuoted);
    bool MayBeStray(const Shape& shape) const;
    void Name(const CellOverLines& cell, std::size_t cells);
    // Decides the cells still waiting, at the text's end.
    void Settle();

    std::vector<CellLines> cellsOfRecord_;
    std::size_t quotedFieldsOfRecord_ = 0;
    // Records on one line by their width, up to maxFields (of quoted text only).
    std::vector<std::uint32_t> widths_;
    std::size_t usualWidth_ = 0;  // the width most of them have, 0 before any
    std::map<Shape, Waiting> waiting_;
    bool settled_ = false;
};

// Every record of the text at once, read with `options`.
std::vector<DelimitedRecord> ReadDelimited(std::string_view text, const DelimitedReader::Options& options = {});

}  // namespace qlk::sheet
