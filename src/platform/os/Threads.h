#pragma once
// Worker threads in the classic shape: created suspended or running, Execute overridden,
// window work handed to the UI thread with Synchronize.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "platform/text/Classes.h"
#include "platform/text/SysUtils.h"

// Synchronize could not reach the UI thread: its loop has ended.
class EThread : public Exception {
public:
    using Exception::Exception;
};

class TThread : public TObject {
public:
    // A thread created running starts once the object is fully built: when its creator next
    // returns to the event loop or calls into this class, or at the end of the creating
    // worker's Execute; WaitFor and Start start it at once.
    explicit TThread(bool createSuspended);
    // Asks the thread to stop and waits for it. A thread object on the stack must be waited for
    // before its scope ends: by then its derived part is already gone.
    ~TThread() override;
    // `delete thread` stops and waits for the thread before any destructor runs, so Execute
    // never meets a half-destroyed object.
    void operator delete(TThread* thread, std::destroying_delete_t);
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();
    void Resume() { Start(); }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // Its run has ended and its OnTerminate has run.
    bool Finished() const { return finished_; }
    // Waits for the thread to end, OnTerminate included; on the UI thread pending Synchronize
    // calls keep running meanwhile.
    int WaitFor();
    bool FreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool on) { freeOnTerminate_ = on; }
    int ReturnValue() const { return returnValue_; }
    void SetReturnValue(int v) { returnValue_ = v; }
    // The exception that ended Execute, if one did; it is logged as well.
    std::exception_ptr FatalException() const;

    // Runs fn on the UI thread and waits for it; an exception it raises comes back here.
    // On the UI thread itself fn runs at once. Raises EThread once the UI loop has ended, and
    // when the UI thread has not taken the call up within SynchronizeLimit (then fn never
    // runs; the log says so). A call the UI thread has begun is waited for to its end: it may
    // show a dialog.
    void Synchronize(const std::function<void()>& fn);
    static void Synchronize(TThread* thread, const std::function<void()>& fn);
    // Runs fn on the UI thread later, without waiting.
    static void Queue(const std::function<void()>& fn);
    static std::chrono::milliseconds SynchronizeLimit();
    static void SetSynchronizeLimit(std::chrono::milliseconds limit);
    // Runs the Synchronize calls waiting for the UI thread; the event loop calls it too.
    static void CheckSynchronize();
    // While one lives on the UI thread, the workers' Synchronize calls wait for it to end (a
    // WaitFor still runs them): a step of the window that lets the event loop run while it is
    // half done is not entered by them.
    class SynchronizeHold {
    public:
        SynchronizeHold();
        ~SynchronizeHold();
        SynchronizeHold(const SynchronizeHold&) = delete;
        SynchronizeHold& operator=(const SynchronizeHold&) = delete;

    private:
        bool held_;
    };
    static bool InMainThread();
    // The application's loop tells when it runs and when it has ended: after the end, waiting
    // and later Synchronize calls fail instead of waiting for a loop that will not come back.
    static void UiLoopStarted();
    static void UiLoopEnded();

    // Runs on the UI thread after Execute returned.
    TNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;

private:
    void Run();
    void Launch();
    void Join();
    // Runs the calls waiting for the UI thread, held or not.
    static void RunSynchronizeCalls();
    // Threads created running wait in a list of their creating thread until it is done with
    // them.
    static void StartCreatedBy(std::thread::id creator);
    // True when the thread was waiting to start; it has been started unless `drop`.
    bool TakeFromStartList(bool drop);

    std::thread thread_;
    std::mutex joinMutex_;
    std::exception_ptr fatal_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> executed_{false};  // Execute has returned
    std::atomic<bool> finished_{false};  // and OnTerminate has run
    std::atomic<bool> runDone_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<int> returnValue_{0};
};
