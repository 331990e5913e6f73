#pragma once
// Records and fields of delimited text (CSV and its tab-separated cousin) by the common rules:
// a record ends at CR LF, LF or CR outside quotes; a field that starts with a double quote runs
// to the closing quote and may hold delimiters, line breaks and "" for one quote. A quote that
// never closes is an ordinary character of its field. Text without quotes is cut at every
// delimiter and line break, nothing else changes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::sheet {

using DelimitedRecord = std::vector<std::string>;

// More fields than a sheet has columns is no order record.
inline constexpr std::size_t kMaxDelimitedFields = 16'384;

class DelimitedReader {
public:
    explicit DelimitedReader(std::string_view text, char delimiter = ',', std::size_t maxFields = kMaxDelimitedFields)
        : text_(text), delimiter_(delimiter), maxFields_(maxFields < 1 ? 1 : maxFields) {}

    // The next record's fields; false when the text is used up. An empty line is a record of
    // one empty field. Past `maxFields` a record is cut no further: its last field keeps the
    // rest, delimiters included, and Cut() tells so.
    bool Next(DelimitedRecord& fields);
    bool Cut() const { return cut_; }
    // Byte offset where the next record starts.
    std::size_t Position() const { return pos_; }

private:
    std::string_view text_;
    char delimiter_;
    std::size_t maxFields_;
    std::size_t pos_ = 0;
    // No quote from here on: an opening quote there never closes.
    std::size_t noQuoteFrom_ = std::string_view::npos;
    bool cut_ = false;
};

std::vector<DelimitedRecord> ReadDelimited(std::string_view text, char delimiter = ',');

}  // namespace qlk::sheet
