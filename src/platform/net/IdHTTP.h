#pragma once
// Blocking HTTP client in the shape the forms expect, over libcurl. One instance serialises its
// own requests; give each worker thread its own instance when requests must run side by side.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/text/SysUtils.h"

class EIdException : public Exception {
public:
    using Exception::Exception;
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

class TIdHTTP {
public:
    TIdHTTP();
    ~TIdHTTP();
    TIdHTTP(const TIdHTTP&) = delete;
    TIdHTTP& operator=(const TIdHTTP&) = delete;

    TIdHTTPRequest* Request() { return &request_; }
    const TIdHTTPResponse* Response() const { return &response_; }
    int ResponseCode() const { return response_.code_; }

    TIdHTTPProtocolVersion ProtocolVersion() const { return version_; }
    void SetProtocolVersion(TIdHTTPProtocolVersion v) { version_ = v; }
    int ConnectTimeout() const { return connectTimeoutMs_; }
    void SetConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
    // Longest wait for the next bytes of the reply, not for the whole reply.
    int ReadTimeout() const { return readTimeoutMs_; }
    void SetReadTimeout(int ms) { readTimeoutMs_ = ms; }

    // Sends `body` byte for byte and returns the reply body's bytes.
    std::string Post(const std::string& url, const std::string& body);
    std::string Get(const std::string& url);
    // Saves the reply body as `file`; a failed transfer leaves any earlier file untouched.
    void Get(const std::string& url, const std::filesystem::path& file);
    // Closes the kept-alive connection; the next request opens a new one.
    void Disconnect();

private:
    std::string Perform(const std::string& url, const std::string* postBody);

    std::mutex busy_;
    void* curl_ = nullptr;
    TIdHTTPRequest request_;
    TIdHTTPResponse response_;
    TIdHTTPProtocolVersion version_ = pv1_1;
    int connectTimeoutMs_ = 15000;
    int readTimeoutMs_ = 30000;
};

// Initialises libcurl for the process. Called by main before any thread starts; the client
// calls it too, so tests need not.
void IdGlobalInit();
