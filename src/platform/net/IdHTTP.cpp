#include "IdHTTP.h"

#include <curl/curl.h>

#include <chrono>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    std::string body;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t seenDown = 0;
    curl_off_t seenUp = 0;
    std::chrono::milliseconds idleLimit{};
    bool idleExpired = false;
};

size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<Transfer*>(target)->body.append(data, size * count);
    return size * count;
}

// libcurl has no per-read time-out, so a transfer is aborted once no byte moved for the limit.
int WatchIdle(void* target, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* transfer = static_cast<Transfer*>(target);
    auto now = Clock::now();
    if (down != transfer->seenDown || up != transfer->seenUp) {
        transfer->seenDown = down;
        transfer->seenUp = up;
        transfer->lastActivity = now;
        return 0;
    }
    if (now - transfer->lastActivity > transfer->idleLimit) {
        transfer->idleExpired = true;
        return 1;
    }
    return 0;
}

struct HeaderList {
    curl_slist* list = nullptr;
    void Add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
    ~HeaderList() { curl_slist_free_all(list); }
};

std::string StatusLine(CURL* curl, long code) {
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    std::string line = version == CURL_HTTP_VERSION_1_0 ? "HTTP/1.0 " : "HTTP/1.1 ";
    return line + std::to_string(code);
}

}  // namespace

void IdGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void TIdHTTPRequest::SetCustomHeader(const std::string& name, const std::string& value) {
    if (value.empty())
        custom_.erase(name);
    else
        custom_[name] = value;
}

TIdHTTP::TIdHTTP() { IdGlobalInit(); }

TIdHTTP::~TIdHTTP() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void TIdHTTP::Disconnect() {
    std::lock_guard lock(busy_);
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = nullptr;
}

std::string TIdHTTP::Post(const std::string& url, const std::string& body) { return Perform(url, &body); }

std::string TIdHTTP::Get(const std::string& url) { return Perform(url, nullptr); }

void TIdHTTP::Get(const std::string& url, const std::filesystem::path& file) {
    std::string body = Perform(url, nullptr);
    std::filesystem::path partial = file;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (!out.flush()) throw EIdException("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, file);
}

std::string TIdHTTP::Perform(const std::string& url, const std::string* postBody) {
    std::lock_guard lock(busy_);
    if (!curl_) curl_ = curl_easy_init();
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl) throw EIdException("cannot create an HTTP session");
    curl_easy_reset(curl);  // keeps the open connection, drops the previous request's options

    Transfer transfer;
    transfer.idleLimit = std::chrono::milliseconds(readTimeoutMs_);
    // Until the connection stands, the connect time-out is the one that should fire.
    transfer.lastActivity += std::chrono::milliseconds(connectTimeoutMs_);
    char error[CURL_ERROR_SIZE] = {};
    HeaderList headers;
    headers.Add("Accept: " + request_.Accept());
    headers.Add("Expect:");
    if (!request_.ContentType().empty()) headers.Add("Content-Type: " + request_.ContentType());
    for (const auto& [name, value] : request_.CustomHeaders()) headers.Add(name + ": " + value);

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                     version_ == pv1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request_.UserAgent().c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs_));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchIdle);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    response_ = TIdHTTPResponse{};
    CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        if (transfer.idleExpired) throw EIdException("Read timed out.");
        throw EIdException(error[0] ? error : curl_easy_strerror(result));
    }
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    response_.code_ = static_cast<int>(code);
    response_.contentType_ = type ? type : "";
    if (code >= 400) throw EIdHTTPProtocolException(static_cast<int>(code), StatusLine(curl, code), std::move(transfer.body));
    return std::move(transfer.body);
}
