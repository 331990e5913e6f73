#include "platform/os/Threads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cxxabi.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/os/Log.h"

namespace {

// Static initialisation runs on the thread that starts the program: the UI thread.
const std::thread::id kMainThread = std::this_thread::get_id();

struct SyncCall {
    std::function<void()> fn;
    std::promise<void> done;  // unset for queued calls nobody waits for
    bool waited = true;
};

struct SyncState {
    std::mutex mutex;
    // Posted calls and finished runs both wake a UI thread waiting in WaitFor.
    std::condition_variable wake;
    std::deque<std::shared_ptr<SyncCall>> calls;
    bool loopEnded = false;
};

SyncState& Sync() {
    static SyncState state;
    return state;
}

struct StartList {
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, TThread*>> waiting;
};

StartList& Starts() {
    static StartList list;
    return list;
}

const char* const kLoopEnded = "the user interface has closed";

// SynchronizeHold objects alive on the UI thread; only it writes the count. Workers read it, and
// when the last hold ended, so a wait the UI thread made on purpose does not count as one stuck.
std::atomic<int> synchronizeHolds{0};
std::atomic<std::chrono::steady_clock::rep> lastHoldEnd{0};

// Longest wait for the UI thread to take up a Synchronize call: far beyond any step of its own,
// so only a UI thread stuck for good makes a worker give up.
std::atomic<std::chrono::milliseconds::rep> synchronizeLimitMs{120'000};

void FailCalls(std::deque<std::shared_ptr<SyncCall>> calls) {
    for (auto& call : calls) {
        if (call->waited)
            call->done.set_exception(std::make_exception_ptr(EThread(kLoopEnded)));
        else
            qlk::os::Log("a call queued for the user interface was dropped: it has closed");
    }
}

// The application object calls this as it goes, before its loop is gone for good.
void EndWithTheApplication() { TThread::UiLoopEnded(); }

void WatchTheApplication() {
    static std::once_flag once;
    if (QCoreApplication::instance()) std::call_once(once, [] { qAddPostRoutine(EndWithTheApplication); });
}

// Runs CheckSynchronize on the UI thread soon. Called with Sync().mutex held, so the
// application object cannot go away meanwhile (its post routine takes that lock). Never inlined:
// ThreadSanitizer's suppression of Qt's unseen queue lock names this frame.
[[gnu::noinline]] void WakeUiLoopLocked() {
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { TThread::CheckSynchronize(); }, Qt::QueuedConnection);
}

void Post(std::shared_ptr<SyncCall> call) {
    WatchTheApplication();
    {
        std::lock_guard lock(Sync().mutex);
        if (Sync().loopEnded || !QCoreApplication::instance()) throw EThread(kLoopEnded);
        Sync().calls.push_back(std::move(call));
        WakeUiLoopLocked();
    }
    Sync().wake.notify_all();
}

std::string ClassName(const TThread& thread) {
    int status = 0;
    char* readable = abi::__cxa_demangle(typeid(thread).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : typeid(thread).name();
    std::free(readable);
    const auto scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace

bool TThread::InMainThread() {
    auto* app = QCoreApplication::instance();
    return app ? QThread::currentThread() == app->thread() : std::this_thread::get_id() == kMainThread;
}

void TThread::UiLoopStarted() {
    WatchTheApplication();
    std::lock_guard lock(Sync().mutex);
    Sync().loopEnded = false;
}

void TThread::UiLoopEnded() {
    std::deque<std::shared_ptr<SyncCall>> left;
    {
        std::lock_guard lock(Sync().mutex);
        Sync().loopEnded = true;
        left.swap(Sync().calls);
    }
    FailCalls(std::move(left));
    Sync().wake.notify_all();
}

void TThread::CheckSynchronize() {
    StartCreatedBy(std::this_thread::get_id());
    if (!InMainThread()) return;
    if (synchronizeHolds > 0) {
        // Nothing runs while held, but the lock is still taken as on every other visit, so the
        // wake-ups the workers posted under it are ordered before the loop delivers them.
        std::lock_guard lock(Sync().mutex);
        return;
    }
    RunSynchronizeCalls();
}

TThread::SynchronizeHold::SynchronizeHold() : held_(InMainThread()) {
    if (held_) ++synchronizeHolds;
}

TThread::SynchronizeHold::~SynchronizeHold() {
    if (!held_) return;
    lastHoldEnd = std::chrono::steady_clock::now().time_since_epoch().count();
    if (--synchronizeHolds > 0) return;
    // Calls that came meanwhile woke a loop that left them waiting.
    std::lock_guard lock(Sync().mutex);
    if (!Sync().calls.empty()) WakeUiLoopLocked();
}

void TThread::RunSynchronizeCalls() {
    while (true) {
        std::shared_ptr<SyncCall> call;
        {
            std::lock_guard lock(Sync().mutex);
            if (Sync().calls.empty()) return;
            call = Sync().calls.front();
            Sync().calls.pop_front();
        }
        try {
            call->fn();
            if (call->waited) call->done.set_value();
        } catch (...) {
            if (call->waited)
                call->done.set_exception(std::current_exception());
            else
                qlk::os::LogSwallowed("a call queued for the user interface failed");
        }
    }
}

TThread::TThread(bool createSuspended) {
    if (createSuspended) return;
    // The derived constructors have not run yet: the thread starts once the creator is done.
    const std::thread::id creator = std::this_thread::get_id();
    {
        std::lock_guard lock(Starts().mutex);
        Starts().waiting.emplace_back(creator, this);
    }
    if (creator == kMainThread || InMainThread()) {
        std::lock_guard lock(Sync().mutex);
        WakeUiLoopLocked();
    }
}

TThread::~TThread() {
    TakeFromStartList(true);
    bool self = false;
    {
        std::lock_guard lock(joinMutex_);
        if (!thread_.joinable()) return;
        self = std::this_thread::get_id() == thread_.get_id();
        if (self) thread_.detach();  // freed by itself at the end of its run
    }
    if (!self) {
        Terminate();
        WaitFor();
    }
}

void TThread::operator delete(TThread* thread, std::destroying_delete_t) {
    thread->TakeFromStartList(true);  // never started: it never will
    bool running = false;
    {
        std::lock_guard lock(thread->joinMutex_);
        running = thread->thread_.joinable() && thread->thread_.get_id() != std::this_thread::get_id();
    }
    if (running) {
        thread->Terminate();
        thread->WaitFor();
    }
    void* memory = dynamic_cast<void*>(thread);
    thread->~TThread();
    ::operator delete(memory);
}

bool TThread::TakeFromStartList(bool drop) {
    std::lock_guard lock(Starts().mutex);
    auto& waiting = Starts().waiting;
    auto found =
        std::find_if(waiting.begin(), waiting.end(), [this](const auto& entry) { return entry.second == this; });
    if (found == waiting.end()) return false;
    waiting.erase(found);
    // Started under the lock, so a delete on another thread waits for a complete start.
    if (!drop) Launch();
    return true;
}

void TThread::StartCreatedBy(std::thread::id creator) {
    std::lock_guard lock(Starts().mutex);
    auto& waiting = Starts().waiting;
    auto due = std::stable_partition(waiting.begin(), waiting.end(),
                                     [creator](const auto& entry) { return entry.first != creator; });
    for (auto entry = due; entry != waiting.end(); ++entry) entry->second->Launch();
    waiting.erase(due, waiting.end());
}

void TThread::Start() {
    if (!TakeFromStartList(false)) Launch();
}

void TThread::Launch() {
    std::lock_guard lock(joinMutex_);
    if (started_) return;
    thread_ = std::thread([this] { Run(); });
    started_ = true;
}

void TThread::Run() {
    { std::lock_guard stored(joinMutex_); }  // Launch has finished storing thread_
    qlk::os::SetThreadName(ClassName(*this));
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
        qlk::os::LogSwallowed("the thread ended with an error");
    }
    StartCreatedBy(std::this_thread::get_id());
    executed_ = true;
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
            qlk::os::LogSwallowed("the end of the thread was not handled");
        }
    }
    // Only once its end is handled (a turn among jobs given back there): whoever sees it finished
    // and starts a job meets nothing of it.
    finished_ = true;
    const bool freeItself = freeOnTerminate_;
    {
        std::lock_guard lock(Sync().mutex);
        runDone_ = true;
    }
    Sync().wake.notify_all();
    // Nothing of the object is touched past this point unless it frees itself: a waiting thread
    // may destroy it now.
    if (freeItself) delete this;
}

std::exception_ptr TThread::FatalException() const { return executed_ ? fatal_ : nullptr; }

int TThread::WaitFor() {
    TakeFromStartList(false);
    if (!started_) return returnValue_;  // a suspended thread that never ran
    {
        std::lock_guard lock(joinMutex_);
        if (thread_.get_id() == std::this_thread::get_id()) throw EThread("a thread cannot wait for itself");
    }
    if (InMainThread()) {
        std::unique_lock lock(Sync().mutex);
        while (!runDone_) {
            Sync().wake.wait(lock, [this] { return runDone_ || !Sync().calls.empty(); });
            lock.unlock();
            StartCreatedBy(std::this_thread::get_id());
            RunSynchronizeCalls();
            lock.lock();
        }
    }
    Join();
    return returnValue_;
}

void TThread::Join() {
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable()) thread_.join();
}

void TThread::Synchronize(const std::function<void()>& fn) { Synchronize(this, fn); }

void TThread::Synchronize(TThread*, const std::function<void()>& fn) {
    StartCreatedBy(std::this_thread::get_id());
    if (InMainThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<SyncCall>();
    call->fn = fn;
    auto done = call->done.get_future();
    Post(call);
    // The limit runs from the post or from the end of the last hold, whichever came later.
    auto heldOnPurpose = [] {
        if (synchronizeHolds > 0) return true;
        const auto ended = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastHoldEnd));
        return std::chrono::steady_clock::now() - ended < SynchronizeLimit();
    };
    auto answered = [&done] { return done.wait_for(SynchronizeLimit()) == std::future_status::ready; };
    bool taken = answered();
    while (!taken && heldOnPurpose()) taken = answered();
    if (!taken) {
        {
            std::lock_guard lock(Sync().mutex);
            auto& calls = Sync().calls;
            if (auto waiting = std::find(calls.begin(), calls.end(), call); waiting != calls.end()) {
                calls.erase(waiting);
                const std::string limit = std::to_string(SynchronizeLimit().count()) + " ms";
                qlk::os::Log("a worker gave up waiting for the user interface after " + limit);
                throw EThread("the user interface did not answer within " + limit);
            }
        }
        qlk::os::Log("a call for the user interface is still running after its limit; waiting for its end");
    }
    done.get();
}

std::chrono::milliseconds TThread::SynchronizeLimit() { return std::chrono::milliseconds(synchronizeLimitMs.load()); }

void TThread::SetSynchronizeLimit(std::chrono::milliseconds limit) { synchronizeLimitMs = limit.count(); }

void TThread::Queue(const std::function<void()>& fn) {
    StartCreatedBy(std::this_thread::get_id());
    auto call = std::make_shared<SyncCall>();
    call->fn = fn;
    call->waited = false;
    try {
        Post(std::move(call));
    } catch (const EThread& e) {
        qlk::os::LogSwallowed("a call queued for the user interface was dropped", e);
    }
}
