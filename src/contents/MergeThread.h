#pragma once
// The merge run as a worker thread (TMyThreadb, started after downloads, imports and by "自动合并
// 订单") and on the calling thread (TForm1::jont, for the manual order form). Starters call
// TForm1::StartMergeRun.
#include <atomic>
#include <string>

#include "platform/os/Threads.h"

class TLabel;

namespace qlk::contents {
// What the progress window keeps, with its OK, once the next merge run has ended: an import's
// count of orders. A failed run says its failure instead.
void LeaveAfterNextMerge(std::string text);
}  // namespace qlk::contents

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
    // Set before the start: the text the progress window keeps at the end.
    void SetEndText(std::string text) { endText_ = std::move(text); }

protected:
    void Execute() override;

private:
    TLabel* label_;           // not owned
    std::string statusText_;  // the starter's text, then the progress texts
    std::string endText_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
};
