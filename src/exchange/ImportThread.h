#pragma once
// The fixed-format import worker (TMyThread): runs the import on its own thread and shows its
// progress and result in the progress window through Synchronize; a normal end re-sorts the
// order list by ascending time, starts the merge run and hides the import dialog.
#include <atomic>
#include <string>

#include "exchange/domain/FixedImport.h"
#include "platform/os/Threads.h"

class TLabel;

class TMyThread : public TThread {
public:
    TMyThread(bool createSuspended, std::string statusText, TLabel* progressLabel,
              qlk::exchange::FixedImportSettings settings);
    ~TMyThread() override;

    // Asks the run to end after the row it is storing.
    void Stop() {
        stop_ = true;
        runStop_ = true;
        Terminate();
    }
    // The user's 取消: the run ends after the row it is storing and says how many it stored.
    void Cancel() {
        cancelled_ = true;
        runStop_ = true;
    }

    TLabel* ProgressLabel;
    std::string ProgressText;
    std::string StatusText;

protected:
    void Execute() override;

private:
    void ShowProgress();
    void ShowResult();

    qlk::exchange::FixedImportSettings settings_;
    std::atomic<bool> stop_{false};  // the windows are going
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> runStop_{false};
};
