#pragma once
// An HTTP server on 127.0.0.1 with an ephemeral port, running on its own threads, so a test can
// block the UI thread in a request. Tests script replies per path and read back every request.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace qlktest {

struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/html";
    std::chrono::milliseconds delay{0};
    // Waits for Release() instead of the delay, which (or else half a minute) bounds the wait, so
    // a test holds a request out just until it has seen what it needs.
    bool held = false;
    // Sends the headers, then closes the connection before the body.
    bool drop = false;
};

struct RecordedRequest {
    std::string method;
    std::string path;                                 // without the query
    std::string query;                                // raw text after "?", if any
    std::string version;                              // "HTTP/1.0" or "HTTP/1.1"
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;                                 // the exact bytes received
    std::string Header(const std::string& name) const;
};

class FakeHttpServer {
public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Origin() const;
    std::string Url(const std::string& path) const { return Origin() + path; }

    // Replies to `path` are served in the order scripted; the last one repeats. An unscripted
    // path answers 404.
    void Script(const std::string& path, FakeReply reply);
    void Script(const std::string& path, const std::string& body) { Script(path, FakeReply{.body = body}); }
    // Drops what is still scripted for `path` and scripts this reply alone.
    void Rescript(const std::string& path, FakeReply reply);
    void Rescript(const std::string& path, const std::string& body) { Rescript(path, FakeReply{.body = body}); }

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
    // The most requests that were being answered at the same moment.
    int PeakConcurrency() const;
    // Requests being answered now (a delayed reply counts until it goes out).
    int InFlight() const;
    // Held replies waiting now; Release() sends them. A reply held after the call waits again.
    int Held() const;
    void Release();

private:
    FakeReply NextReply(const std::string& path);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    int inFlight_ = 0;
    int peakInFlight_ = 0;
    int held_ = 0;
    unsigned releases_ = 0;
    std::map<std::string, std::vector<FakeReply>> scripts_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace qlktest
