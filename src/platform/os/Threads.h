#pragma once
// Worker threads in the classic shape: created suspended or running, Execute overridden,
// window work handed to the UI thread with Synchronize.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/text/Classes.h"

class TThread : public TObject {
public:
    explicit TThread(bool createSuspended);
    // Asks the thread to stop and waits for it, as the classic destructor does.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();
    void Resume() { Start(); }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }
    // Waits for Execute to return; on the UI thread pending Synchronize calls keep running.
    int WaitFor();
    bool FreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool on) { freeOnTerminate_ = on; }
    int ReturnValue() const { return returnValue_; }
    void SetReturnValue(int v) { returnValue_ = v; }

    // Runs fn on the UI thread and waits for it; an exception it raises comes back here.
    // On the UI thread itself fn runs at once.
    void Synchronize(const std::function<void()>& fn);
    static void Synchronize(TThread* thread, const std::function<void()>& fn);
    // Runs fn on the UI thread later, without waiting.
    static void Queue(const std::function<void()>& fn);
    // Runs the Synchronize calls waiting for the UI thread; the event loop calls it too.
    static void CheckSynchronize();
    static bool InMainThread();

    // Runs on the UI thread after Execute returned.
    TNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;

private:
    void Run();
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<int> returnValue_{0};
};
