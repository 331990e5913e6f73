#pragma once
// The hand-overs from core's windows to the windows of the subsystems above them.

namespace qlk::app {

// Connects every link of qlk::core::Links() to the windows that answer it. The windows need not
// exist yet: each link finds its window when it runs. The main window's subsystem controls are
// among them, so a program that makes a TForm1 itself calls this first.
void ConnectWindows();

}  // namespace qlk::app
