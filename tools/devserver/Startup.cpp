// The start-up exchange with the maker's server: server time and latest version, the update
// check, the fallback package address and the notice pages.
#include <chrono>

#include "Endpoints.h"

namespace devserver {

namespace {

// "<Unix time in ms>t<latest version>,<rest>": the program drops the last three digits before
// "t" to get whole seconds and reads the version up to the comma.
std::string ClockReply(const std::string& latestVersion) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return std::to_string(ms) + "t" + latestVersion + ",devserver";
}

const char* kNoticePage =
    "<html><head><meta charset=\"utf-8\"><title>Quillark</title></head>"
    "<body><h3>Quillark</h3><p>本地测试服务器：没有新的通知。</p></body></html>";

}  // namespace

void AddStartupEndpoints(EndpointTable& table, const Config& config) {
    table.AddBelow(kNoticeBases, "POST", "startup.jsp",
                   [latest = config.latestVersion](const Request&) { return Reply{.body = ClockReply(latest)}; });
    table.AddBelow(kNoticeBases, "POST", "noticea.jsp",
                   [answer = config.updateReply](const Request&) { return Reply{.body = answer}; });
    table.AddBelow(kNoticeBases, "GET", "notice.html", [](const Request&) {
        return Reply{.body = kNoticePage, .contentType = "text/html; charset=utf-8"};
    });
    table.AddBelow(kNoticeBases, "GET", "notice.jsp", [](const Request&) {
        return Reply{.body = kNoticePage, .contentType = "text/html; charset=utf-8"};
    });
    table.Add("", "/noticeb.htm",
              [origin = config.origin](const Request&) { return Reply{.body = origin + "/files/app.zip"}; });
}

}  // namespace devserver
