#pragma once
// The merge run as a worker thread (TMyThreadb), started after downloads, imports, saves of the
// order form and by "自动合并订单". Starters call TForm1::StartMergeRun.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/Threads.h"

class TLabel;

namespace qlk::contents {
// What the progress window keeps, with its OK, once the next merge run has ended: an import's
// count of orders. A failed run says its failure instead.
void LeaveAfterNextMerge(std::string text);
// Whether the merge run an import's end asked for waits or goes on: the import is not done until
// that run has shown the list and the count.
bool ImportMergeGoing();

// What a save of the order form asks of the run it starts.
struct MergeRequest {
    // The orders it wrote (their tids): the merge pass looks only at their recipients' groups.
    // Empty: at every group, as the other starters ask.
    std::vector<std::string> orders;
    // Runs on the UI thread once the run has shown the list again.
    std::function<void()> afterList;
    // What the progress window says, with its OK, once the run has shown the list: a download's
    // word on the orders it could not read. It goes with the request, whichever run takes it up.
    std::string closingText;
    // The order form's 确定, which closed the form: the run ends the editing of the order it had open.
    // Any other run leaves an order open in the form as it is.
    bool endsEditing = false;
};
// The next start takes `request`; a start while a run goes waits with it, joined to any other
// waiting start.
void AskOfNextMerge(MergeRequest request);
// A job about to write orders that a merge run is to follow (a download): a kill before that run
// has ended whole leaves the run to the next start.
void OweMergeBeforeWriting();
// At the start, once the list stands: a merge run a program asked for on this data and ended before
// it ran whole (a kill) runs now.
void RunOwedMerge();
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
    bool HasEndText() const { return !endText_.empty(); }
    void SetRequest(qlk::contents::MergeRequest request) { request_ = std::move(request); }

protected:
    void Execute() override;

private:
    TLabel* label_;           // not owned
    std::string statusText_;  // the starter's text, then the progress texts
    std::string endText_;
    qlk::contents::MergeRequest request_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
};
