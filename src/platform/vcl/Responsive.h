#pragma once
// Work that blocks for a while (a network exchange) run off the UI thread, while the UI thread
// goes on painting, so the windows never turn blank for a shop's staff to take as a crash.
#include <functional>
#include <vector>

class TControl;

namespace qlk::vcl {

// Runs `work` off the UI thread and returns once it has ended, raising what it raised.
// Meanwhile the windows keep painting, user input reaches only the `allowed` controls (a
// "取消" that stays possible), and no TTimer ticks: nothing else of the program runs in between.
// Off the UI thread, or without an application, `work` simply runs.
// `waiting`, when given, is told on the UI thread each second how many seconds the work has taken.
void RunWhilePainting(const std::function<void()>& work, const std::vector<TControl*>& allowed = {},
                      const std::function<void(int seconds)>& waiting = {});

// Whether such work is under way on the UI thread; timers hold their ticks until it ends.
bool WorkingWhilePainting();

}  // namespace qlk::vcl
