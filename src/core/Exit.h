#pragma once
// The main window's exit: the settings it keeps for the next start.
#include <string>

class TForm1;

namespace qlk::core {

// Writes every setting the exit keeps, in the exit's order, as one replacement of daviz.dba: a
// program killed while it writes leaves the previous file whole. Raises EIniFileError when the
// file cannot be written and no handler takes the failure.
void WriteExitSettings(TForm1& form);

// Keep-days as the exit stores it: a whole number from 1 to 365; text that is no number keeps
// `stored`.
int KeepDaysToStore(const std::string& text, int stored);

}  // namespace qlk::core
