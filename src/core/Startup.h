#pragma once
// The program entry's sequence: single instance, splash, title, the windows in start-up order,
// message loop.
#include <functional>

namespace qlk::core {

inline constexpr const char* kInstanceName = "RunOnlyOneInstance";

// Runs the program once the QApplication exists; returns the exit code, 0 in every case.
// `messageLoop` replaces the application's message loop (tests); empty runs the real one.
int RunProgram(const std::function<void()>& messageLoop = {});

// Ending the program during start-up only posts the quit request: the remaining windows are
// still created, and handlers that must not run then test EndRequested.
void EndProgram();
bool EndRequested();

// Creates the 30 windows in start-up order; the users window's creation shows the login
// dialog modally. An exception that escapes a window's creation is shown and creation goes on.
void CreateForms();
// Destroys the windows of CreateForms and the splash, newest first, and clears their globals.
void DestroyForms();

}  // namespace qlk::core
