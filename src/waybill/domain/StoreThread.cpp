#include "waybill/domain/StoreThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/data/ADO.h"
#include "platform/os/Log.h"
#include "waybill/domain/NumberStore.h"

namespace qlk::waybill {

StoreThread::StoreThread(StorePlace place) : place_(std::move(place)), thread_([this] { Serve(); }) {}

StoreThread::~StoreThread() {
    try {
        Wait();
    } catch (const StoreStalled& e) {
        qlk::os::LogSwallowed("waybill numbers: a write outlives its run; waiting for it to end", e);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return finished_; });
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("waybill numbers: a write left when the run ended", e);
    }
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void StoreThread::Start(std::function<void(NumberStore&)> work) {
    Wait();
    {
        std::lock_guard lock(mutex_);
        work_ = std::move(work);
        finished_ = false;
        failure_ = nullptr;
    }
    busy_ = true;
    changed_.notify_all();
}

bool StoreThread::Done() {
    if (!busy_) return true;
    std::lock_guard lock(mutex_);
    return finished_;
}

void StoreThread::Wait() {
    if (!busy_) return;
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, place_.waitLimit, [this] { return finished_; })) throw StoreStalled();
        failure = std::exchange(failure_, nullptr);
    }
    busy_ = false;
    if (failure) std::rethrow_exception(failure);
}

namespace {

// The writes go beside the run's exchanges and should not hold them up: a woken exchange (or a
// local peer's answer) takes the CPU from them first. Only a few steps, so a write that holds the
// order file's lock still gets its share on a busy machine.
constexpr int kYieldSteps = 5;

void YieldToExchanges() {
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0 && setpriority(PRIO_PROCESS, self, std::min(nice + kYieldSteps, 19)) == 0) return;
    qlk::os::Log(std::string("waybill numbers: the store thread keeps its priority: ") + std::strerror(errno));
}

}  // namespace

void StoreThread::Serve() {
    YieldToExchanges();
    // Opened by the first work, on this thread, and closed with it.
    TADOConnection db;
    std::optional<NumberStore> store;
    for (;;) {
        std::function<void(NumberStore&)> work;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || work_; });
            if (!work_) return;
            work = std::move(work_);
            work_ = nullptr;
        }
        std::exception_ptr failure;
        try {
            if (!store) {
                db.SetConnectionString(place_.connectionString);
                db.SetBusyTimeout(place_.busyTimeoutMs);
                db.Open();
                if (place_.opened) place_.opened(db);
                store.emplace(db, place_.station, place_.now);
            }
            work(*store);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            failure_ = failure;
            finished_ = true;
        }
        changed_.notify_all();
    }
}

}  // namespace qlk::waybill
