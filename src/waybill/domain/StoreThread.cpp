/*
 * Runs database work for a caller on one dedicated thread, one piece at a time. Start places the
 * work in the shared state and wakes Serve, which runs it against its store and publishes the end
 * and any exception; Wait collects both. The mutex guards what the two threads exchange, but busy_
 * has no lock, so Start, Done and Wait belong on one calling thread.
 */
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

// shared_ is declared before thread_, so it is ready when the thread starts. The lambda's own copy
// of the pointer keeps the state alive after a detach.
StoreThread::StoreThread(StorePlace place)
    : shared_(std::make_shared<Shared>(std::move(place))), thread_([shared = shared_] { Serve(shared); }) {}

StoreThread::~StoreThread() {
    bool stalled = false;
    try {
        Wait();
    } catch (const StoreStalled& e) {
        qlk::os::LogSwallowed("waybill numbers: a write outlives its run and is left to end on its own", e);
        stalled = true;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("waybill numbers: a write left when the run ended", e);
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->changed.notify_all();
    // A detached thread finds stop set once its write returns and then leaves Serve; joining it
    // here would block for as long as the write lasts.
    if (stalled)
        thread_.detach();
    else
        thread_.join();
}

void StoreThread::Start(std::function<void(NumberStore&)> work) {
    Wait();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->work = std::move(work);
        // Reset in the same locked step that hands over the work; a true left from the previous
        // piece would let Wait return at once.
        shared_->finished = false;
        shared_->failure = nullptr;
    }
    busy_ = true;
    shared_->changed.notify_all();
}

bool StoreThread::Done() {
    if (!busy_) return true;
    std::lock_guard lock(shared_->mutex);
    return shared_->finished;
}

void StoreThread::Wait() {
    if (!busy_) return;
    std::exception_ptr failure;
    {
        std::unique_lock lock(shared_->mutex);
        // The predicate also covers work that finished before the wait began. On a timeout busy_
        // stays true, so a later Wait can still collect the same work.
        if (!shared_->changed.wait_for(lock, shared_->place.waitLimit, [this] { return shared_->finished; }))
            throw StoreStalled();
        failure = std::exchange(shared_->failure, nullptr);
    }
    // Cleared before the rethrow: failed work counts as collected, and the next Start does not
    // meet the same exception again.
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
    // getpriority may return -1 as a real priority, so only errno tells a failure apart, and it
    // must be zero beforehand.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0 && setpriority(PRIO_PROCESS, self, std::min(nice + kYieldSteps, 19)) == 0) return;
    qlk::os::Log(std::string("waybill numbers: the store thread keeps its priority: ") + std::strerror(errno));
}

}  // namespace

void StoreThread::Serve(const std::shared_ptr<Shared>& shared) {
    YieldToExchanges();
    // Opened by the first work, on this thread, and closed with it.
    TADOConnection db;
    // Built on db, so it is declared after it and destroyed before it.
    std::optional<NumberStore> store;
    for (;;) {
        std::function<void(NumberStore&)> work;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(lock, [&shared] { return shared->stop || shared->work; });
            // The test is on work, not on stop, so a piece handed over before the stop still runs.
            if (!shared->work) return;
            work = std::move(shared->work);
            // A moved-from function is not certain to be empty, and a leftover would satisfy the
            // wait above a second time.
            shared->work = nullptr;
        }
        std::exception_ptr failure;
        try {
            // Opening happens inside the try: a failure reaches the caller through Wait, store
            // stays empty, and the next work tries to open again.
            if (!store) {
                const StorePlace& place = shared->place;
                db.SetConnectionString(place.connectionString);
                db.SetBusyTimeout(place.busyTimeoutMs);
                db.Open();
                if (place.opened) place.opened(db);
                store.emplace(db, place.station, place.now);
            }
            work(*store);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->failure = failure;
            shared->finished = true;
        }
        shared->changed.notify_all();
    }
}

}  // namespace qlk::waybill
