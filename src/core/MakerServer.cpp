#include "core/MakerServer.h"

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

std::unique_ptr<TIdHTTP> CopyOf(TIdHTTP& shared) {
    auto copy = std::make_unique<TIdHTTP>();
    TIdHTTPRequest& request = *copy->Request();
    request.SetContentType(shared.Request()->ContentType());
    request.SetAccept(shared.Request()->Accept());
    request.SetUserAgent(shared.Request()->UserAgent());
    for (const auto& [name, value] : shared.Request()->CustomHeaders()) request.SetCustomHeader(name, value);
    copy->SetConnectTimeout(shared.ConnectTimeout());
    copy->SetReadTimeout(shared.ReadTimeout());
    copy->SetProtocolVersion(shared.ProtocolVersion());
    return copy;
}

}  // namespace

std::string FreeTextValue(std::string_view text) {
    return ReplaceEach(text, {{'&', "＆"}, {'%', "％"}, {'+', "＋"}, {'"', "”"}});
}

std::string CipherValue(std::string_view text) { return ReplaceEach(text, {{'+', "%2B"}}); }

TIdHTTP& ClientForThisThread(TIdHTTP& shared) {
    if (TThread::InMainThread()) return shared;
    thread_local std::map<const TIdHTTP*, std::unique_ptr<TIdHTTP>> ownClients;
    std::unique_ptr<TIdHTTP>& own = ownClients[&shared];
    if (!own) own = CopyOf(shared);
    return *own;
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

std::string TForm1::MakerServerRequest(TLabel* base, const std::string& path, const std::string& body,
                                       TIdHTTP* client) {
    TIdHTTP& http = qlk::core::ClientForThisThread(client ? *client : *IdHTTP1);
    return qlk::core::MakerServerPost(http, base->Caption() + path, body);
}

std::string TForm1::TaobaoProxyRequest(const std::string& path, const std::string& argumentJson, TDataSet* shopRow) {
    TDataSet& shop = shopRow ? *shopRow : *ADOTable1;
    return MakerServerRequest(Label61, path, "sess=" + shop.FieldByName("sess")->AsString() + "&argu=" + argumentJson);
}
