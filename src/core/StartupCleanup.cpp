#include "core/StartupCleanup.h"

#include <atomic>
#include <memory>
#include <utility>

#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/domain/Housekeeping.h"
#include "platform/data/ADO.h"
#include "platform/data/Compact.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/Threads.h"

namespace qlk::core {

namespace {

// Kept by the progress window's show handler for as long as the clean-up owns the window.
const char* const kCleanupCaption = "正在整理数据，请耐心等待...";
// Free pages given back at a time: a few megabytes, a fraction of a second.
constexpr int kPagesPerSlice = 2048;
// How long a slice waits for another connection's lock before the clean-up leaves the rest to
// the next start.
constexpr int kBusyMs = 10000;

class CleanupThread : public TThread {
public:
    explicit CleanupThread(StartupCleanupWork work)
        : TThread(true), work_(std::move(work)), purging_(work_.purgeAfterHours.has_value()) {}
    ~CleanupThread() override = default;
    void Stop() {
        stop_ = true;
        Terminate();
    }
    bool Ended() const { return ended_; }
    // From its start until the purge is over: the orders it may take out are not to be written.
    bool Purging() const { return purging_; }

protected:
    void Execute() override {
        qlk::os::SetThreadName("cleanup");
        try {
            // Nothing leaves the file before the event loop runs: the windows are up first.
            Synchronize([] {});
            Purge();
            purging_ = false;
            Compact();
        } catch (const std::exception& e) {
            // What was done stays done; the next start takes up the rest.
            qlk::os::LogSwallowed("start-up clean-up", e);
        }
        purging_ = false;
        try {
            if (shown_)
                OnUi([this] {
                    if (Owned()) Form14->Hide();
                });
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("start-up clean-up: the progress window", e);
        }
        ended_ = true;
    }

private:
    // Window work on the UI thread, left out once the program asked the clean-up to stop.
    void OnUi(const std::function<void()>& work) {
        Synchronize([&] {
            if (!stop_ && Form14) work();
        });
    }
    // The progress window is the clean-up's while it shows the clean-up's caption: another job
    // that takes it over keeps it.
    bool Owned() const { return Form14->Visible() && Form14->Caption() == kCleanupCaption; }
    void Show(const std::string& text) {
        const bool first = !shown_;
        shown_ = true;
        OnUi([&] {
            if (first && !Form14->Visible()) {
                Form14->SetCaption(kCleanupCaption);
                Form14->Show();
            }
            if (Owned()) Form14->Progress(text);
        });
    }

    void Purge() {
        if (!work_.purgeAfterHours || stop_) return;
        TADOConnection orders;
        orders.SetConnectionString(work_.orderFile);
        orders.SetBusyTimeout(kBusyMs);
        orders.Open();
        const int purged = PurgeArchivedInSlices(
            orders, work_.now, *work_.purgeAfterHours,
            [this](int done, int total) {
                if (total > 0) Show("正在清理过期的已打印订单 " + std::to_string(done) + " / " + std::to_string(total));
            },
            &stop_);
        qlk::os::Log("start-up clean-up: " + std::to_string(purged) + " archived rows purged");
    }

    void Compact() {
        if (work_.compactFile.empty() || stop_ || !FileExists(work_.compactFile)) return;
        FreePageRelease pages(work_.compactFile, kBusyMs);
        const int first = pages.Left();
        if (first == 0) return;
        for (int left = first; left > 0 && !stop_; left = pages.Left()) {
            if (left > kPagesPerSlice)
                Show("正在整理订单数据文件，已完成" + std::to_string((first - left) * 100 / first) + "%");
            if (pages.Release(kPagesPerSlice) == CompactResult::Busy) {
                qlk::os::Log("start-up clean-up: the working file is held by another program, its free pages stay");
                return;
            }
        }
        qlk::os::Log("start-up clean-up: " + std::to_string(first) + " free pages of the working file given back");
    }

    StartupCleanupWork work_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> purging_;
    bool shown_ = false;  // the worker's own
};

std::optional<StartupCleanupWork>& Asked() {
    static std::optional<StartupCleanupWork> work;
    return work;
}

std::unique_ptr<CleanupThread>& Running() {
    static std::unique_ptr<CleanupThread> thread;
    return thread;
}

}  // namespace

void AskStartupCleanup(StartupCleanupWork work) { Asked() = std::move(work); }

void StartStartupCleanup() {
    if (!Asked() || Running()) return;
    StartupCleanupWork work = *std::exchange(Asked(), std::nullopt);
    // The purge takes its turn among the jobs that write orders, for as long as it purges.
    if (work.purgeAfterHours && Form1 &&
        !Form1->RunSession().Writers.TryBeginWhile(OrderJob::Purge, [] { return StartupPurgeRunning(); })) {
        qlk::os::Log("start-up clean-up: another job writes the orders, the purge is left to the next start");
        work.purgeAfterHours.reset();
    }
    Running() = std::make_unique<CleanupThread>(std::move(work));
    Running()->Start();
}

bool StartupPurgeRunning() { return Running() && Running()->Purging(); }

bool StartupCleanupRunning() { return Running() && !Running()->Ended(); }

void StopStartupCleanup() {
    Asked().reset();
    if (!Running()) return;
    Running()->Stop();
    try {
        Running()->WaitFor();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("waiting for the start-up clean-up at the exit", e);
    }
    Running().reset();
}

}  // namespace qlk::core
