#pragma once
// A run's writes to the order file go beside its requests: they run on a thread of their own, on a
// connection that thread opens and alone uses, while the caller goes on asking for numbers. The
// program's own connection is never touched from here, so it needs no lock of SQLite's.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <stdexcept>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/text/SysUtils.h"

class TADOConnection;

namespace qlk::waybill {

class NumberStore;

// Where a store of its own opens: the order file as the program's connection names it, the wait
// for another client's lock, the station whose claims it makes and the clock that dates them.
struct StorePlace {
    std::string connectionString;
    int busyTimeoutMs = 10000;
    std::string station;
    std::function<TDateTime()> now;
    // Heard on the store's thread once its connection is open.
    std::function<void(TADOConnection&)> opened;
    // How long Wait waits for one piece of work: well past a write's own patience with a busy file.
    std::chrono::milliseconds waitLimit = std::chrono::minutes(3);
};

// The work under way did not end within the wait's limit; it is still under way.
class StoreStalled : public std::runtime_error {
public:
    StoreStalled() : std::runtime_error("the order file's write did not end in time") {}
};

// One piece of work at a time on the store's thread; the caller collects it with Wait. A work
// owns what it works on, so that a stalled one can be let go.
class StoreThread {
public:
    explicit StoreThread(StorePlace place);
    // Waits for the work under way; its failure goes to the log. A write still stalled after the
    // wait's limit is handed to the log and left to end on its own thread: the caller goes on.
    ~StoreThread();
    StoreThread(const StoreThread&) = delete;
    StoreThread& operator=(const StoreThread&) = delete;

    // Starts `work` after the work under way has been collected (raising what Wait raises).
    void Start(std::function<void(NumberStore&)> work);
    // Work started and not yet collected.
    bool Busy() const { return busy_; }
    // The work under way is done and Wait would not block.
    bool Done();
    // Waits for the work under way, raising what it raised; StoreStalled when it has not ended
    // within the place's wait limit, and then it stays under way, to be waited for again.
    void Wait();

private:
    // What the store's thread works with; it keeps its share when a stalled write is let go.
    struct Shared {
        explicit Shared(StorePlace p) : place(std::move(p)) {}
        StorePlace place;
        std::mutex mutex;
        std::condition_variable changed;
        std::function<void(NumberStore&)> work;
        std::exception_ptr failure;
        bool finished = false;  // the work ran to its end
        bool stop = false;
    };
    static void Serve(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    bool busy_ = false;  // the caller's view: started, not collected
    std::thread thread_;
};

}  // namespace qlk::waybill
