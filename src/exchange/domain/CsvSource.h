#pragma once
// A CSV file on the spreadsheet import's road: its text decoded by the rule for text files, its rows and
// the marketplace its header names.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sheet/SheetReader.h"

namespace qlk::exchange {

struct CsvSource {
    qlk::sheet::Sheet rows;  // the header row first
    std::string headerLine;  // the header's names, each followed by ","
    std::string platform;    // "JD", "PIN_DUO_DUO" or "OTHERS"
};

// Raises qlk::sheet::SheetError when the file cannot be read or is past the reader's limits.
CsvSource ReadCsvSource(const std::string& path, const qlk::sheet::SheetLimits& limits = {});

}  // namespace qlk::exchange
