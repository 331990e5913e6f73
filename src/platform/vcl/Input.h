#pragma once
// Keyboard and mouse input made by the program itself, as a user's would arrive.
#include "platform/vcl/Controls.h"

namespace qlk::vcl {

// A press and release of a virtual key, queued for the focused widget.
void SendKeyPress(WORD virtualKey);
// Moves the mouse pointer to a screen point.
void SetCursorPos(int x, int y);
// A left click at a screen point, queued for the widget there.
void SendMouseClick(int x, int y);

}  // namespace qlk::vcl
