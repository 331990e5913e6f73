/*
 * Sends one blocking HTTP GET or POST at a time through libcurl and returns the reply body or
 * throws. Post and both forms of Get go through Perform, which holds busy_, sets the options on a
 * reused easy handle and lets RunTransfer drive it through the multi handle. During that loop
 * libcurl calls CollectBody and WatchTransfer on the same thread; they share the Transfer on
 * Perform's stack and note there why they stopped the request. Perform then turns the outcome into
 * a reply or an exception. The multi handle holds the open connection, so it outlives single
 * requests.
 */
#include "IdHTTP.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/os/Threads.h"

namespace {

using Clock = std::chrono::steady_clock;

// State of one request, which Perform and the libcurl callbacks share through a plain pointer; it
// must stay in place until RunTransfer returns.
struct Transfer {
    std::string body;
    const Clock::time_point started = Clock::now();
    // Takes its value from started, so it has to be declared after it: members are initialised in
    // declaration order.
    Clock::time_point lastActivity = started;
    curl_off_t seenDown = 0;
    curl_off_t seenUp = 0;
    std::chrono::milliseconds idleLimit{};
    std::chrono::milliseconds totalLimit{};
    std::int64_t maxBytes = 0;
    const std::function<void(std::int64_t, std::int64_t)>* onWork = nullptr;
    const std::atomic<bool>* abort = nullptr;
    // Why the transfer was stopped from inside libcurl's callbacks, if it was.
    std::string stopReason;
    // An exception must not unwind through libcurl's C code, so WatchTransfer parks it here and
    // Perform rethrows it.
    std::exception_ptr callbackFailure;
};

// Caps a reply that announces no length, which the size option in Perform cannot refuse
// beforehand. The check comes before the append, so body never grows past maxBytes; a reply of
// exactly maxBytes passes.
size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    auto* transfer = static_cast<Transfer*>(target);
    if (static_cast<std::int64_t>(transfer->body.size() + size * count) > transfer->maxBytes) {
        transfer->stopReason = "the reply is larger than " + std::to_string(transfer->maxBytes) + " bytes";
        return CURL_WRITEFUNC_ERROR;
    }
    transfer->body.append(data, size * count);
    return size * count;
}

// libcurl has no per-read time-out, so a transfer is aborted once no byte moved for the limit.
int WatchTransfer(void* target, curl_off_t expectedDown, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* transfer = static_cast<Transfer*>(target);
    if (transfer->abort && *transfer->abort) {
        transfer->stopReason = "the request was stopped";
        return 1;
    }
    const auto now = Clock::now();
    if (now - transfer->started > transfer->totalLimit) {
        transfer->stopReason =
            "the request took longer than " + std::to_string(transfer->totalLimit.count() / 1000) + " seconds";
        return 1;
    }
    // Bytes sent count as activity too, so a long upload is not taken for a silent peer; OnWork
    // hears only of received ones.
    if (down != transfer->seenDown || up != transfer->seenUp) {
        const bool received = down != transfer->seenDown;
        transfer->seenDown = down;
        transfer->seenUp = up;
        transfer->lastActivity = now;
        if (received && transfer->onWork && *transfer->onWork) {
            try {
                (*transfer->onWork)(down, expectedDown);
            } catch (...) {
                transfer->callbackFailure = std::current_exception();
                return 1;
            }
        }
        return 0;
    }
    // Reached only when neither counter moved since the last call. While connecting, lastActivity
    // may lie in the future; the difference is then negative and nothing stops.
    if (now - transfer->lastActivity > transfer->idleLimit) {
        transfer->stopReason = "Read timed out.";
        return 1;
    }
    return 0;
}

// Runs the transfer as curl_easy_perform does, but wakes every few milliseconds instead of every
// second when nothing arrives, so a stop or an exceeded limit ends the request at once.
CURLcode RunTransfer(CURLM* multi, CURL* curl) {
    constexpr int kWatchEveryMs = 20;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (int running = 1; running;) {
        // The callbacks run inside this call, so a stop decided by WatchTransfer ends the transfer
        // here and brings running to 0.
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        if (running && curl_multi_poll(multi, nullptr, 0, kWatchEveryMs, nullptr) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
    }
    int left = 0;
    // The transfer's own result comes only through this message, which must be read before the
    // handle is removed, as removal invalidates it.
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
    // Detaching lets the next request add the same easy handle again; the connection stays in the
    // multi handle's cache.
    curl_multi_remove_handle(multi, curl);
    return result;
}

// A whole number from deploy.ini's [http] section between 1 and `maximum`; anything else gives
// the fallback or the maximum, and the log says which.
std::int64_t HttpLimit(const char* key, std::int64_t fallback, std::int64_t maximum) {
    const std::string text = Deploy().Value("http", key, std::to_string(fallback));
    const std::string setting = std::string("deploy.ini [http] ") + key + "=" + text;
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value) || value <= 0) {
        qlk::os::Log(setting + " is not a positive whole number; the built-in " + std::to_string(fallback) + " holds");
        return fallback;
    }
    if (value > maximum) {
        qlk::os::Log(setting + " is above the most allowed; " + std::to_string(maximum) + " holds");
        return maximum;
    }
    return value;
}

// Owns the header list. libcurl does not copy it, so the object has to live until the transfer has
// ended.
struct HeaderList {
    curl_slist* list = nullptr;
    void Add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
    ~HeaderList() { curl_slist_free_all(list); }
};

// Gives the exception text, such as "HTTP/1.1 404", without a reason phrase. Any version other
// than 1.0 is shown as 1.1.
std::string StatusLine(CURL* curl, long code) {
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    std::string line = version == CURL_HTTP_VERSION_1_0 ? "HTTP/1.0 " : "HTTP/1.1 ";
    return line + std::to_string(code);
}

}  // namespace

// Each TIdHTTP constructor calls this; call_once lets the first call do the work and makes
// concurrent callers wait until it is done.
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

TIdHTTP::TIdHTTP() {
    IdGlobalInit();
    // The setting is in seconds, the field in milliseconds: 600000 / 1000 gives the fallback 600.
    // The largest value, 86400 seconds, becomes 86400000 and still fits an int.
    settings_.totalTimeoutMs = static_cast<int>(
        HttpLimit("totalseconds", settings_.totalTimeoutMs / 1000, TIdHTTPSettings::kMostTotalSeconds) * 1000);
    settings_.uiTotalTimeoutMs = static_cast<int>(
        HttpLimit("uiseconds", settings_.uiTotalTimeoutMs / 1000, TIdHTTPSettings::kMostTotalSeconds) * 1000);
    // The shifts by 20 turn bytes into megabytes and back: 256 << 20 is 268435456. The maximum of
    // 4096 gives 4294967296, which needs the 64-bit field.
    settings_.maxReplyBytes =
        HttpLimit("maxreplymb", settings_.maxReplyBytes >> 20, TIdHTTPSettings::kMostReplyMegabytes) << 20;
}

TIdHTTP::~TIdHTTP() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// Takes busy_, so it waits for a request under way instead of cutting it off; the abort flag is
// what stops one. The null handles make the next Perform create new ones.
void TIdHTTP::Disconnect() {
    std::lock_guard lock(busy_);
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_ = nullptr;
    multi_ = nullptr;
}

std::string TIdHTTP::Post(const std::string& url, const std::string& body) { return Perform(url, &body); }

std::string TIdHTTP::Get(const std::string& url) { return Perform(url, nullptr); }

// Holds the whole body in memory before touching the disk, so a failed request opens no file. For
// "a.zip" the bytes first go to "a.zip.part" in the same folder.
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
    if (!multi_) multi_ = curl_multi_init();
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl || !multi_) throw EIdException("cannot create an HTTP session");
    curl_easy_reset(curl);  // keeps the open connection, drops the previous request's options

    // The read time-out restarts with every byte: only the total limit bounds a trickling reply.
    const int totalMs = TThread::InMainThread() ? std::min(settings_.totalTimeoutMs, settings_.uiTotalTimeoutMs)
                                                : settings_.totalTimeoutMs;
    Transfer transfer;
    transfer.idleLimit = std::chrono::milliseconds(settings_.readTimeoutMs);
    // On the main thread the defaults give min(600000, 30000), so 30 seconds; on other threads 600
    // seconds.
    transfer.totalLimit = std::chrono::milliseconds(totalMs);
    transfer.maxBytes = settings_.maxReplyBytes;
    transfer.onWork = &OnWork;
    transfer.abort = abort_;
    // Until the connection stands, the connect time-out is the one that should fire.
    transfer.lastActivity += std::chrono::milliseconds(settings_.connectTimeoutMs);
    // The handle keeps pointers to this buffer, to headers and to transfer, so all three must
    // outlive RunTransfer; the reset in the next request drops them.
    char error[CURL_ERROR_SIZE] = {};
    HeaderList headers;
    headers.Add("Accept: " + settings_.request.Accept());
    // A name with nothing after the colon makes libcurl leave the header out; otherwise a larger
    // POST could wait for a "100 Continue" before sending its body.
    headers.Add("Expect:");
    if (!settings_.request.ContentType().empty()) headers.Add("Content-Type: " + settings_.request.ContentType());
    for (const auto& [name, value] : settings_.request.CustomHeaders()) headers.Add(name + ": " + value);

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // A redirect comes back as an ordinary reply: 302 is below 400, so the caller gets its body
    // and finds the code in ResponseCode.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Picture addresses and the fallback package address come from peers: a file, mail or other
    // address must reach nothing, not even through a redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                     settings_.version == pv1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings_.request.UserAgent().c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeoutMs));
    // Backs up the total limit that WatchTransfer checks between callbacks.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(totalMs) + 2000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default; without this line WatchTransfer would not run, and the
    // abort flag, the idle limit and OnWork would do nothing.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchTransfer);
    // A reply announced longer than the cap is refused before its body comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxReplyBytes));
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl reads the caller's bytes in place, without a copy. The explicit size lets a body
        // contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    // Cleared before the transfer, so after a failure ResponseCode gives 0 and not the previous
    // request's code.
    response_ = TIdHTTPResponse{};
    CURLcode result = RunTransfer(static_cast<CURLM*>(multi_), curl);
    if (result != CURLE_OK) {
        if (transfer.callbackFailure) std::rethrow_exception(transfer.callbackFailure);
        long sent = 0;
        curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &sent);
        // Tested before stopReason, so a stop or time-out while still connecting also arrives as
        // EIdNotSentException: no byte of the request went out.
        if (sent == 0) throw EIdNotSentException(error[0] ? error : curl_easy_strerror(result));
        if (!transfer.stopReason.empty()) throw EIdException(transfer.stopReason);
        // Here the announced length was already too large, so CollectBody left no stopReason.
        if (result == CURLE_FILESIZE_EXCEEDED)
            throw EIdException("the reply is larger than " + std::to_string(settings_.maxReplyBytes) + " bytes");
        throw EIdException(error[0] ? error : curl_easy_strerror(result));
    }
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    response_.code_ = static_cast<int>(code);
    response_.contentType_ = type ? type : "";
    // response_ is filled by now, so the code and content type stay readable after the exception.
    if (code >= 400)
        throw EIdHTTPProtocolException(static_cast<int>(code), StatusLine(curl, code), std::move(transfer.body));
    // body is a member of a local, not a local itself, so without the move it would be copied.
    return std::move(transfer.body);
}
