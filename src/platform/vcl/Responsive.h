#pragma once
// Work that blocks for a while (a network exchange) run off the UI thread, while the UI thread
// goes on painting, so the windows never turn blank for a shop's staff to take as a crash.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ADO.h"

class TControl;
class TLabel;

namespace qlk::vcl {

// Runs `work` off the UI thread and returns once it has ended, raising what it raised.
// Meanwhile the windows keep painting, user input reaches only the `allowed` controls (a
// "取消" that stays possible), and no TTimer ticks: nothing else of the program runs in between.
// Off the UI thread, or without an application, `work` simply runs.
// `waiting`, when given, is told on the UI thread at each `every` how many of them the work has
// taken. `closeRefused`, when given, is told each time a window's close (its ×) was kept from it,
// and `pressRefused` each time a click or a key was.
void RunWhilePainting(const std::function<void()>& work, const std::vector<TControl*>& allowed = {},
                      const std::function<void(int seconds)>& waiting = {},
                      std::chrono::milliseconds every = std::chrono::seconds(1),
                      const std::function<void()>& closeRefused = {}, const std::function<void()>& pressRefused = {});

// The wait of a connection's or a dataset's work aside (TADOConnection::SetWorkAside,
// TCustomADODataSet::SetReadAside): the windows keep painting and take no input, the workers'
// Synchronize calls wait, and once the work takes a moment `notice` (when given) shows `text` of
// the rows read so far, hidden again at the end. `stop`, when given, shows and hides with the
// notice and takes the user's click meanwhile; `closeRefused` is told of a window's × kept from it.
// A click or a key kept from the windows meanwhile shows the notice at once, saying `afterPress`
// from then on, when given.
TAsideWait AsideWhilePainting(TLabel* notice = nullptr, std::function<std::string(long long)> text = {},
                              TControl* stop = nullptr, std::function<void()> closeRefused = {},
                              std::string afterPress = {});

// Whether such work is under way on the UI thread; timers hold their ticks until it ends.
bool WorkingWhilePainting();

}  // namespace qlk::vcl
