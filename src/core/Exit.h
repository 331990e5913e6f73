#pragma once
// The main window's exit: the settings it keeps for the next start.
#include "core/domain/MainSettings.h"

class TForm1;

namespace qlk::core {

// Writes every setting the exit keeps as one replacement of daviz.dba: a program killed while it
// writes leaves the previous file whole. Raises EIniFileError when the file cannot be written and
// no handler takes the failure.
void WriteExitSettings(TForm1& form);

}  // namespace qlk::core
