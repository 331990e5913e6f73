#pragma once
// A CSV file on the spreadsheet import's road: its text decoded by its first bytes, its rows and
// the marketplace its header names.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sheet/SheetReader.h"

namespace qlk::exchange {

// Whether the first `limit` bytes read as UTF-8: a byte-order mark says so at once; text of
// plain ASCII bytes alone does not; a character cut by the limit counts as complete.
bool IsUtf8Text(std::string_view bytes, std::size_t limit = 100);

struct CsvSource {
    qlk::sheet::Sheet rows;  // the header row first
    std::string headerLine;  // the header's names, each followed by ","
    std::string platform;    // "JD", "PIN_DUO_DUO" or "OTHERS"
};

// Raises qlk::sheet::SheetError when the file cannot be read or is past the reader's limits.
CsvSource ReadCsvSource(const std::string& path, const qlk::sheet::SheetLimits& limits = {});

}  // namespace qlk::exchange
