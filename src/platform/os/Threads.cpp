#include "platform/os/Threads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <exception>
#include <future>

namespace {

struct SyncCall {
    std::function<void()> fn;
    std::promise<void> done;  // unset for queued calls nobody waits for
    bool waited = true;
};

struct SyncQueue {
    std::mutex mutex;
    std::deque<std::shared_ptr<SyncCall>> calls;
};

SyncQueue& Pending() {
    static SyncQueue queue;
    return queue;
}

void Post(std::shared_ptr<SyncCall> call) {
    {
        std::lock_guard lock(Pending().mutex);
        Pending().calls.push_back(std::move(call));
    }
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { TThread::CheckSynchronize(); }, Qt::QueuedConnection);
}

}  // namespace

bool TThread::InMainThread() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void TThread::CheckSynchronize() {
    if (!InMainThread()) return;
    while (true) {
        std::shared_ptr<SyncCall> call;
        {
            std::lock_guard lock(Pending().mutex);
            if (Pending().calls.empty()) return;
            call = Pending().calls.front();
            Pending().calls.pop_front();
        }
        try {
            call->fn();
            if (call->waited) call->done.set_value();
        } catch (...) {
            if (call->waited) call->done.set_exception(std::current_exception());
        }
    }
}

TThread::TThread(bool createSuspended) {
    if (!createSuspended) Start();
}

TThread::~TThread() {
    if (thread_.joinable()) {
        if (std::this_thread::get_id() == thread_.get_id()) {
            thread_.detach();  // freed by itself at the end of its run
        } else {
            Terminate();
            WaitFor();
        }
    }
}

void TThread::Start() {
    if (started_.exchange(true)) return;
    thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        // An exception ends the thread quietly, as it does in the classic library.
    }
    finished_ = true;
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
        }
    }
    if (freeOnTerminate_) delete this;
}

int TThread::WaitFor() {
    if (!thread_.joinable()) return returnValue_;
    if (InMainThread()) {
        while (!finished_) {
            CheckSynchronize();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    thread_.join();
    return returnValue_;
}

void TThread::Synchronize(const std::function<void()>& fn) { Synchronize(this, fn); }

void TThread::Synchronize(TThread*, const std::function<void()>& fn) {
    if (InMainThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<SyncCall>();
    call->fn = fn;
    auto done = call->done.get_future();
    Post(std::move(call));
    done.get();
}

void TThread::Queue(const std::function<void()>& fn) {
    auto call = std::make_shared<SyncCall>();
    call->fn = fn;
    call->waited = false;
    Post(std::move(call));
}
