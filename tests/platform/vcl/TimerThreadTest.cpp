// Timers and worker threads against the UI thread's loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "platform/os/System.h"
#include "platform/os/Threads.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace {

// Pumps the loop until `done` or a generous limit, so a fault shows as a failure, not a hang.
template <typename Pred>
bool PumpUntil(Pred done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) Application->ProcessMessages();
    return done();
}

class Worker : public TThread {
public:
    Worker() : TThread(true) {}
    std::thread::id uiThreadSeen;
    std::atomic<int> steps{0};

protected:
    void Execute() override {
        for (int i = 0; i < 3 && !Terminated(); ++i) {
            Synchronize([this] {
                uiThreadSeen = std::this_thread::get_id();
                ++steps;
            });
        }
        Synchronize([] { throw Exception("界面出错"); });
    }
};

TEST(Threads, SynchronizeRunsOnTheUiThreadAndWaits) {
    Worker worker;
    worker.Start();
    ASSERT_TRUE(PumpUntil([&] { return worker.Finished(); }));
    worker.WaitFor();
    EXPECT_EQ(worker.steps, 3);
    EXPECT_EQ(worker.uiThreadSeen, std::this_thread::get_id());
}

class Counter : public TThread {
public:
    explicit Counter(std::atomic<bool>& exceptionSeen) : TThread(true), seen_(exceptionSeen) {}

protected:
    void Execute() override {
        try {
            Synchronize([] { throw EConvertError("bad"); });
        } catch (const EConvertError&) {
            seen_ = true;
        }
        while (!Terminated()) Sleep(1);
    }

private:
    std::atomic<bool>& seen_;
};

TEST(Threads, ExceptionInSynchronizedCodeComesBackToTheWorkerAndDestructionStopsIt) {
    std::atomic<bool> seen{false};
    {
        Counter counter(seen);
        counter.Resume();
        ASSERT_TRUE(PumpUntil([&] { return seen.load(); }));
    }  // the destructor terminates and waits, running pending calls meanwhile
    EXPECT_TRUE(seen);
}

TEST(Timers, OneMillisecondTimerTicksOftenButNeverInsideItself) {
    TTimer timer(nullptr);
    timer.SetInterval(1);
    int ticks = 0, depth = 0, deepest = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 3) Application->ProcessMessages();
        --depth;
    };
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 20; }));
    EXPECT_EQ(deepest, 1);
    timer.SetEnabled(false);
    const int stopped = ticks;
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(ticks, stopped);
}

}  // namespace
