// Reveal of masked recipient data: the order grid's three edit buttons show the plain name,
// address and phone in the grid's row, never in the order file; the detail window's four buttons
// only fill their box.
// Taobao/Tmall orders are revealed by their receiver id through the maker's proxy, Pinduoduo
// orders by their stored ciphertexts through the maker's receiver-decryption service.
#include <optional>
#include <string>

#include "contents/domain/Reveal.h"
#include "contents/Unit7.h"
#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "orders/domain/OrderTable.h"
#include "platform/net/Deploy.h"
#include "platform/vcl/Dialogs.h"

namespace {

using qlk::contents::Cipher;
using qlk::contents::RevealRoute;

constexpr const char* kDeclined =
    "此版本实际打印数据为明文，暂不支持查看明文，可通过纸质打印或选择XPS等虚拟打印机打印进行查看。";
constexpr const char* kNoPlainText = "明文获取失败！";

// What a reveal reads of the order list and the shop list, on the UI thread.
struct RevealPieces {
    std::string tid, oaid;  // the grid's order
    bool recipientEdited = false;
    std::string shopType, shopSess;
    TADOConnection& orders;
    TIdHTTP& client;
    std::string proxyBase;  // the maker's data base, where its proxy answers
};

RevealPieces PiecesOf(qlk::core::Session& session, TDataSet& shopList, const std::string& proxyBase) {
    TMemTableEh& grid = session.ListBuffer();
    const bool shopShown = shopList.Active() && !shopList.IsEmpty();
    auto shopField = [&](const char* field) {
        return shopShown ? shopList.FieldByName(field)->AsString() : std::string();
    };
    const bool orderShown = grid.Active() && !grid.IsEmpty();
    auto orderField = [&](const char* field) {
        return orderShown ? grid.FieldByName(field)->AsString() : std::string();
    };
    return {orderField("tid"),     orderField("oaid"), orderShown && grid.FieldByName("收件人已改")->AsInteger() != 0,
            shopField("type"),     shopField("sess"),  session.OrderConnection(),
            session.MakerClient(), proxyBase};
}

RevealRoute RouteOf(const RevealPieces& pieces) {
    return qlk::contents::ChooseRevealRoute(pieces.tid, pieces.oaid, pieces.shopType, pieces.recipientEdited);
}

std::string TaobaoReveal(const RevealPieces& pieces) {
    return qlk::core::MakerServerPost(
        pieces.client, pieces.proxyBase + "oaiddecrypt.jsp",
        qlk::core::TaobaoProxyBody(pieces.shopSess, qlk::contents::RevealArgument(pieces.oaid, pieces.tid)));
}

// The plain text of one Pinduoduo ciphertext; none when the order has no address ciphertext (no
// request is sent) or the reply carries no plain text (the user was told).
std::optional<std::string> PinduoduoReveal(const RevealPieces& pieces, Cipher kind) {
    const std::string cipher = qlk::contents::StoredCipher(pieces.orders, kind, pieces.tid);
    if (cipher.empty() && kind == Cipher::Address) return std::nullopt;
    const qlk::contents::RevealRequest request = qlk::contents::PinduoduoRevealRequest(
        Deploy().GatewayHost("decrypt"), kind, pieces.shopSess, pieces.tid, cipher);
    const std::string reply = qlk::core::MakerServerPost(pieces.client, request.url, request.body);
    std::optional<std::string> plain = qlk::contents::RevealedValue(reply, "decrypted_data");
    if (!plain) ShowMessage(kNoPlainText);
    return plain;
}

// The detail window's buttons: one value into one box; nothing is stored.
void RevealIntoBox(TEdit* box, const char* taobaoKey, Cipher kind) {
    if (box->Text().empty()) return;
    const RevealPieces pieces = PiecesOf(Form1->RunSession(), *Form1->ADOQuerya, Form1->Label61->Caption());
    const RevealRoute route = RouteOf(pieces);
    std::optional<std::string> plain;
    if (route == RevealRoute::Taobao) {
        plain = qlk::contents::RevealedValue(TaobaoReveal(pieces), taobaoKey);
        if (!plain) ShowMessage(kDeclined);
    } else if (route == RevealRoute::Pinduoduo) {
        plain = PinduoduoReveal(pieces, kind);
    }
    if (plain) box->SetText(*plain);
}

}  // namespace

// The grid's three buttons: the revealed values go into the grid's row only, so plain personal
// data never reaches the order file or the archive.
void TForm1::RevealIntoGrid(Cipher kind) {
    const RevealPieces pieces = PiecesOf(session_, *ADOQuerya, Label61->Caption());
    const RevealRoute route = RouteOf(pieces);
    if (route == RevealRoute::None || !odedit()) return;
    TMemTableEh& grid = *MemTableEh1;
    auto column = [&grid](const char* name) { return grid.FieldByName(name)->AsString(); };
    const std::string region = column("省") + column("城市") + column("区");
    std::optional<qlk::orders::FieldValues> values;
    if (route == RevealRoute::Taobao) {
        values = qlk::contents::TaobaoGridValues(TaobaoReveal(pieces), region, column("town"));
        if (!values) ShowMessage(kDeclined);
    } else if (const std::optional<std::string> plain = PinduoduoReveal(pieces, kind)) {
        values = qlk::contents::PinduoduoGridValues(kind, *plain, region);
    }
    if (values) qlk::orders::ShowInGridOnly(RunSession(), *values);
}

void TForm1::DBGridEh1Columns2EditButtons0Click(TObject*) { RevealIntoGrid(Cipher::Name); }
void TForm1::DBGridEh1Columns6EditButtons0Click(TObject*) { RevealIntoGrid(Cipher::Phone); }
void TForm1::DBGridEh1Columns5EditButtons0Click(TObject*) { RevealIntoGrid(Cipher::Address); }

void TForm7::SpeedButton14Click(TObject*) { RevealIntoBox(Edit5, "name", Cipher::Name); }
void TForm7::SpeedButton15Click(TObject*) { RevealIntoBox(Edit13, "mobile", Cipher::Phone); }
void TForm7::SpeedButton20Click(TObject*) { RevealIntoBox(Edit14, "phone", Cipher::Phone); }
void TForm7::SpeedButton19Click(TObject*) { RevealIntoBox(Edit9, "address_detail", Cipher::Address); }
