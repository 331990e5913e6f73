#pragma once
// The program entry's sequence and the table of windows: the one place that knows every
// subsystem's forms and creates them in their start-up order.
#include <functional>

namespace qlk::app {

inline constexpr const char* kInstanceName = "RunOnlyOneInstance";

// Runs the program once the QApplication exists: single instance, splash, title, the windows
// in start-up order, message loop, and the windows destroyed again before it returns. Returns
// the exit code, 0 in every case. `messageLoop` replaces the application's message loop (tests);
// empty runs the real one.
int RunProgram(const std::function<void()>& messageLoop = {});

// Creates the windows in start-up order; the users window's creation shows the login dialog
// modally. An exception that escapes a window's creation is shown and creation goes on.
void CreateForms();
// Destroys the windows of CreateForms and the splash, newest first, and clears their globals.
void DestroyForms();

}  // namespace qlk::app
