#pragma once
// Whether the desktop has a program that opens workbooks (.xlsx), which the exports that hand
// the user an unsaved workbook need (replaceable for tests), and the opening of a file by the
// program for workbooks.
#include <functional>
#include <string>

namespace qlk::sheet {

bool HasSpreadsheetProgram();

using SpreadsheetProgramProbe = std::function<bool()>;
// Replaces the desktop query (an empty function restores it) and returns what it replaced.
SpreadsheetProgramProbe SetSpreadsheetProgramProbe(SpreadsheetProgramProbe probe);

// Opens `path` with the program the desktop opens files named .xls or .xlsx with: the exports
// write web pages under those names, which the desktop's guess from the content gives a browser
// or no program. Any other file goes to the desktop's own choice.
bool OpenWithSpreadsheetProgram(const std::string& path);

}  // namespace qlk::sheet
