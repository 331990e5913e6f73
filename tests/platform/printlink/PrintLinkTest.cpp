// The print-component link against the fake component: what goes out arrives byte for byte,
// replies come back on the link's thread, a component that stops fails the send in bounded time,
// and replies reach the UI thread one at a time in the order they came.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/printlink/PrinterLibrary.h"
#include "platform/printlink/ReplyQueue.h"
#include "support/EventLoop.h"
#include "support/FakePrintComponent.h"

namespace {

using namespace std::chrono_literals;
using qlk::printlink::PrinterLibrary;

// Shared between the link's thread, which appends, and the test's thread, which reads, so every
// access holds the mutex. Where a callback fills both vectors it does so under one lock, so index
// i in each is the same reply. Size() takes the lock itself: calling it with the mutex held would
// deadlock, so the tests lock only after their last wait.
struct Collected {
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<bool> onUiThread;
    size_t Size() {
        std::lock_guard<std::mutex> lock(mutex);
        return texts.size();
    }
};

TEST(PrintLink, CommandsArriveExactlyAndRepliesComeBackOnTheLinksThread) {
    qlktest::FakePrintComponent component;
    PrinterLibrary library({.connect = 2000ms, .send = 2000ms});
    Collected replies;
    QThread* ui = QThread::currentThread();
    library.setRecvDataCallback([&replies, ui](const char* text) {
        std::lock_guard<std::mutex> lock(replies.mutex);
        replies.texts.emplace_back(text);
        replies.onUiThread.push_back(QThread::currentThread() == ui);
    });
    library.initPrinterManager(component.Address());

    // A printer name in Chinese and a raw line break inside a string go out as they are.
    const std::string command = "{\"cmd\":\"getPrinterConfig\",\"requestID\":\"1\",\"printer\":\"办公室\r\n打印机\"}";
    EXPECT_GE(library.sendMessage(command), 0);
    // The wait keeps running this thread's events although the callback comes on another thread;
    // Size() locks on each check.
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return replies.Size() == 1; }, 5000));
    // Comparing with a one-element list also proves that nothing else was sent.
    EXPECT_EQ(component.Received(), std::vector<std::string>{command});
    std::lock_guard<std::mutex> lock(replies.mutex);
    // The command carried a real CR and LF; the reply must hold them as the escapes \r and \n, the
    // rest of the name unchanged.
    EXPECT_NE(replies.texts[0].find("\"name\":\"办公室\\r\\n打印机\""), std::string::npos) << replies.texts[0];
    EXPECT_FALSE(replies.onUiThread[0]);
}

TEST(PrintLink, ASendWithoutAComponentFailsInBoundedTime) {
    PrinterLibrary unlinked({.connect = 500ms, .send = 1000ms});
    EXPECT_LT(unlinked.sendMessage("{}"), 0) << "no connection was ever opened";

    auto component = std::make_unique<qlktest::FakePrintComponent>();
    PrinterLibrary library({.connect = 2000ms, .send = 1000ms});
    library.initPrinterManager(component->Address());
    // This send must succeed first, or the failure below could come from a link that never opened.
    ASSERT_GE(library.sendMessage("{\"cmd\":\"getPrinters\",\"requestID\":\"1\"}"), 0);
    component.reset();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(library.sendMessage("{\"cmd\":\"getPrinters\",\"requestID\":\"2\"}"), 0);
    // Connecting (2000 ms) and sending (1000 ms) add up to 3 s, so 5 s leaves slack for a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the send waited past its time-out";

    // Closed, the library links again.
    qlktest::FakePrintComponent again;
    library.closePrinterManager();
    library.initPrinterManager(again.Address());
    EXPECT_GE(library.sendMessage("{\"cmd\":\"getPrinters\",\"requestID\":\"3\"}"), 0);
}

// Whatever listens on the component's port may write without end: a message above the cap is
// never gathered nor handed on.
TEST(PrintLink, AMessageAboveTheCapNeverReachesTheCallback) {
    qlktest::FakePrintComponent component;
    PrinterLibrary library({.connect = 2000ms, .send = 2000ms, .maxMessageBytes = 1000});
    Collected replies;
    library.setRecvDataCallback([&replies](const char* text) {
        std::lock_guard<std::mutex> lock(replies.mutex);
        replies.texts.emplace_back(text);
    });
    library.initPrinterManager(component.Address());
    ASSERT_GE(library.sendMessage("{\"cmd\":\"getPrinters\",\"requestID\":\"1\"}"), 0);
    // This first reply shows that the callback works, so an empty result cannot pass for a working
    // cap.
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return replies.Size() == 1; }, 5000));
    // One byte above the cap of 1000, then exactly at it.
    component.SendToClients(std::string(1001, 'x'));
    component.SendToClients(std::string(1000, 'y'));
    // The result is left unchecked: the 1000-byte message may arrive or not. The test only demands
    // that no text above the cap was handed on.
    qlktest::RunEventsUntil([&] { return replies.Size() > 1; }, 1000);
    std::lock_guard<std::mutex> lock(replies.mutex);
    for (const std::string& text : replies.texts) EXPECT_LE(text.size(), 1000u);
}

TEST(PrintLink, AComponentListensWhenItAnswersTheHandshake) {
    int closedPort = 0;
    {
        qlktest::FakePrintComponent component;
        EXPECT_TRUE(qlk::printlink::ComponentListening(component.Address(), 2000ms));
        // Noted while the component lives; when the scope ends it is destroyed, leaving a port
        // that should no longer answer.
        closedPort = component.Port();
    }
    EXPECT_FALSE(qlk::printlink::ComponentListening("ws://127.0.0.1:" + std::to_string(closedPort), 2000ms));
}

TEST(ReplyQueue, RepliesReachTheUiThreadOneAtATimeInArrivalOrder) {
    std::vector<std::string> handled;
    int depth = 0, deepest = 0;
    bool nestedLoopRan = false;
    // The handler needs the queue that is being constructed with it, so it goes through this
    // pointer, which must be set before the event loop first runs the handler.
    qlk::printlink::ReplyQueue* queue = nullptr;
    qlk::printlink::ReplyQueue replies([&](const std::string& text) {
        // A reply handled inside another would raise depth to 2 and stay recorded in deepest.
        deepest = std::max(deepest, ++depth);
        handled.push_back(text);
        if (text == "0") {
            // A handler that shows a message box runs an event loop while more replies come.
            queue->Post("ui");
            QEventLoop nested;
            for (int i = 0; i < 20; ++i) nested.processEvents(QEventLoop::AllEvents, 10);
            nestedLoopRan = true;
        }
        --depth;
    });
    queue = &replies;

    replies.Post("0");
    EXPECT_TRUE(handled.empty()) << "a reply posted on the UI thread waits for the event loop";
    std::thread burst([&replies] {
        for (int i = 1; i <= 200; ++i) replies.Post(std::to_string(i));
    });
    // Joined before any event runs, so 1 to 200 are all queued before "0" is handled. That is why
    // "ui", posted from inside that handler, must come last.
    burst.join();
    // 202 is "0", the 200 of the burst and "ui".
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return handled.size() == 202; }, 10000));
    EXPECT_TRUE(nestedLoopRan);
    EXPECT_EQ(deepest, 1) << "a reply was handled inside another";
    std::vector<std::string> arrival{"0"};
    for (int i = 1; i <= 200; ++i) arrival.push_back(std::to_string(i));
    arrival.push_back("ui");
    EXPECT_EQ(handled, arrival);
}

TEST(ReplyQueue, AFloodIsBoundedInBytesAndTheQueueTakesTextsAgainOnceDrained) {
    std::vector<std::string> handled;
    qlk::printlink::ReplyQueue replies([&](const std::string& text) { handled.push_back(text); },
                                       {.maxTextBytes = 100, .maxPendingBytes = 1000});
    EXPECT_FALSE(replies.Post(std::string(101, 'x'))) << "one text above its cap";
    EXPECT_TRUE(replies.Post(std::string(100, 'a')));
    // Starts at 1 for the 100-byte text already taken.
    int taken = 1;
    while (replies.Post("b")) ++taken;
    // By their bytes alone, 900 one-byte texts would still fit after the first 100 bytes; stopping
    // below 20 shows that each is charged for more than its length.
    EXPECT_LT(taken, 20) << "small texts count their keeping too";
    // No event has run yet, so every text taken is still pending.
    EXPECT_EQ(replies.Pending(), static_cast<size_t>(taken));
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return replies.Pending() == 0; }));
    EXPECT_EQ(handled.size(), static_cast<size_t>(taken));
    EXPECT_EQ(handled.front(), std::string(100, 'a'));
    EXPECT_TRUE(replies.Post("c")) << "room again once handled";
}

}  // namespace
