#pragma once
// Records and fields of delimited text (CSV and its tab-separated cousin) by the common rules:
// a record ends at CR LF, LF or CR outside quotes; a field that starts with a double quote runs
// to the closing quote and may hold delimiters and "" for one quote. A quote that never closes
// is an ordinary character of its field. Text without quotes is cut at every delimiter and line
// break, nothing else changes.
//
// A quoted field may hold line breaks (a remark typed on two lines) only as a cell does: its
// closing quote stands before a delimiter or a line end, and its record keeps the file's width,
// that of its first record of more than one field on one line, trailing empty fields counted.
// A stray quote closed by a quote in another column some lines on makes a record of another
// width, as the fields between the two quotes become one; such a text is refused, naming the line
// its record opened on. (Closed in its own column, it makes a cell, as spreadsheet programs read
// it.) A cell over lines is bounded only as any field is.
//
// Delimiters, quotes and line ends are ASCII bytes that no GBK or UTF-8 character holds, so the
// text may be in either encoding and its fields decoded one by one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/SheetReader.h"

namespace qlk::sheet {

using DelimitedRecord = std::vector<std::string>;

// More fields than a sheet has columns is no order record.
inline constexpr std::size_t kMaxDelimitedFields = 16'384;
// A quote that opens a field and would run it over line breaks to a quote that does not close a
// cell of the file's width. line() is the line its record opened on, counted from 1 as an editor
// counts lines.
class UnpairedQuoteError : public SheetError {
public:
    explicit UnpairedQuoteError(std::size_t line)
        : SheetError(Kind::Damaged, "the quote opened on line " + std::to_string(line) + " closes no cell"),
          line_(line) {}
    std::size_t line() const { return line_; }

private:
    std::size_t line_;
};

class DelimitedReader {
public:
    // A field of more than `maxFieldBytes` is refused before it is held.
    explicit DelimitedReader(std::string_view text, char delimiter = ',', std::size_t maxFields = kMaxDelimitedFields,
                             std::uint64_t maxFieldBytes = UINT64_MAX)
        : text_(text),
          delimiter_(delimiter),
          maxFields_(maxFields < 1 ? 1 : maxFields),
          maxFieldBytes_(maxFieldBytes) {}

    // The next record's fields; false when the text is used up. An empty line is a record of
    // one empty field. Past `maxFields` a record is cut no further: its last field keeps the
    // rest, delimiters included, and Cut() tells so. Raises UnpairedQuoteError at a stray quote,
    // and SheetError (Limit::TextBytes) at a field past its bound. A record over lines read
    // before the file's width is known (a header over lines) is measured once it is: the record
    // that gives the width raises for it.
    bool Next(DelimitedRecord& fields);
    bool Cut() const { return cut_; }
    // Byte offset where the next record starts.
    std::size_t Position() const { return pos_; }

private:
    // At an opening quote: the quoted field into `field`, and pos_ past its closing quote; false,
    // with nothing taken, when no quote follows and the opening one is an ordinary character.
    bool ReadQuoted(std::string& field);
    std::size_t NextQuote(std::size_t from);
    // Adds `bytes` to `field` within the bound of a field.
    void Append(std::string& field, std::string_view bytes) const;
    std::size_t LineAt(std::size_t offset) const;
    // Refuses the record that began at `start` when a cell of it over lines is a stray quote's.
    void EndRecord(const DelimitedRecord& fields, std::size_t start);
    // Measures the records over lines held until the file's width was known.
    void MeasureHeld();

    std::string_view text_;
    char delimiter_;
    std::size_t maxFields_;
    std::uint64_t maxFieldBytes_;
    std::size_t pos_ = 0;
    // No quote from here on: an opening quote there never closes.
    std::size_t noQuoteFrom_ = std::string_view::npos;
    bool cut_ = false;
    // The file's width; 0 until a record gives it.
    std::size_t width_ = 0;
    // Records over lines before that: where the first began and its width, and where the first
    // of another width began.
    std::size_t heldStart_ = std::string_view::npos, heldWidth_ = 0, otherHeldStart_ = std::string_view::npos;
    // Whether a cell of the record being read runs over lines.
    bool spansLines_ = false;
};

// Every record of the text at once.
std::vector<DelimitedRecord> ReadDelimited(std::string_view text, char delimiter = ',');

}  // namespace qlk::sheet
