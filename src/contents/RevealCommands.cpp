// Reveal of masked recipient data: the order grid's three edit buttons show the plain name,
// address and phone in the grid's row, never in the order file; the detail window's four buttons
// only fill their box.
// Taobao/Tmall orders are revealed by their receiver id through the maker's proxy, Pinduoduo
// orders by their stored ciphertexts through the maker's receiver-decryption service.
#include <functional>
#include <optional>
#include <string>

#include "contents/Reveal.h"
#include "contents/Unit7.h"
#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "orders/domain/OrderTable.h"
#include "platform/net/Deploy.h"
#include "platform/vcl/Dialogs.h"

namespace {

constexpr const char* kDeclined =
    "此版本实际打印数据为明文，暂不支持查看明文，可通过纸质打印或选择XPS等虚拟打印机打印进行查看。";
constexpr const char* kNoPlainText = "明文获取失败！";

enum class Route { None, Taobao, Pinduoduo };

// What the Pinduoduo service decrypts for one command.
enum class Cipher { Name, Phone, Address };

struct CurrentOrder {
    std::string tid, oaid;
};

// What a reveal reads of the main window, on the UI thread.
struct RevealPieces {
    CurrentOrder order;  // the grid's order
    std::string shopType, shopSess;
    TADOConnection& orders;
    TIdHTTP& client;
    // The maker's proxy with the current shop's token.
    std::function<std::string(const std::string& path, const std::string& argument)> taobaoProxy;
};

RevealPieces PiecesOf(TForm1& main) {
    TMemTableEh& grid = *main.MemTableEh1;
    TADOQuery& shops = *main.ADOQuerya;
    const bool shopShown = shops.Active() && !shops.IsEmpty();
    auto shopField = [&](const char* field) {
        return shopShown ? shops.FieldByName(field)->AsString() : std::string();
    };
    CurrentOrder order;
    if (grid.Active() && !grid.IsEmpty())
        order = {grid.FieldByName("tid")->AsString(), grid.FieldByName("oaid")->AsString()};
    return {order,
            shopField("type"),
            shopField("sess"),
            *main.ADOConnection2,
            *main.IdHTTP1,
            [&main](const std::string& path, const std::string& argument) {
                return main.TaobaoProxyRequest(path, argument, main.ADOQuerya);
            }};
}

// The current shop's kind decides, not the order's own channel.
Route ChooseRoute(const RevealPieces& pieces) {
    if (pieces.order.tid.empty()) return Route::None;
    if (pieces.shopType == "TB" && !pieces.order.oaid.empty()) return Route::Taobao;
    if (pieces.shopType == "PIN_DUO_DUO") return Route::Pinduoduo;
    return Route::None;
}

std::string TaobaoReveal(const RevealPieces& pieces) {
    return pieces.taobaoProxy("oaiddecrypt.jsp", qlk::contents::RevealArgument(pieces.order.oaid, pieces.order.tid));
}

std::string StoredCipher(TADOConnection& orders, const char* column, const std::string& tid) {
    return qlk::data::FirstText(
        orders, SqlFragment(std::string("select ") + column + " from recent where tid=?", {Variant(tid)}));
}

// The plain text of one Pinduoduo ciphertext; none when the order has no address ciphertext (no
// request is sent) or the reply carries no plain text (the user was told).
std::optional<std::string> PinduoduoReveal(const RevealPieces& pieces, Cipher kind) {
    const std::string& tid = pieces.order.tid;
    std::string cipher, path;
    switch (kind) {
    case Cipher::Name:
        cipher = StoredCipher(pieces.orders, "tname", tid);
        path = "receiverName/";
        break;
    case Cipher::Phone:
        cipher = StoredCipher(pieces.orders, "phon", tid);
        path = "receiverPhone/";
        break;
    case Cipher::Address:
        cipher = StoredCipher(pieces.orders, "addr", tid);
        if (cipher.empty()) cipher = StoredCipher(pieces.orders, "addrs", tid);
        if (cipher.empty()) return std::nullopt;
        path = "receiverAddress/";
        break;
    }
    const std::string url = "http://" + Deploy().GatewayHost("decrypt") + "/pdd/control/decrypt/v1/" + path;
    const std::string body = "sess=" + pieces.shopSess + "&order=" + tid + "&cryp=" + qlk::core::CipherValue(cipher);
    const std::string reply = qlk::core::MakerServerPost(pieces.client, url, body);
    std::optional<std::string> plain = qlk::contents::RevealedValue(reply, "decrypted_data");
    if (!plain) ShowMessage(kNoPlainText);
    return plain;
}

// The grid's three buttons: the revealed values go into the grid's row only, so plain personal
// data never reaches the order file or the archive.
void RevealIntoGrid(TForm1& main, Cipher kind) {
    const RevealPieces pieces = PiecesOf(main);
    const Route route = ChooseRoute(pieces);
    if (route == Route::None || !main.odedit()) return;
    TMemTableEh& grid = *main.MemTableEh1;
    auto column = [&grid](const char* name) { return grid.FieldByName(name)->AsString(); };
    const std::string region = column("省") + column("城市") + column("区");
    qlk::orders::FieldValues values;
    if (route == Route::Taobao) {
        const std::string reply = TaobaoReveal(pieces);
        const std::optional<std::string> name = qlk::contents::RevealedValue(reply, "name");
        if (!name) {
            ShowMessage(kDeclined);
            return;
        }
        values.emplace_back("姓名", *name);
        if (const auto detail = qlk::contents::RevealedValue(reply, "address_detail"))
            values.emplace_back("地址", region + column("town") + *detail);
        values.emplace_back("电话", Trim(qlk::contents::RevealedValue(reply, "phone").value_or("") + " " +
                                         qlk::contents::RevealedValue(reply, "mobile").value_or("")));
    } else {
        const std::optional<std::string> plain = PinduoduoReveal(pieces, kind);
        if (!plain) return;
        switch (kind) {
        case Cipher::Name: values.emplace_back("姓名", *plain); break;
        case Cipher::Phone: values.emplace_back("电话", *plain); break;
        case Cipher::Address: values.emplace_back("地址", region + *plain); break;
        }
    }
    qlk::orders::ShowInGridOnly(main.RunSession(), values);
}

// The detail window's buttons: one value into one box; nothing is stored.
void RevealIntoBox(TEdit* box, const char* taobaoKey, Cipher kind) {
    if (box->Text().empty()) return;
    const RevealPieces pieces = PiecesOf(*Form1);
    const Route route = ChooseRoute(pieces);
    std::optional<std::string> plain;
    if (route == Route::Taobao) {
        plain = qlk::contents::RevealedValue(TaobaoReveal(pieces), taobaoKey);
        if (!plain) ShowMessage(kDeclined);
    } else if (route == Route::Pinduoduo) {
        plain = PinduoduoReveal(pieces, kind);
    }
    if (plain) box->SetText(*plain);
}

}  // namespace

void TForm1::DBGridEh1Columns2EditButtons0Click(TObject*) { RevealIntoGrid(*this, Cipher::Name); }
void TForm1::DBGridEh1Columns6EditButtons0Click(TObject*) { RevealIntoGrid(*this, Cipher::Phone); }
void TForm1::DBGridEh1Columns5EditButtons0Click(TObject*) { RevealIntoGrid(*this, Cipher::Address); }

void TForm7::SpeedButton14Click(TObject*) { RevealIntoBox(Edit5, "name", Cipher::Name); }
void TForm7::SpeedButton15Click(TObject*) { RevealIntoBox(Edit13, "mobile", Cipher::Phone); }
void TForm7::SpeedButton20Click(TObject*) { RevealIntoBox(Edit14, "phone", Cipher::Phone); }
void TForm7::SpeedButton19Click(TObject*) { RevealIntoBox(Edit9, "address_detail", Cipher::Address); }
