#pragma once
// The merge run as a worker thread (TMyThreadb, started after downloads, imports and by "自动合并
// 订单") and on the calling thread (TForm1::jont, for the manual order form), and the start
// protocol every starter follows.
#include <atomic>
#include <string>

#include "platform/os/Threads.h"

class TForm1;
class TLabel;

class TMyThreadb : public TThread {
public:
    TMyThreadb(bool createSuspended, std::string statusText, TLabel* progressLabel);
    ~TMyThreadb() override;

    // Asks the run to end after the group it is writing.
    void Stop() {
        stop_ = true;
        Terminate();
    }
    // The run's last window work is done; the thread is about to end.
    bool RunEnded() const { return ended_; }

protected:
    void Execute() override;

private:
    TLabel* label_;           // not owned
    std::string statusText_;  // the starter's text, then the progress texts
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
};

namespace qlk::contents {

// Starts a merge run for the OrdersChanged the caller has set: creates TMyThreadb with
// ThreadStatusText and the progress window's line, keeps it in MergeThread and resumes it.
// While a run is going the request waits and a new run follows when it ends.
void StartMergeRun(TForm1& form);
// Lets a running merge finish its group, then waits for it; for the exit.
void StopMergeRun(TForm1& form);
// At start: orders a killed run left marked "-" get their contents text, and the list shows it.
void RebuildCutOffContents(TForm1& form);

}  // namespace qlk::contents
