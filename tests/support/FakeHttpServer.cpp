#include "FakeHttpServer.h"

#include <httplib.h>

#include "OnDemandThreads.h"
#include "platform/text/SysUtils.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace qlktest {

std::string RecordedRequest::Header(const std::string& name) const {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    auto found = headers.find(key);
    return found == headers.end() ? std::string() : found->second;
}

FakeHttpServer::FakeHttpServer() : server_(std::make_unique<httplib::Server>()) {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest record{req.method, req.path, {}, req.version, {}, req.body};
        if (size_t q = req.target.find('?'); q != std::string::npos) record.query = req.target.substr(q + 1);
        for (const auto& [name, value] : req.headers) {
            std::string key = name;
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            record.headers.emplace(key, value);
        }
        FakeReply reply;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(record);
            reply = NextReply(req.path);
            peakInFlight_ = std::max(peakInFlight_, ++inFlight_);
            if (reply.held) {
                const unsigned round = releases_;
                const auto bound = reply.delay.count() > 0 ? reply.delay : std::chrono::milliseconds(30000);
                ++held_;
                wake_.wait_for(lock, bound, [&] { return stopped_ || releases_ != round; });
                --held_;
            } else if (reply.delay.count() > 0) {
                wake_.wait_for(lock, reply.delay, [this] { return stopped_; });
            }
            --inFlight_;
        }
        res.status = reply.status;
        if (reply.drop) {
            res.set_content_provider(reply.body.size() + 1, reply.contentType,
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(reply.body, reply.contentType);
    };
    server_->new_task_queue = qlkhttp::OnDemandThreads::Make;
    // Headers and body go out as separate writes: without this the body waits for the client's
    // delayed acknowledgement, some 40 ms a reply.
    server_->set_tcp_nodelay(true);
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    // Bounds the wait for a kept-alive connection the stop cannot shut.
    server_->set_keep_alive_timeout(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake HTTP server cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

namespace {

// The server's threads wait out the keep-alive time-out on connections a client keeps open (a
// browser keeps some): once the server stops, its ends of them are shut.
void ShutKeptConnections(int port) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        if (!TryStrToInt(entry.path().filename().string(), fd)) continue;
        sockaddr_in own{}, peer{};
        socklen_t ownLength = sizeof own, peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0 || own.sin_family != AF_INET ||
            ntohs(own.sin_port) != port || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace

FakeHttpServer::~FakeHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
    server_->stop();
    ShutKeptConnections(port_);
    thread_.join();
}

std::string FakeHttpServer::Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeHttpServer::Script(const std::string& path, FakeReply reply) {
    std::lock_guard lock(mutex_);
    scripts_[path].push_back(std::move(reply));
}

void FakeHttpServer::Rescript(const std::string& path, FakeReply reply) {
    std::lock_guard lock(mutex_);
    scripts_[path] = {std::move(reply)};
}

FakeReply FakeHttpServer::NextReply(const std::string& path) {
    auto found = scripts_.find(path);
    if (found == scripts_.end() || found->second.empty()) return FakeReply{.status = 404, .body = "not scripted"};
    FakeReply reply = found->second.front();
    if (found->second.size() > 1) found->second.erase(found->second.begin());
    return reply;
}

std::vector<RecordedRequest> FakeHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeHttpServer::PeakConcurrency() const {
    std::lock_guard lock(mutex_);
    return peakInFlight_;
}

int FakeHttpServer::InFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

int FakeHttpServer::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void FakeHttpServer::Release() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    wake_.notify_all();
}

std::vector<RecordedRequest> FakeHttpServer::RequestsTo(const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (auto& request : Requests())
        if (request.path == path) matching.push_back(request);
    return matching;
}

}  // namespace qlktest
