#pragma once
// The main window's keys of daviz.dba; the settings files themselves are core/domain/Settings.h.
#include "core/domain/Settings.h"

class TForm1;

namespace qlk::core {

// Reads the main window's keys in start-up order into its members and controls.
void LoadMainSettings(TForm1& form);

}  // namespace qlk::core
