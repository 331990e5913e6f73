#pragma once
// The readers of each kind of file a sheet is opened from; the kind is told in SheetReader.cpp.
#include <string>
#include <string_view>

#include "platform/sheet/FilePieces.h"
#include "platform/sheet/SheetReader.h"

namespace qlk::sheet {

// An old binary workbook, read by its own program from the file.
Sheet ReadBiff(const std::string& path, const SheetLimits& limits);
// An .xlsx workbook, read from its file.
Sheet ReadXlsx(const std::string& path, const SheetLimits& limits);
// Whether a file's first bytes open a web page.
bool LooksLikeWebPage(std::string_view bytes);
// The rows of a web page's tables.
Sheet ReadHtmlTables(FilePieces& file, const SheetLimits& limits);
// Delimited text, told by its first line (DelimitedSheet).
Sheet ReadTextSheet(const std::string& path, const SheetLimits& limits,
                    const std::vector<std::uint64_t>& keptBreaks = {});

}  // namespace qlk::sheet
