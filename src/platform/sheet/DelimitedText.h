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
// anything is stored, where what its lines hold allows that reading. Where the file's records hold
// identifiers of one kind in a column (an order number, a phone: a run of digits), a line inside
// the cell, its quotes read as ordinary characters, is weighed by all its fields together against
// the records on one line (RecordProfile): identifiers of their kind where they hold them (phones
// by their digits: an extension, a landline, two numbers, full-width digits, a mask or 无 for none)
// and the columns nearly every record fills filled, each field amiss (an identifier of another
// kind, an empty column, a column the line leaves out as far as the narrowest record reaches, text
// for an amount) weighing against two that fit, so that no one field decides; the line's own
// fields, apart from those of the cell's record around it, hold no more identifiers of another kind
// than of theirs. A remark's line holding an order number, or a number and a phone, is none; where
// some records hold nothing there (an order's goods lines under its head row), a line holding
// nothing there either and text elsewhere, as wide as the narrowest record, is one. The cell is
// named when a line it runs over whole is a record, or when both its first line (with the fields
// before it) and its last line (with the fields after it) are, one of them by its identifiers.
// Where no column holds such an identifier, the widths decide: its record is of a width no record
// on one line has (but for a last row alone in a block of 16, which Excel writes as wide as its own
// fields); a line inside it holds as many delimiters as its record, or as the narrowest record on
// one line; or, in a file whose writer did not quote every field, its lines are records as wide as
// most records are. A line of only delimiters holds no record. A quote in it that is neither
// doubled nor its end names it always.
//
// A writer's excuse holds only where the whole file shows that writer: a cell holding no quote is
// not named where every record of the file of two fields or more quotes every field (records it
// took would have brought theirs; a record of one field shows no writer); a cell whose line breaks
// are of a kind that ends no record, while every record of the file, its own too, ends in one other
// kind (Excel's LF in a file of CR LF), is not named unless a line it runs over whole is an order
// (then the file's line ends are mixed). A line in it that is one of the file's records on one line
// (an order's line pasted into a remark) is taken from none.
//
// A record's last cell closed by a quote on its last line (before the line break, or before fields
// holding no quote), or opened by a quote nothing closes, whose next lines end in a quote read as
// an ordinary character (and do not read as records) may be one cell that a typed quote cut in
// two: it is named too, as closed early.
//
// The text is UTF-8, given in pieces and held only from the start of the record being read (from
// an opening quote while its cell is not closed), so a file is never held whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/RecordProfile.h"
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
        // Only CR LF ends a record; a lone CR or LF is a character of its field (outside quotes)...
        bool crLfEndsLines = false;
        // ...unless this, given the text after it up to the next line break (a few hundred bytes
        // at most), says that line is a record of its own.
        std::function<bool(std::string_view next)> loneBreakEndsLine;
    };
    // A quoted cell over lines that may be a stray quote's (above): its place (0-based record and
    // field) and the lines (from 1) its opening and closing quotes stand on.
    struct CellOverLines {
        std::size_t record = 0, field = 0;
        std::size_t firstLine = 0, lastLine = 0;
        // Closed at the line end of firstLine; lastLine holds the quote that may have been its end.
        bool closedEarly = false;
        // The identifier the first line it took holds where the file's records hold one (an
        // order number, a phone), and its field (0-based); empty where none. Closed early where
        // no quote closed it: the cell's own record's, the order that may be cut in two.
        std::string takenKey;
        std::size_t takenKeyField = 0;
        // Where it names one: the first fields of that line as a spreadsheet shows them.
        std::vector<std::string> takenFields;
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
    // file's records decide.
    const std::optional<CellOverLines>& FirstCellOverLines() const { return firstCellOverLines_; }
    std::size_t CellsOverLines() const { return cellsOverLines_; }
    // How many more records the text gives where the named cells' quotes are read as ordinary
    // characters, lines holding nothing but delimiters left out (fewer where a cell closed early is
    // read as one with the lines after it): a cell's lines up to one of a later cell its closing
    // quote ends, from a doubled quote before a delimiter where that was its end.
    std::ptrdiff_t MoreRecordsByLines() const { return moreRecordsByLines_; }
    // The first such cell as a sheet names it (Sheet::FirstCellOverLines), 1-based.
    std::optional<Sheet::CellOverLines> SheetCellOverLines() const;

private:
    // Whether the byte at `at` exists, reading on as far as needed; the text before the reader's
    // place may be let go, and `at` follows what stays.
    bool Has(std::size_t& at);
    // The length of the delimiter at the reader's place, 0 when none stands there.
    std::size_t DelimiterAt();
    // Whether a line end begins at the reader's place (CR LF, or a lone LF or CR when they end
    // lines), reading on as far as needed.
    bool LineEndAt();
    // Whether the lone LF or CR at the reader's place ends a line where only CR LF does.
    bool LoneBreakEndsLine();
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
    std::string piece_;  // the room of a piece read beside what the buffer still holds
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
    std::ptrdiff_t moreRecordsByLines_ = 0;
    // Fields holding a quote read as an ordinary character, and cells a quote that is neither
    // doubled nor their end.
    std::size_t quotesAsCharacters_ = 0;
    // Line breaks by kind, as bits: those that ended records outside quoted cells.
    enum LineBreak : std::uint8_t { kCrLf = 1, kLf = 2, kCr = 4 };
    std::uint8_t recordEnds_ = 0;
    std::uint8_t recordEnd_ = 0;  // of the record being read
    // Records of two fields or more quoting every field, and not.
    std::size_t recordsQuotingEveryField_ = 0, recordsQuotingSome_ = 0;
    bool QuotesEveryField() const { return recordsQuotingSome_ == 0 && recordsQuotingEveryField_ > 0; }
    // The digests of records on one line, up to a bound: a line inside a cell that is one of them
    // is a copy (an order's line pasted into a remark), no record the cell took. Kept in open slots
    // (0 for none), at most half of them taken.
    std::vector<std::uint64_t> recordDigests_;
    std::size_t digestsKept_ = 0;
    void KeepDigest(std::uint64_t digest);
    bool Kept(std::uint64_t digest) const;

    // The records a cell's lines give where a quote of it was typed: its opening one, or one
    // doubled or followed by spaces before a delimiter (its own end, the closing one typed), from
    // which its line breaks count; up to a quote opening a field of its lines, where that field is
    // a cell the closing quote ends (its record of a width records have). Lines of only delimiters
    // give none.
    struct RecordsByLines {
        struct Mark {
            std::size_t breaks = 0, textless = 0;
        };
        std::optional<Mark> opened, closed;
        std::size_t beforeOpened = 0;  // fields before that quote on its line
        void FieldOpened(const Mark& at, std::size_t fieldsBefore);
        void ClosedBefore(const Mark& at);
        std::ptrdiff_t More(const Mark& end, bool openedCell) const;
    };
    // A quoted cell over lines of the record being read, and the delimiters on its lines.
    struct CellLines {
        CellOverLines place;
        std::size_t onFirstLine = 0, onLastLine = 0;
        // On the lines it runs over whole, and on any of its lines.
        std::size_t fewestOnAWholeLine = SIZE_MAX, mostOnAWholeLine = 0, mostOnALine = 0;
        std::size_t textless = 0;     // lines it runs over whole holding nothing but delimiters
        bool loneQuote = false;       // a quote in it neither doubled nor its end
        std::uint8_t breakKinds = 0;  // the line breaks in it (LineBreak bits)
        // How many more records its lines give where a quote of it was typed (RecordsByLines).
        RecordsByLines byLines;
        std::size_t breaks = 0;
    };
    // The fields a line of text would give as a record: their number, the looks of the first of
    // them and whether any field holds text.
    static constexpr std::size_t kKeyColumns = RecordProfile::kColumns;
    // A digest of a record's fields, its trailing empty ones left out (a writer may leave them out).
    struct RecordDigest {
        std::uint64_t value = 14695981039346656037u;
        std::size_t emptyAfter = 0;  // empty fields since the last one holding anything
        void Add(std::string_view field);
    };
    struct Reading {
        std::size_t fields = 0;
        RecordDigest digest;
        std::array<FieldLook, kKeyColumns> looks{};
        bool holdsText = false;
        // A cell's last line with the fields after it: the fields of the line, and how far the
        // fields after it stand from their own columns.
        std::size_t lineFields = SIZE_MAX;
        std::ptrdiff_t shift = 0;
        // A cell's first line with the fields before it: where the line's own fields begin. The
        // fields around a cell's line are its record's whoever typed the quote; the line's own
        // fields tell whether it is an order of its own.
        std::size_t ownFrom = 0;
        void Add(std::string_view field);
        void AddLine(std::string_view line, char delimiter);
    };
    // The widths of a cell's record and lines, its quotes read as ordinary characters: the fewest
    // and most delimiters on a line of it.
    struct Shape {
        std::size_t width, fewestOnALine, mostOnALine;
    };
    // A cell over lines (or closed early) whose evidence waits for the rest of the file.
    struct Waiting {
        CellOverLines place;
        std::ptrdiff_t moreRecords = 0;
        // Where a quote on its lines opens a field: the records they give up to it, and the width
        // of the record that field makes as a cell the closing quote ends.
        std::ptrdiff_t moreRecordsToCell = 0;
        std::size_t openedCellWidth = 0;
        bool loneQuote = false;
        std::uint8_t breakKinds = 0;          // the line breaks in it (LineBreak bits)
        bool quoteless = false;               // no quote in it
        bool recordQuotesEveryField = false;  // of two fields or more
        std::uint8_t recordEnd = 0;           // the line break that ends its record (none at the text's end)
        Shape shape{};
        std::size_t mostOnALine = 0;
        Reading first, last;
        std::vector<Reading> whole;  // the lines it runs over whole (closed early: after it), a few
        // The first few fields of the first line it took (closed early where no quote closed it:
        // of its own record).
        std::vector<std::string> taken;
        std::size_t widthAfter = 0;  // closed early: the fields after the quote that may be its end
        bool unclosed = false;       // closed early: no quote closed it, its opening one ordinary
        std::size_t trailing = 0;    // closed early: the fields after it on its line, its own text then
    };
    // The first unquoted field of a record, before any quoted one, that ends in a quote pairing
    // with none in it, and that ends in any quotes (SIZE_MAX where none does).
    struct QuoteEnded {
        std::size_t oddQuote = SIZE_MAX, anyQuote = SIZE_MAX;
        void Note(std::string_view field, std::size_t index);
    };
    // How the record's last field opening with a quote ends on its last line, unquoted fields
    // perhaps after it (what a quote typed in the cell's text closed early): a quoted cell closed
    // there, or a field whose opening quote no quote closed.
    enum class CellEnd { None, ClosedOnLastLine, Unclosed };
    // Adds the evidence of the record read.
    void EndRecord(const DelimitedRecord& fields, const QuoteEnded& quoteEnded, CellEnd cellEnd, std::size_t cellAt,
                   std::size_t lastLine);
    void Weigh(const CellLines& cell, const DelimitedRecord& fields, bool everyFieldQuoted);
    void Hold(Waiting&& cell);
    using KeyColumn = RecordProfile::Key;
    bool MayHoldRecords(const Waiting& cell, const std::vector<KeyColumn>& keys) const;
    // Names a cell that may hold records.
    void NameWaiting(const Waiting& cell, const std::vector<KeyColumn>& keys);
    // Per column, the identifier the file's records hold there (shape 0 where none).
    std::vector<KeyColumn> Keys() const { return profile_.Keys(); }
    // What a reading is: a record by the file's identifiers where the file holds them (of their
    // kind, phones by their digits), filling as wide as the narrowest record all but one of the
    // columns nearly every record fills; a record by nothing there where some records hold
    // nothing, and text elsewhere, as wide as the narrowest record (a goods line under its order's
    // head row); no record, by something else there or by what it leaves empty; or too narrow to
    // tell.
    enum class Verdict { Identified, GoodsLine, NoRecord, TooNarrow };
    Verdict Judge(const Reading& reading, const std::vector<KeyColumn>& keys) const;
    static bool IsRecord(Verdict verdict) { return verdict == Verdict::Identified || verdict == Verdict::GoodsLine; }
    bool IsRecord(const Reading& reading, const std::vector<KeyColumn>& keys) const;
    bool IsCopy(const Reading& reading) const;
    std::size_t NarrowestWidth() const;
    bool MayBeStray(const Shape& shape) const;
    void Name(const CellOverLines& cell, std::size_t cells, std::ptrdiff_t moreRecords);
    // The records a cell's lines give (RecordsByLines), by the widths of the records so far.
    std::ptrdiff_t MoreRecords(const Waiting& cell) const;
    // Decides the cells still waiting, at the text's end.
    void Settle();

    std::vector<CellLines> cellsOfRecord_;
    std::size_t quotedFieldsOfRecord_ = 0;
    // Records on one line by their width, up to maxFields (of quoted text only).
    std::vector<std::uint32_t> widths_;
    std::size_t usualWidth_ = 0;  // the width most of them have, 0 before any
    RecordProfile profile_;
    std::vector<Waiting> waiting_;
    // The last record's last cell closed on its last line (CellEnd), and only lines without quoted
    // fields came after it: that cell.
    std::optional<Waiting> closedOnLastLine_;
    bool settled_ = false;
};

// Every record of the text at once, read with `options`.
std::vector<DelimitedRecord> ReadDelimited(std::string_view text, const DelimitedReader::Options& options = {});

}  // namespace qlk::sheet
