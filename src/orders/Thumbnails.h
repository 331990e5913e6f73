#pragma once
// Product thumbnails of the order grid. A thumbnail is fetched once per picture name into the
// "pic" folder, under a name of its own beside the full pictures the detail window keeps there,
// and read from that file afterwards. Fetching and decoding run on a worker thread, so drawing
// the grid never waits for the network or the disk; decoded pictures stay in memory for the run.
#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

namespace qlk::orders {

// The name the thumbnail of picture address `url` is kept under in the "pic" folder, or "" when
// the address names no usable file (empty, or a last element such as "..").
std::string ThumbnailFileName(const std::string& url);
// The address the thumbnail is fetched from: plain http, the thumbnail suffix appended.
std::string ThumbnailAddress(const std::string& url);

class ThumbnailCache {
public:
    // `folder`: the "pic" folder; `side`: the longest side pictures are kept at, in pixels.
    ThumbnailCache(std::filesystem::path folder, int side);
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The thumbnail of `url` when it is ready; otherwise null, and its loading is started.
    // `loaded` runs on the UI thread once a started picture is ready (the grid repaints).
    const QImage* Find(const std::string& url);
    std::function<void()> OnLoaded;

    // True while pictures are still being fetched or read.
    bool Busy() const;

    // How long the cache's end waits for a picture being fetched (its request is stopped first);
    // past it the worker is left to end on its own and the log says so.
    static void SetStopWait(std::chrono::milliseconds wait);

private:
    struct Shared;
    // The worker holds only what it shares with the cache, never the cache itself, so it may
    // outlive it.
    static void Work(std::shared_ptr<Shared> shared, ThumbnailCache* cache, std::filesystem::path folder, int side);
    static QImage Load(const std::filesystem::path& folder, int side, const std::string& url,
                       const std::atomic<bool>& stopping);

    std::shared_ptr<Shared> shared_;
    std::unordered_map<std::string, QImage> ready_;  // UI thread only
    std::set<std::string> failed_;                   // UI thread only: not tried again this run
    std::set<std::string> pending_;                  // UI thread only
    std::thread worker_;
};

}  // namespace qlk::orders
