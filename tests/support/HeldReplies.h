#pragma once
// Sends a fake server's held replies from the event loop once the test has seen what it waits
// for while they are out, so the test waits no longer than the program needs.
#include <QTimer>

#include <functional>

#include "FakeHttpServer.h"

namespace qlktest {

class ReleaseWhen {
public:
    ReleaseWhen(FakeHttpServer& server, std::function<bool()> seen) : server_(server), seen_(std::move(seen)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (server_.Held() > 0 && seen_()) server_.Release();
        });
        timer_.start(5);
    }
    ReleaseWhen(const ReleaseWhen&) = delete;
    ReleaseWhen& operator=(const ReleaseWhen&) = delete;

private:
    FakeHttpServer& server_;
    std::function<bool()> seen_;
    QTimer timer_;
};

}  // namespace qlktest
