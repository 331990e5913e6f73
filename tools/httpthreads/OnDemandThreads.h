#pragma once
// cpp-httplib's servers start a pool of eight threads before their first request; the stand-in
// servers mostly answer one or two at a time, and each test starts one. This queue starts a
// thread only when a request finds none free, up to the same eight, and keeps it for the next.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qlkhttp {

class OnDemandThreads : public httplib::TaskQueue {
public:
    explicit OnDemandThreads(std::size_t limit = 8) : limit_(limit) {}
    ~OnDemandThreads() override { shutdown(); }

    void enqueue(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (tasks_.size() > free_ && threads_.size() < limit_) {
            ++free_;
            threads_.emplace_back([this] { Work(); });
        }
        wake_.notify_one();
    }

    // Runs what is queued, then ends every thread.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

    static httplib::TaskQueue* Make() { return new OnDemandThreads; }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
            if (tasks_.empty()) return;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            --free_;
            lock.unlock();
            task();
            lock.lock();
            ++free_;
        }
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    std::size_t free_ = 0;  // threads started and not running a task
    bool stopping_ = false;
};

}  // namespace qlkhttp
