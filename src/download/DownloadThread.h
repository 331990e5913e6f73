#pragma once
// The order-download worker thread: it takes what its run needs of the window when it is made,
// runs the platform's download on its own connections, and hands every window step to the UI
// thread.
#include <atomic>
#include <memory>
#include <string>

#include "core/domain/MakerServer.h"
#include "core/domain/PddRouter.h"
#include "download/domain/DownloadRun.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/Threads.h"

class TLabel;

namespace qlk::download {

// What a run takes of the window when it starts (TForm1::TakeDownloadStart, on the UI thread).
struct DownloadStart {
    DownloadSettings settings;
    qlk::core::MakerServerLink maker;
    std::int64_t clockBase = 0;
    // The router: the deployment's pair A, the shop switch's token and the window client's settings.
    qlk::core::PddApplication router;
    TIdHTTPSettings routerClient;
};

}  // namespace qlk::download

class TMyThreada : public TThread {
public:
    // The run makes a client of its own for the maker's server from `start`.
    TMyThreada(bool createSuspended, std::string statusText, TLabel* progressLabel, qlk::download::DownloadStart start);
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
    std::unique_ptr<qlk::download::DownloadStart> taken_;
    std::atomic<bool> stop_{false};
};

namespace qlk::download {

// Whether the download run `run` (TForm1::Download.DownloadThread) is going.
bool DownloadRunning(const TThread* run);
// Starts a run in `run`, in its turn among the jobs that write orders; the run before it, ended,
// is let go.
void StartDownloadRun(TThread*& run, const std::string& statusText, DownloadStart start);
// The run's store is done: the jobs it kept back may start (on the UI thread).
void EndDownloadTurn();
// Asks a run that is going to end and waits for it; for the exit.
void StopDownloadRun(TThread*& run);

}  // namespace qlk::download
