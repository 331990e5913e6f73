#include "core/MakerServer.h"

#include <json/json.h>

#include <functional>
#include <map>
#include <memory>

#include "core/Unit1.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/Threads.h"
#include "platform/text/Gbk.h"

namespace qlk::core {

namespace {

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

// Reads what belongs to the UI thread (captions, the window's clients and datasets) there, also
// when a worker asks.
template <typename Value>
Value TakenOnUiThread(const std::function<Value()>& read) {
    if (TThread::InMainThread()) return read();
    Value value{};
    TThread::Synchronize(nullptr, [&] { value = read(); });
    return value;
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
    thread_local std::map<const TIdHTTP*, std::unique_ptr<TIdHTTP>> ownClients;
    std::unique_ptr<TIdHTTP>& own = ownClients[&shared];
    if (!own) {
        own = std::make_unique<TIdHTTP>();
        own->SetSettings(TakenOnUiThread<TIdHTTPSettings>([&] { return shared.Settings(); }));
    }
    return *own;
}

MakerServerLink TakeMakerServerLink(TForm1& main) {
    return TakenOnUiThread<MakerServerLink>([&] {
        return MakerServerLink{main.Label61->Caption(), main.Label65->Caption(), main.Label80->Caption(),
                               main.IdHTTP1->Settings()};
    });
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
    struct Restore {
        TIdHTTP& client;
        TIdHTTPProtocolVersion version;
        ~Restore() { client.SetProtocolVersion(version); }
    } restore{client, previous};
    return client.Post(url, bodyBytes);
}

std::string ReplyText(const std::string& bytes) { return gbk::IsValidUtf8(bytes) ? bytes : gbk::ToUtf8(bytes); }

std::string MakerServerPost(TIdHTTP& client, const std::string& url, const std::string& body) {
    return Trim(ReplyText(PostAsHttp10(client, url, gbk::FromUtf8(body))));
}

}  // namespace qlk::core

// A worker reaching these reads the caption, the client's settings and the shop table on the UI
// thread; a worker that makes many requests takes a MakerServerLink instead.
std::string TForm1::MakerServerRequest(TLabel* base, const std::string& path, const std::string& body,
                                       TIdHTTP* client) {
    using namespace qlk::core;
    TIdHTTP& http = ClientForThisThread(client ? *client : *IdHTTP1);
    const std::string baseAddress = TakenOnUiThread<std::string>([base] { return base->Caption(); });
    return MakerServerPost(http, baseAddress + path, body);
}

std::string TForm1::TaobaoProxyRequest(const std::string& path, const std::string& argumentJson, TDataSet* shopRow) {
    using namespace qlk::core;
    // A row the caller passes is the caller's own; the shop table belongs to the UI thread.
    const std::string token =
        shopRow ? shopRow->FieldByName("sess")->AsString()
                : TakenOnUiThread<std::string>([this] { return ADOTable1->FieldByName("sess")->AsString(); });
    return MakerServerRequest(Label61, path, TaobaoProxyBody(token, argumentJson));
}
