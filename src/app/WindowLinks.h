#pragma once
// The hand-overs from core's windows to the windows of the subsystems above them.

namespace qlk::app {

// Connects every link of qlk::core::Links() to the windows that answer it. The windows need not
// exist yet: each link finds its window when it runs.
void ConnectWindows();

}  // namespace qlk::app
