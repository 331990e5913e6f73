#pragma once
// Blocking HTTP client in the shape the forms expect, over libcurl. One instance serialises its
// own requests; give each worker thread its own instance when requests must run side by side.
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/text/SysUtils.h"

class EIdException : public Exception {
public:
    using Exception::Exception;
};

// A request that never left this machine (no connection could be made): the peer cannot have
// acted on it, so it may be sent again without doing anything twice.
class EIdNotSentException : public EIdException {
public:
    using EIdException::EIdException;
};

// An HTTP error status (4xx, 5xx); the reply body is kept for callers that read it.
class EIdHTTPProtocolException : public EIdException {
public:
    EIdHTTPProtocolException(int code, const std::string& statusLine, std::string body)
        : EIdException(statusLine), code_(code), body_(std::move(body)) {}
    int ErrorCode() const { return code_; }
    const std::string& ErrorMessage() const { return body_; }

private:
    int code_;
    std::string body_;
};

enum TIdHTTPProtocolVersion { pv1_0, pv1_1 };

class TIdHTTPRequest {
public:
    const std::string& ContentType() const { return contentType_; }
    void SetContentType(const std::string& v) { contentType_ = v; }
    const std::string& Accept() const { return accept_; }
    void SetAccept(const std::string& v) { accept_ = v; }
    const std::string& UserAgent() const { return userAgent_; }
    void SetUserAgent(const std::string& v) { userAgent_ = v; }
    // Further headers sent with every request; an empty value removes the header.
    void SetCustomHeader(const std::string& name, const std::string& value);
    const std::map<std::string, std::string>& CustomHeaders() const { return custom_; }

private:
    std::string contentType_;
    std::string accept_ = "text/html, */*";
    std::string userAgent_ = "Mozilla/3.0 (compatible; Indy Library)";
    std::map<std::string, std::string> custom_;
};

class TIdHTTPResponse {
public:
    int ResponseCode() const { return code_; }
    const std::string& ContentType() const { return contentType_; }

private:
    friend class TIdHTTP;
    int code_ = 0;
    std::string contentType_;
};

// What a request takes from its client besides address and body, as plain values: taken on the
// thread that owns a client and given to another thread's own client.
struct TIdHTTPSettings {
    TIdHTTPRequest request;
    TIdHTTPProtocolVersion version = pv1_1;
    int connectTimeoutMs = 15000;
    int readTimeoutMs = 30000;
    // Limits of one whole request; deploy.ini's [http] totalseconds and maxreplymb replace them,
    // up to a day and 4 GB.
    int totalTimeoutMs = 600'000;
    // A request on the window's thread stops the window painting while it waits: it gets this
    // shorter limit ([http] uiseconds).
    int uiTotalTimeoutMs = 30'000;
    std::int64_t maxReplyBytes = std::int64_t{256} << 20;
    static constexpr std::int64_t kMostTotalSeconds = 24 * 3600;
    static constexpr std::int64_t kMostReplyMegabytes = 4096;
};

class TIdHTTP {
public:
    TIdHTTP();
    ~TIdHTTP();
    TIdHTTP(const TIdHTTP&) = delete;
    TIdHTTP& operator=(const TIdHTTP&) = delete;

    TIdHTTPRequest* Request() { return &settings_.request; }
    const TIdHTTPResponse* Response() const { return &response_; }
    int ResponseCode() const { return response_.code_; }

    TIdHTTPProtocolVersion ProtocolVersion() const { return settings_.version; }
    void SetProtocolVersion(TIdHTTPProtocolVersion v) { settings_.version = v; }
    int ConnectTimeout() const { return settings_.connectTimeoutMs; }
    void SetConnectTimeout(int ms) { settings_.connectTimeoutMs = ms; }
    // Longest wait for the next bytes of the reply, not for the whole reply.
    int ReadTimeout() const { return settings_.readTimeoutMs; }
    void SetReadTimeout(int ms) { settings_.readTimeoutMs = ms; }

    // Longest time one request may take, reply included; on the window's thread the shorter of
    // this and UiTotalTimeout.
    int TotalTimeout() const { return settings_.totalTimeoutMs; }
    void SetTotalTimeout(int ms) { settings_.totalTimeoutMs = ms; }
    int UiTotalTimeout() const { return settings_.uiTotalTimeoutMs; }
    void SetUiTotalTimeout(int ms) { settings_.uiTotalTimeoutMs = ms; }
    // A longer reply fails the request.
    std::int64_t MaxReplySize() const { return settings_.maxReplyBytes; }
    void SetMaxReplySize(std::int64_t bytes) { settings_.maxReplyBytes = bytes; }

    const TIdHTTPSettings& Settings() const { return settings_; }
    void SetSettings(const TIdHTTPSettings& settings) { settings_ = settings; }

    // Sends `body` byte for byte and returns the reply body's bytes. Only http and https
    // addresses are fetched: addresses may come from peers.
    std::string Post(const std::string& url, const std::string& body);
    std::string Get(const std::string& url);
    // Saves the reply body as `file`; a failed transfer leaves any earlier file untouched.
    void Get(const std::string& url, const std::filesystem::path& file);
    // Closes the kept-alive connection; the next request opens a new one.
    void Disconnect();

    // A request under way stops soon after `*flag` becomes true (within some tens of
    // milliseconds), with an EIdException. Null: none.
    void SetAbortFlag(const std::atomic<bool>* flag) { abort_ = flag; }

    // Called on the requesting thread as reply bytes arrive: the count so far and the announced
    // length (0 when unknown). An exception it raises ends the request and comes back from it.
    std::function<void(std::int64_t received, std::int64_t expected)> OnWork;

private:
    std::string Perform(const std::string& url, const std::string* postBody);

    std::mutex busy_;
    const std::atomic<bool>* abort_ = nullptr;
    void* curl_ = nullptr;
    void* multi_ = nullptr;  // drives curl_ and keeps its open connection between requests
    TIdHTTPSettings settings_;
    TIdHTTPResponse response_;
};

// Initialises libcurl for the process. Called by main before any thread starts; the client
// calls it too, so tests need not.
void IdGlobalInit();
