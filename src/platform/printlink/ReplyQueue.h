#pragma once
// Hands texts from any thread to a handler on the thread that made the queue, one at a time and
// in the order they were posted. A text posted on that thread waits for the event loop too, and a
// handler that runs an event loop of its own (a message box) gets the next text only after it
// has returned.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace qlk::printlink {

class ReplyQueue : public QObject {
public:
    explicit ReplyQueue(std::function<void(const std::string&)> handler);
    ~ReplyQueue() override;

    void Post(std::string text);
    // Texts posted and not handled yet.
    size_t Pending() const;

private:
    void Drain();

    std::function<void(const std::string&)> handler_;
    mutable std::mutex mutex_;
    std::deque<std::string> texts_;
    bool draining_ = false;
};

}  // namespace qlk::printlink
