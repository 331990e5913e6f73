#pragma once
// The request form of the maker's server: a form body of unencoded pairs sent as GBK over
// HTTP/1.0, the reply read back as program text.
#include <functional>
#include <string>
#include <string_view>

#include "platform/net/IdHTTP.h"
#include "platform/os/Threads.h"

namespace qlk::core {

// Free text inside a body: the characters the server would decode become full-width.
std::string FreeTextValue(std::string_view text);
// Ciphertexts keep their characters except "+", which the server would read as a blank.
std::string CipherValue(std::string_view text);

// A text as a JSON string: quoted and escaped, Chinese left as it is.
std::string JsonString(const std::string& text);
// A proxied call's JSON argument inside the form body: the bytes that would end or change the
// field travel percent-encoded, everything else as it stands.
std::string ArgumentValue(std::string_view text);

// What belongs to the UI thread (captions, the window's clients and datasets) read there, also
// when a worker asks.
template <typename Value>
Value TakenOnUiThread(const std::function<Value()>& read) {
    if (TThread::InMainThread()) return read();
    Value value{};
    TThread::Synchronize(nullptr, [&] { value = read(); });
    return value;
}

// The client a request of this thread goes through: `shared` on the UI thread, otherwise a
// client of the calling thread's own with the settings `shared` has on the UI thread, so a
// worker never shares one with the UI.
TIdHTTP& ClientForThisThread(TIdHTTP& shared);

// What a worker needs to reach the maker's server, taken on the UI thread before it starts.
struct MakerServerLink {
    std::string dataBase;    // Label61: the data and proxy endpoints
    std::string noticeBase;  // Label65: the notice endpoints
    std::string siteBase;    // Label80: paths that carry their own folder
    TIdHTTPSettings client;  // IdHTTP1's headers and time-outs
};

// A worker's own way to the maker's server: its own client and the addresses as they were taken,
// so it reads no window and shares nothing with the UI thread.
class MakerServerClient {
public:
    explicit MakerServerClient(MakerServerLink link);
    const MakerServerLink& Link() const { return link_; }
    TIdHTTP& Client() { return client_; }

    // POSTs `body` to base + path, as TForm1::MakerServerRequest does.
    std::string Request(const std::string& base, const std::string& path, const std::string& body);
    // "sess=" + the shop's token + "&argu=" + argumentJson below the data base.
    std::string TaobaoProxyRequest(const std::string& path, const std::string& shopToken,
                                   const std::string& argumentJson);

private:
    MakerServerLink link_;
    TIdHTTP client_;
};

// POSTs the bytes as HTTP/1.0 on a fresh connection, as the maker's server and the router
// expect; the reply's bytes. Raises on a network failure or an error status.
std::string PostAsHttp10(TIdHTTP& client, const std::string& url, const std::string& bodyBytes);
// `body` is program text and goes out as GBK; the reply comes back as program text, trimmed.
std::string MakerServerPost(TIdHTTP& client, const std::string& url, const std::string& body);

// A reply of the maker's server as program text: GBK unless it already is UTF-8.
std::string ReplyText(const std::string& bytes);

// The body of a proxied marketplace call.
std::string TaobaoProxyBody(const std::string& shopToken, const std::string& argumentJson);

}  // namespace qlk::core
