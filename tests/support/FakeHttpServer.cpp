#include "FakeHttpServer.h"

#include <httplib.h>

#include "OnDemandThreads.h"

#include <algorithm>
#include <cctype>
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
            if (reply.delay.count() > 0) stopping_.wait_for(lock, reply.delay, [this] { return stopped_; });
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
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    // Stopping waits for idle kept-alive connections (the embedded browser keeps some) to time out.
    server_->set_keep_alive_timeout(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake HTTP server cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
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

std::vector<RecordedRequest> FakeHttpServer::RequestsTo(const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (auto& request : Requests())
        if (request.path == path) matching.push_back(request);
    return matching;
}

}  // namespace qlktest
