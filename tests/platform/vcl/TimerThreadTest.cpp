// Timers and worker threads against the UI thread's loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/os/Threads.h"
#include "support/LogCapture.h"
#include "support/ProgramFolder.h"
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

// Execute reads what the derived constructor wrote last: a thread started from the base
// constructor would see the member unset (and race on it).
class Constructed : public TThread {
public:
    Constructed() : TThread(false) {
        Sleep(20);
        label_ = "ready";
    }
    std::string seen;

protected:
    void Execute() override { seen = label_; }

private:
    std::string label_;
};

// A download-style worker whose last step starts another thread, as the merge follows a download.
class Starter : public TThread {
public:
    Starter() : TThread(true) {}
    Constructed* started = nullptr;

protected:
    void Execute() override { started = new Constructed; }
};

TEST(Threads, AThreadCreatedRunningStartsOnlyOnceFullyConstructed) {
    auto* direct = new Constructed;
    ASSERT_TRUE(PumpUntil([&] { return direct->Finished(); }));
    EXPECT_EQ(direct->seen, "ready");
    delete direct;

    Starter starter;
    starter.Start();
    starter.WaitFor();
    ASSERT_NE(starter.started, nullptr);
    starter.started->WaitFor();
    EXPECT_EQ(starter.started->seen, "ready");
    delete starter.started;

    Constructed waited;  // WaitFor starts a thread still waiting for its creator
    waited.WaitFor();
    EXPECT_EQ(waited.seen, "ready");
}

// Execute keeps using a member that only the derived destructor frees.
class Busy : public TThread {
public:
    Busy() : TThread(true) {}
    std::atomic<bool> running{false};

protected:
    void Execute() override {
        while (!Terminated()) {
            rows_.push_back(std::to_string(rows_.size()));
            if (rows_.size() > 100) rows_.clear();
            running = true;
        }
        rows_.push_back("last");
    }

private:
    std::vector<std::string> rows_;
};

TEST(Threads, DeletingARunningThreadStopsItBeforeAnyPartIsDestroyed) {
    for (int round = 0; round < 20; ++round) {
        auto* busy = new Busy;
        busy->Start();
        while (!busy->running) std::this_thread::yield();
        delete busy;
    }
}

class Failing : public TThread {
public:
    Failing() : TThread(true) {}

protected:
    void Execute() override { throw EConvertError("订单行数据无效"); }
};

TEST(Threads, AnExceptionEndingExecuteIsKeptLoggedAndOnTerminateStillRuns) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    qlktest::LogCapture log(folder.Path());
    Failing failing;
    std::string reported;
    failing.OnTerminate = [&](TObject* sender) {
        EXPECT_TRUE(TThread::InMainThread());
        try {
            std::rethrow_exception(static_cast<TThread*>(sender)->FatalException());
        } catch (const EConvertError& e) {
            reported = e.what();
        }
    };
    failing.Start();
    failing.WaitFor();  // blocks, running OnTerminate meanwhile
    EXPECT_EQ(reported, "订单行数据无效");
    EXPECT_TRUE(log.Contains("[Failing] the thread ended with an error: 订单行数据无效")) << log.Text();
}

// A thread is finished only once its end is handled: whoever sees it finished and starts what its
// OnTerminate lets start (a job's turn given back there) is not turned away.
TEST(Threads, AThreadIsFinishedOnlyOnceItsOnTerminateHasRun) {
    Failing failing;
    bool handled = false;
    failing.OnTerminate = [&](TObject*) { handled = true; };
    failing.Start();
    QElapsedTimer clock;
    clock.start();
    while (!failing.Finished() && clock.elapsed() < 300) Sleep(1);  // nothing pumps: its end waits
    EXPECT_FALSE(failing.Finished() && !handled) << "finished before its end was handled";
    ASSERT_TRUE(PumpUntil([&] { return failing.Finished(); }));
    EXPECT_TRUE(handled);
    failing.WaitFor();
}

// Calls Synchronize until one fails.
class Reporter : public TThread {
public:
    Reporter() : TThread(true) {}
    std::atomic<int> delivered{0};
    std::string failure;

protected:
    void Execute() override {
        try {
            while (!Terminated()) Synchronize([this] { ++delivered; });
        } catch (const EThread& e) {
            failure = e.what();
        }
    }
};

TEST(Threads, SynchronizeAfterTheUiLoopEndedFailsInsteadOfWaiting) {
    TApplication app;
    Reporter reporter;
    reporter.Start();
    ASSERT_TRUE(PumpUntil([&] { return reporter.delivered > 2; }));
    // The loop runs a little, then ends with the worker's next call left waiting.
    QMetaObject::invokeMethod(
        qApp, [&] { app.Terminate(); }, Qt::QueuedConnection);
    app.Run();
    QElapsedTimer clock;
    clock.start();
    while (!reporter.Finished() && clock.elapsed() < 5000) Sleep(1);  // nothing pumps now
    const bool ended = reporter.Finished();
    TThread::UiLoopStarted();  // the loop of the next tests
    reporter.Terminate();
    EXPECT_TRUE(ended) << "the worker still waits for a loop that has ended";
    EXPECT_TRUE(PumpUntil([&] { return reporter.Finished(); }));
    EXPECT_EQ(reporter.failure, "the user interface has closed");
}

// A UI thread that never comes back to its loop: the worker's call is given up after the limit,
// logged, and never runs later.
TEST(Threads, ACallTheUiThreadNeverTakesUpIsGivenUpAfterTheLimit) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    qlktest::LogCapture log(folder.Path());
    const auto before = TThread::SynchronizeLimit();
    TThread::SetSynchronizeLimit(std::chrono::milliseconds(200));
    Reporter reporter;
    reporter.Start();
    QElapsedTimer clock;
    clock.start();
    while (!reporter.Finished() && clock.elapsed() < 10000) Sleep(1);  // busy elsewhere: nothing pumps
    const bool gaveUp = reporter.Finished();
    TThread::SetSynchronizeLimit(before);
    reporter.Terminate();
    ASSERT_TRUE(gaveUp) << "the worker still waits";
    EXPECT_EQ(reporter.failure, "the user interface did not answer within 200 ms");
    PumpUntil([] { return false; }, 100);  // the loop runs again
    EXPECT_EQ(reporter.delivered, 0) << "the call given up never runs";
    EXPECT_TRUE(log.Contains("a worker gave up waiting for the user interface after 200 ms")) << log.Text();
}

// A UI thread that holds the workers' calls on purpose (a print batch) keeps its loop running:
// a call held longer than the limit is not given up, and runs once the hold ends.
TEST(Threads, ACallHeldOnPurposeOutlastsTheLimitAndRunsAfterTheHold) {
    const auto before = TThread::SynchronizeLimit();
    TThread::SetSynchronizeLimit(std::chrono::milliseconds(100));
    Reporter reporter;
    int deliveredInHold = 0;
    {
        const TThread::SynchronizeHold held;
        reporter.Start();
        PumpUntil([] { return false; }, 400);
        deliveredInHold = reporter.delivered;
    }
    const bool ran = PumpUntil([&] { return reporter.delivered > 0; });
    reporter.Terminate();
    PumpUntil([&] { return reporter.Finished(); });
    TThread::SetSynchronizeLimit(before);
    EXPECT_EQ(deliveredInHold, 0) << "held";
    EXPECT_TRUE(ran);
    EXPECT_EQ(reporter.failure, "") << "given up while held";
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
