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

struct ThumbnailCache::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    bool stop = false;
};

ThumbnailCache::ThumbnailCache(std::filesystem::path folder, int side)
    : folder_(std::move(folder)), side_(side), shared_(std::make_shared<Shared>()) {
    worker_ = std::thread([this] { Work(); });
}

ThumbnailCache::~ThumbnailCache() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
    worker_.join();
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

void ThumbnailCache::Work() {
    qlk::os::SetThreadName("thumbnails");
    while (true) {
        std::string url;
        {
            std::unique_lock lock(shared_->mutex);
            shared_->wake.wait(lock, [this] { return shared_->stop || !shared_->queue.empty(); });
            if (shared_->stop) return;
            url = std::move(shared_->queue.front());
            shared_->queue.pop_front();
        }
        QImage image = Load(url);
        std::weak_ptr<Shared> alive = shared_;
        TThread::Queue([this, alive, url, image = std::move(image)] {
            // The cache may be gone by the time the UI thread gets here.
            if (alive.expired()) return;
            pending_.erase(url);
            if (image.isNull()) {
                failed_.insert(url);
                return;
            }
            if (ready_.size() >= kKeptInMemory) ready_.clear();
            ready_.emplace(url, image);
            if (OnLoaded) OnLoaded();
        });
    }
}

QImage ThumbnailCache::Load(const std::string& url) {
    const std::string name = ThumbnailFileName(url);
    if (name.empty()) return {};
    const std::filesystem::path file = folder_ / name;
    try {
        if (!std::filesystem::exists(file)) {
            std::filesystem::create_directories(folder_);
            TIdHTTP http;
            http.SetConnectTimeout(5000);
            http.SetReadTimeout(10000);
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
        if (image.width() > side_ || image.height() > side_)
            image = image.scaled(side_, side_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    } catch (const std::exception& e) {
        // The cell stays as the grid drew it; the next start tries again.
        qlk::os::LogSwallowed("product thumbnail " + name, e);
        return {};
    }
}

}  // namespace qlk::orders
