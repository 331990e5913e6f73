#pragma once
// Whether the desktop has a program that opens workbooks (.xlsx), which the exports that hand
// the user an unsaved workbook need. Replaceable for tests.
#include <functional>

namespace qlk::sheet {

bool HasSpreadsheetProgram();

using SpreadsheetProgramProbe = std::function<bool()>;
// Replaces the desktop query (an empty function restores it) and returns what it replaced.
SpreadsheetProgramProbe SetSpreadsheetProgramProbe(SpreadsheetProgramProbe probe);

}  // namespace qlk::sheet
