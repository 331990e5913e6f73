#include "core/MakerServer.h"

#include "core/Unit1.h"

qlk::core::MakerServerLink TForm1::TakeMakerServerLink() {
    using namespace qlk::core;
    return TakenOnUiThread<MakerServerLink>([this] {
        return MakerServerLink{Label61->Caption(), Label65->Caption(), Label80->Caption(), IdHTTP1->Settings()};
    });
}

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
