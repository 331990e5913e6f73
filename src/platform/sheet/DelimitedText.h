#pragma once
// Records and fields of delimited text (CSV and its tab-separated cousin) by the common rules:
// a record ends at CR LF, LF or CR outside quotes; a field that starts with a double quote runs
// to the closing quote and may hold delimiters, line breaks and "" for one quote. Text without
// quotes is cut at every delimiter and line break, nothing else changes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::sheet {

using DelimitedRecord = std::vector<std::string>;

class DelimitedReader {
public:
    explicit DelimitedReader(std::string_view text, char delimiter = ',') : text_(text), delimiter_(delimiter) {}

    // The next record's fields; false when the text is used up. An empty line is a record of
    // one empty field.
    bool Next(DelimitedRecord& fields);
    // Byte offset where the next record starts.
    std::size_t Position() const { return pos_; }

private:
    std::string_view text_;
    char delimiter_;
    std::size_t pos_ = 0;
};

std::vector<DelimitedRecord> ReadDelimited(std::string_view text, char delimiter = ',');

}  // namespace qlk::sheet
