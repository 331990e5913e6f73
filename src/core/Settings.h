#pragma once
// The main window's keys of daviz.dba; the settings files themselves are core/domain/Settings.h.
#include "core/domain/MainSettings.h"
#include "core/domain/Settings.h"

class TForm1;

namespace qlk::core {

// Reads the main window's settings into its members and controls.
void LoadMainSettings(TForm1& form);

}  // namespace qlk::core
