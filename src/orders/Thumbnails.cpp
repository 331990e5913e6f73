#include "orders/Thumbnails.h"

#include <exception>

#include "platform/net/IdHTTP.h"
#include "platform/os/Log.h"
#include "platform/os/Threads.h"
#include "platform/vcl/Graphics.h"

namespace qlk::orders {

namespace {

constexpr const char* kThumbnailSuffix = "_sum.jpg";
// Decoded thumbnails kept in memory; past this the oldest are read from their files again.
constexpr size_t kKeptInMemory = 1500;

}  // namespace

std::string ThumbnailFileName(const std::string& url) {
    const size_t slash = url.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return name + kThumbnailSuffix;
}

std::string ThumbnailAddress(const std::string& url) {
    std::string address = url;
    if (size_t at = address.find("https"); at != std::string::npos) address.replace(at, 5, "http");
    return address + kThumbnailSuffix;
}

namespace {

// Longest wait of the cache's end for its worker; a fetch is stopped first, so this is rarely
// reached.
std::atomic<std::chrono::milliseconds::rep> stopWaitMs{3000};

}  // namespace

struct ThumbnailCache::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    bool stop = false;
    bool workerDone = false;
    // Set as the cache ends: the request under way stops, and nothing reaches the cache again.
    std::atomic<bool> stopping{false};
};

void ThumbnailCache::SetStopWait(std::chrono::milliseconds wait) { stopWaitMs = wait.count(); }

ThumbnailCache::ThumbnailCache(std::filesystem::path folder, int side) : shared_(std::make_shared<Shared>()) {
    worker_ = std::thread(Work, shared_, this, std::move(folder), side);
}

ThumbnailCache::~ThumbnailCache() {
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    shared_->stopping = true;
    shared_->queue.clear();
    shared_->wake.notify_all();
    if (shared_->wake.wait_for(lock, std::chrono::milliseconds(stopWaitMs.load()),
                               [this] { return shared_->workerDone; })) {
        lock.unlock();
        worker_.join();
        return;
    }
    lock.unlock();
    qlk::os::Log("the thumbnail worker did not stop within " + std::to_string(stopWaitMs.load()) +
                 " ms; it is left to end on its own");
    worker_.detach();
}

const QImage* ThumbnailCache::Find(const std::string& url) {
    if (auto found = ready_.find(url); found != ready_.end()) return &found->second;
    if (failed_.count(url) || pending_.count(url)) return nullptr;
    pending_.insert(url);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(url);
    }
    shared_->wake.notify_one();
    return nullptr;
}

bool ThumbnailCache::Busy() const { return !pending_.empty(); }

void ThumbnailCache::Work(std::shared_ptr<Shared> shared, ThumbnailCache* cache, std::filesystem::path folder,
                          int side) {
    qlk::os::SetThreadName("thumbnails");
    while (true) {
        std::string url;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
            if (shared->stop) break;
            url = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        QImage image = Load(folder, side, url, shared->stopping);
        TThread::Queue([cache, shared, url, image = std::move(image)] {
            // The cache ends on this thread: once it has begun to, it is not touched.
            if (shared->stopping) return;
            cache->pending_.erase(url);
            if (image.isNull()) {
                cache->failed_.insert(url);
                return;
            }
            if (cache->ready_.size() >= kKeptInMemory) cache->ready_.clear();
            cache->ready_.emplace(url, image);
            if (cache->OnLoaded) cache->OnLoaded();
        });
    }
    std::lock_guard lock(shared->mutex);
    shared->workerDone = true;
    shared->wake.notify_all();
}

QImage ThumbnailCache::Load(const std::filesystem::path& folder, int side, const std::string& url,
                            const std::atomic<bool>& stopping) {
    const std::string name = ThumbnailFileName(url);
    if (name.empty()) return {};
    const std::filesystem::path file = folder / name;
    try {
        if (!std::filesystem::exists(file)) {
            std::filesystem::create_directories(folder);
            TIdHTTP http;
            http.SetConnectTimeout(5000);
            http.SetReadTimeout(10000);
            http.SetTotalTimeout(20000);
            http.SetAbortFlag(&stopping);
            http.Get(ThumbnailAddress(url), file);
        }
        QImage image;
        try {
            image = LoadPictureFile(file.string());
        } catch (const std::exception&) {
            // An unreadable file would stand in for the picture for good: the next start fetches it anew.
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            throw;
        }
        if (image.width() > side || image.height() > side)
            image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    } catch (const std::exception& e) {
        // The cell stays as the grid drew it; the next start tries again.
        qlk::os::LogSwallowed("product thumbnail " + name, e);
        return {};
    }
}

}  // namespace qlk::orders
