#pragma once
// Records and fields of delimited text (CSV and its tab-separated cousin) as spreadsheet programs
// read them: a record ends at CR LF, LF or CR; a field that starts with a double quote is a cell
// that runs to the quote followed by the delimiter or the line's end (or the text's), over line
// breaks too, "" in it standing for one quote and any other quote in it an ordinary character. A
// quote anywhere else is an ordinary character, and so is an opening quote that no quote closes.
// Text without quotes is cut at every delimiter and line break, nothing else changes.
//
// A cell whose quotes run over a line break onto a line that holds the delimiter may be a stray
// quote's, which made one cell of the records between it and a later quote: such cells are
// counted and the first is named, for the user to be asked before anything is stored.
//
// The text is UTF-8, given in pieces and held only from the start of the record being read (from
// an opening quote while its cell is not closed), so a file is never held whole.
#include <cstddef>
#include <cstdint>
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
    // A quoted cell that ran over a line break onto a line holding the delimiter: its place
    // (0-based record and field) and the lines (from 1) its opening and closing quotes stand on.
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
};

// Every record of the text at once, read with `options`.
std::vector<DelimitedRecord> ReadDelimited(std::string_view text, const DelimitedReader::Options& options = {});

}  // namespace qlk::sheet
