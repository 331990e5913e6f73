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

// What a peer that floods its link can make the queue hold. A text beyond either bound is
// dropped and logged; each text counts its bytes and a share for its own keeping.
struct ReplyQueueLimits {
    size_t maxTextBytes = 1 << 20;
    size_t maxPendingBytes = 8 << 20;
};

class ReplyQueue : public QObject {
public:
    explicit ReplyQueue(std::function<void(const std::string&)> handler, ReplyQueueLimits limits = {});
    ~ReplyQueue() override;

    // False when the text was dropped for the limits.
    bool Post(std::string text);
    // Texts posted and not handled yet.
    size_t Pending() const;

private:
    void Drain();

    static size_t Cost(const std::string& text);

    std::function<void(const std::string&)> handler_;
    ReplyQueueLimits limits_;
    mutable std::mutex mutex_;
    std::deque<std::string> texts_;
    size_t pendingBytes_ = 0;
    bool dropping_ = false;
    bool draining_ = false;
};

}  // namespace qlk::printlink
