#include "platform/printlink/ReplyQueue.h"

#include <exception>

#include "platform/os/Log.h"

namespace qlk::printlink {

ReplyQueue::ReplyQueue(std::function<void(const std::string&)> handler) : handler_(std::move(handler)) {}

ReplyQueue::~ReplyQueue() = default;

void ReplyQueue::Post(std::string text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(std::move(text));
    }
    QMetaObject::invokeMethod(
        this, [this] { Drain(); }, Qt::QueuedConnection);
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
