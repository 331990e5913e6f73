#pragma once
// How long the window does not answer while an action runs, as a user pinging it would see: a
// thread of its own posts a ping to the UI thread every 100 ms, and each ping's wait for the UI
// thread's event loop is its stall. The longest wait counts, a ping still unanswered with its age.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qlkbench {

class WindowStall : public QObject {
public:
    // Made on the UI thread; pings from then on until it ends.
    explicit WindowStall(std::chrono::milliseconds every = std::chrono::milliseconds(100)) : every_(every) {
        pinger_ = std::thread([this] { Ping(); });
    }
    ~WindowStall() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        pinger_.join();
    }
    WindowStall(const WindowStall&) = delete;
    WindowStall& operator=(const WindowStall&) = delete;

    // Forgets the stalls so far; a ping still waiting starts its wait now.
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        longest_ = Clock::duration::zero();
        if (waiting_) sent_ = Clock::now();
    }
    // The longest wait of a ping since the start or the last Reset, in milliseconds.
    double LongestMs() {
        std::lock_guard<std::mutex> lock(mutex_);
        Clock::duration longest = longest_;
        if (waiting_) longest = std::max(longest, Clock::now() - sent_);
        return std::chrono::duration<double, std::milli>(longest).count();
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != kPingType) return QObject::event(event);
        std::lock_guard<std::mutex> lock(mutex_);
        longest_ = std::max(longest_, Clock::now() - sent_);
        waiting_ = false;
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr QEvent::Type kPingType = static_cast<QEvent::Type>(QEvent::User + 731);

    // One ping waits at a time: the oldest unanswered one tells the stall.
    void Ping() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            if (!waiting_) {
                waiting_ = true;
                sent_ = Clock::now();
                QCoreApplication::postEvent(this, new QEvent(kPingType));
            }
            wake_.wait_for(lock, every_, [this] { return stop_; });
        }
    }

    std::chrono::milliseconds every_;
    std::thread pinger_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool waiting_ = false;
    Clock::time_point sent_;
    Clock::duration longest_ = Clock::duration::zero();
};

// Runs the UI thread's event loop, as the program's own loop does, until `done` holds; false when
// it did not within `limit`.
inline bool RunLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(3600 * 1000)) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace qlkbench
