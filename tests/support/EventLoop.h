#pragma once
// Runs the event loop until a condition holds, for code that completes through it (timers,
// the web engine). Bounded: a condition that never holds fails the test instead of hanging it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace qlktest {

inline bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace qlktest
