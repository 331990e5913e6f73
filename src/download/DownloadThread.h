#pragma once
// The order-download worker thread: it takes what its run needs of the window when it is made,
// runs the platform's download on its own connections, and hands every window step to the UI
// thread.
#include <atomic>
#include <memory>
#include <string>

#include "platform/os/Threads.h"

class TForm1;
class TLabel;

class TMyThreada : public TThread {
public:
    // Made on the UI thread: the shop, the range, the status, the mode and the options are taken
    // now, with a client of the thread's own for the maker's server.
    TMyThreada(bool createSuspended, std::string statusText, TLabel* progressLabel);
    ~TMyThreada() override;

    // ProgressText in the progress window's line (on the UI thread).
    void ShowProgress();
    // ProgressText as the run's result, with the progress window's OK button (on the UI thread).
    void ShowFinalProgress();
    // Asks the run to end at its next step.
    void Stop() {
        stop_ = true;
        Terminate();
    }
    bool Stopping() const { return stop_; }

    TLabel* ProgressLabel;  // not owned
    std::string ProgressText;
    std::string StatusText;

protected:
    void Execute() override;

private:
    struct Taken;
    std::unique_ptr<Taken> taken_;
    std::atomic<bool> stop_{false};
};

namespace qlk::download {

// Whether a download run is going.
bool DownloadRunning(const TForm1& form);
// Starts a run in DownloadThread; the run before it, ended, is let go.
void StartDownloadRun(TForm1& form);
// Asks a run that is going to end and waits for it; for the exit.
void StopDownloadRun(TForm1& form);

}  // namespace qlk::download
