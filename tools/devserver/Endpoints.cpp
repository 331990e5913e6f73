/*
 * Holds the common ground of the development server: reading fields from requests, escaping and
 * building replies, and the table that leads a request to its handler. BuildEndpointTable lets
 * each group of endpoints add its entries, and Find later returns the first that fits, so the
 * order of adding decides between overlapping patterns. The text helpers work by plain searching
 * rather than parsing, so they depend on exact spelling. Config::Key and DataDir both prefer one
 * source and fall back to a second.
 */
#include "Endpoints.h"

#include <cctype>
#include <system_error>
#include <string>

#include "platform/text/Gbk.h"

namespace devserver {

// Each base ends in a slash, so a name can be joined to it directly.
const std::vector<std::string> kNoticeBases = {"/qlkdata/", "/qlkdata/qk/"};

namespace {

// Returns the value of the first pair with this key, as it stands and without percent decoding.
// Just the first "=" separates, so "a=b=c" gives "b=c" for "a"; a pair without "=" is skipped.
std::string FieldOf(const std::string& pairs, const std::string& key) {
    size_t start = 0;
    while (start <= pairs.size()) {
        size_t end = pairs.find('&', start);
        if (end == std::string::npos) end = pairs.size();
        std::string pair = pairs.substr(start, end - start);
        size_t equals = pair.find('=');
        if (equals != std::string::npos && pair.compare(0, equals, key) == 0 && equals == key.size())
            return pair.substr(equals + 1);
        // After the last pair end is the size of the text, so start passes it by one and the loop
        // stops.
        start = end + 1;
    }
    return {};
}

}  // namespace

// The body wins over the query, but an empty value there counts as missing, so "x=" in the body
// still lets "x=1" in the query through.
std::string Request::Field(const std::string& key) const {
    std::string value = FieldOf(body, key);
    return value.empty() ? FieldOf(query, key) : value;
}

// "%41" becomes "A", while a percent sign without two hex digits after it is copied unchanged. A
// "+" isn't turned into a space.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Each character is replaced once in a single pass, so the ampersands of the entities aren't
// escaped again.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Takes everything after the first marker, further ampersands included, so the argument must be
// the last field of the body and can't be the first.
std::string ProxyArgument(const Request& request) {
    const std::string marker = "&argu=";
    const size_t at = request.body.find(marker);
    return at == std::string::npos ? std::string() : request.body.substr(at + marker.size());
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Escapes quotes and backslashes but not control characters such as line breaks.
std::string JsonEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Finds the key and value written without spaces, in either kind of quote: with key a, {"a":"x"}
// gives x. The value ends at the next quote, even one after a backslash.
std::string QuotedValue(const std::string& text, const std::string& key, char quote) {
    const std::string opening = std::string(1, quote) + key + quote + ":" + quote;
    const size_t at = text.find(opening);
    if (at == std::string::npos) return {};
    const size_t start = at + opening.size();
    const size_t end = text.find(quote, start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// The first pair of that name wins, and a missing name looks the same as an empty value.
std::string PairValue(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key) {
    for (const auto& [name, value] : pairs)
        if (name == key) return value;
    return {};
}

// Title and body go in as they stand, so the body may hold markup and plain text needs HtmlEscaped
// first.
Reply HtmlPage(const std::string& title, const std::string& body) {
    return Reply{.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                         "</title></head><body style=\"font-family:sans-serif;margin:40px\"><h2>" + title + "</h2>" +
                         body + "<p style=\"color:#888\">本地测试服务器提供的模拟页面。</p></body></html>",
                 .contentType = "text/html; charset=utf-8"};
}

Reply JsonReply(std::string body) {
    return Reply{.body = std::move(body), .contentType = "application/json;charset=UTF-8"};
}

// Expects UTF-8 and converts the whole body, so it has to be called once the text is complete.
Reply GbkReply(const std::string& utf8) {
    return Reply{.body = qlk::gbk::FromUtf8(utf8), .contentType = "text/html; charset=gbk"};
}

// The code and reason are quoted without escaping, so they must hold no quotes or backslashes.
Reply ExpressFailure(const Config& config, const std::string& code, const std::string& reason) {
    return JsonReply("{\"EBusinessID\":" + Quoted(config.Key("ExpressDataMerchantId")) +
                     ",\"Success\":false,\"ResultCode\":" + Quoted(code) + ",\"Reason\":" + Quoted(reason) + "}");
}

// A key left empty in the configuration falls back to the development one.
std::string Config::Key(const std::string& name) const {
    const std::string configured = keys.Key(name);
    return configured.empty() ? development.Key(name) : configured;
}

void EndpointTable::Add(std::string method, std::string path, Handler handler) {
    endpoints_.push_back({std::move(method), std::move(path), std::move(handler)});
}

void EndpointTable::AddBelow(const std::vector<std::string>& bases, const std::string& method, const std::string& name,
                             const Handler& handler) {
    for (const auto& base : bases) Add(method, base + name, handler);
}

const Endpoint* EndpointTable::Find(const std::string& method, const std::string& path) const {
    auto matches = [&path](const std::string& pattern) {
        if (!pattern.empty() && pattern.back() == '*')
            return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
        return pattern == path;
    };
    for (const auto& endpoint : endpoints_)
        if (matches(endpoint.path) && (endpoint.method.empty() || endpoint.method == method)) return &endpoint;
    return nullptr;
}

EndpointTable BuildEndpointTable(const Config& config) {
    EndpointTable table;
    AddStartupEndpoints(table, config);
    AddUpdateEndpoints(table, config);
    AddAccountEndpoints(table, config);
    AddWaybillEndpoints(table, config);
    AddWaybillCommandEndpoints(table, config);
    AddTemplateEndpoints(table, config);
    AddGrantEndpoints(table, config);
    AddOrderEndpoints(table, config);
    AddGoodsEndpoints(table, config);
    AddMessengerEndpoints(table, config);
    AddSellerEndpoints(table, config);
    AddDetailEndpoints(table, config);
    AddQrCodeEndpoints(table, config);
    AddDownloadEndpoints(table, config);
    AddSellerCentreEndpoints(table, config);
    AddShipEndpoints(table, config);
    return table;
}

// Prefers a data directory beside the running executable and otherwise uses the path set at build
// time. The error is tested first because a failed link read would leave the relative path "data",
// which depends on the working directory.
std::filesystem::path DataDir() {
    std::error_code error;
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "data";
    if (!error && std::filesystem::is_directory(beside)) return beside;
    return QLK_SOURCE_DATA_DIR;
}

}  // namespace devserver
