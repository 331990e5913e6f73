#include "platform/printlink/ReplyQueue.h"

#include <exception>

#include "platform/os/Log.h"

namespace qlk::printlink {

ReplyQueue::ReplyQueue(std::function<void(const std::string&)> handler, ReplyQueueLimits limits)
    : handler_(std::move(handler)), limits_(limits) {}

ReplyQueue::~ReplyQueue() = default;

size_t ReplyQueue::Cost(const std::string& text) { return text.size() + sizeof(std::string) + 32; }

bool ReplyQueue::Post(std::string text) {
    if (text.size() > limits_.maxTextBytes) {
        qlk::os::Log("reply queue: a text of " + std::to_string(text.size()) + " bytes is too long and was dropped");
        return false;
    }
    bool queued = false, firstDropped = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t cost = Cost(text);
        queued = pendingBytes_ + cost <= limits_.maxPendingBytes;
        if (queued) {
            pendingBytes_ += cost;
            texts_.push_back(std::move(text));
        }
        firstDropped = !queued && !dropping_;
        dropping_ = !queued;
    }
    if (!queued) {
        // The handler is far behind the peer; what it has not taken yet stays. One line a flood.
        if (firstDropped) qlk::os::Log("reply queue: full, texts are dropped until it has room again");
        return false;
    }
    QMetaObject::invokeMethod(
        this, [this] { Drain(); }, Qt::QueuedConnection);
    return true;
}

size_t ReplyQueue::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_.size();
}

void ReplyQueue::Drain() {
    if (draining_) return;
    draining_ = true;
    while (true) {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (texts_.empty()) break;
            text = std::move(texts_.front());
            texts_.pop_front();
            pendingBytes_ -= Cost(text);
        }
        try {
            handler_(text);
        } catch (const std::exception& e) {
            // A reply that cannot be handled must not stop the ones after it.
            qlk::os::LogSwallowed("handling a print component's reply", e);
        }
    }
    draining_ = false;
}

}  // namespace qlk::printlink
