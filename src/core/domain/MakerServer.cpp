/*
 * Prepares values for a form body and exchanges that body with the server. The value helpers work
 * on single fields and must run before the body is joined, since TaobaoProxyBody and the posting
 * functions encode no separators. MakerServerClient passes its requests to MakerServerPost, which
 * converts the text and sends it through PostAsHttp10.
 */
#include "core/domain/MakerServer.h"

#include <json/json.h>

#include <map>
#include <memory>

#include "platform/net/IdHTTP.h"
#include "platform/os/Threads.h"
#include "platform/text/Gbk.h"

namespace qlk::core {

namespace {

// Goes over the input once and never rescans what it put in, so ArgumentValue turns "a&b%" into
// "a%26b%25" without encoding the new "%" again.
std::string ReplaceEach(std::string_view text, const std::map<char, std::string_view>& replacements) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto found = replacements.find(c);
        if (found == replacements.end())
            out += c;
        else
            out += found->second;
    }
    return out;
}

}  // namespace

std::string FreeTextValue(std::string_view text) {
    return ReplaceEach(text, {{'&', "＆"}, {'%', "％"}, {'+', "＋"}, {'"', "”"}});
}

std::string CipherValue(std::string_view text) { return ReplaceEach(text, {{'+', "%2B"}}); }

std::string JsonString(const std::string& text) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, Json::Value(text));
}

std::string ArgumentValue(std::string_view text) {
    return ReplaceEach(text, {{'&', "%26"}, {'%', "%25"}, {'+', "%2B"}});
}

TIdHTTP& ClientForThisThread(TIdHTTP& shared) {
    if (TThread::InMainThread()) return shared;
    // Keyed by the address of `shared`, one client per thread and shared client. Settings are
    // copied only on first use, so later changes to `shared` do not reach a client already made.
    thread_local std::map<const TIdHTTP*, std::unique_ptr<TIdHTTP>> ownClients;
    std::unique_ptr<TIdHTTP>& own = ownClients[&shared];
    if (!own) {
        own = std::make_unique<TIdHTTP>();
        own->SetSettings(TakenOnUiThread<TIdHTTPSettings>([&] { return shared.Settings(); }));
    }
    return *own;
}

MakerServerClient::MakerServerClient(MakerServerLink link) : link_(std::move(link)) {
    client_.SetSettings(link_.client);
}

std::string MakerServerClient::Request(const std::string& base, const std::string& path, const std::string& body) {
    return MakerServerPost(client_, base + path, body);
}

std::string MakerServerClient::TaobaoProxyRequest(const std::string& path, const std::string& shopToken,
                                                  const std::string& argumentJson) {
    return Request(link_.dataBase, path, TaobaoProxyBody(shopToken, argumentJson));
}

std::string TaobaoProxyBody(const std::string& shopToken, const std::string& argumentJson) {
    return "sess=" + shopToken + "&argu=" + argumentJson;
}

std::string PostAsHttp10(TIdHTTP& client, const std::string& url, const std::string& bodyBytes) {
    client.Disconnect();
    const TIdHTTPProtocolVersion previous = client.ProtocolVersion();
    client.SetProtocolVersion(pv1_0);
    // The destructor puts the former version back even when Post raises.
    struct Restore {
        TIdHTTP& client;
        TIdHTTPProtocolVersion version;
        ~Restore() { client.SetProtocolVersion(version); }
    } restore{client, previous};
    return client.Post(url, bodyBytes);
}

// The UTF-8 test comes first, so plain ASCII passes through unconverted.
std::string ReplyText(const std::string& bytes) { return gbk::IsValidUtf8(bytes) ? bytes : gbk::ToUtf8(bytes); }

std::string MakerServerPost(TIdHTTP& client, const std::string& url, const std::string& body) {
    return Trim(ReplyText(PostAsHttp10(client, url, gbk::FromUtf8(body))));
}

}  // namespace qlk::core
