// Reveal of masked recipient data: the order grid's three edit buttons show the plain name,
// address and phone in the grid's row, never in the order file; the detail window's four buttons
// only fill their box.
// Taobao/Tmall orders are revealed by their receiver id through the maker's proxy, Pinduoduo
// orders by their stored ciphertexts through the maker's receiver-decryption service.
#include <optional>
#include <string>

#include "contents/Reveal.h"
#include "contents/Unit7.h"
#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "orders/OrderTable.h"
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

CurrentOrder OrderOnGrid(TForm1& main) {
    TMemTableEh& grid = *main.MemTableEh1;
    if (!grid.Active() || grid.IsEmpty()) return {};
    return {grid.FieldByName("tid")->AsString(), grid.FieldByName("oaid")->AsString()};
}

std::string ShopField(TForm1& main, const char* field) {
    TADOQuery& shops = *main.ADOQuerya;
    return shops.Active() && !shops.IsEmpty() ? shops.FieldByName(field)->AsString() : std::string();
}

// The current shop's kind decides, not the order's own channel.
Route ChooseRoute(TForm1& main, const CurrentOrder& order) {
    if (order.tid.empty()) return Route::None;
    const std::string type = ShopField(main, "type");
    if (type == "TB" && !order.oaid.empty()) return Route::Taobao;
    if (type == "PIN_DUO_DUO") return Route::Pinduoduo;
    return Route::None;
}

std::string TaobaoReveal(TForm1& main, const CurrentOrder& order) {
    return main.TaobaoProxyRequest("oaiddecrypt.jsp", qlk::contents::RevealArgument(order.oaid, order.tid),
                                   main.ADOQuerya);
}

std::string StoredCipher(TADOConnection& orders, const char* column, const std::string& tid) {
    return qlk::data::FirstText(
        orders, SqlFragment(std::string("select ") + column + " from recent where tid=?", {Variant(tid)}));
}

// The plain text of one Pinduoduo ciphertext; none when the order has no address ciphertext (no
// request is sent) or the reply carries no plain text (the user was told).
std::optional<std::string> PinduoduoReveal(TForm1& main, Cipher kind, const std::string& tid) {
    std::string cipher, path;
    switch (kind) {
    case Cipher::Name:
        cipher = StoredCipher(*main.ADOConnection2, "tname", tid);
        path = "receiverName/";
        break;
    case Cipher::Phone:
        cipher = StoredCipher(*main.ADOConnection2, "phon", tid);
        path = "receiverPhone/";
        break;
    case Cipher::Address:
        cipher = StoredCipher(*main.ADOConnection2, "addr", tid);
        if (cipher.empty()) cipher = StoredCipher(*main.ADOConnection2, "addrs", tid);
        if (cipher.empty()) return std::nullopt;
        path = "receiverAddress/";
        break;
    }
    const std::string url = "http://" + Deploy().GatewayHost("decrypt") + "/pdd/control/decrypt/v1/" + path;
    const std::string body =
        "sess=" + ShopField(main, "sess") + "&order=" + tid + "&cryp=" + qlk::core::CipherValue(cipher);
    const std::string reply = qlk::core::MakerServerPost(*main.IdHTTP1, url, body);
    std::optional<std::string> plain = qlk::contents::RevealedValue(reply, "decrypted_data");
    if (!plain) ShowMessage(kNoPlainText);
    return plain;
}

// The grid's three buttons: the revealed values go into the grid's row only, so plain personal
// data never reaches the order file or the archive.
void RevealIntoGrid(TForm1& main, Cipher kind) {
    const CurrentOrder order = OrderOnGrid(main);
    const Route route = ChooseRoute(main, order);
    if (route == Route::None || !main.odedit()) return;
    TMemTableEh& grid = *main.MemTableEh1;
    auto column = [&grid](const char* name) { return grid.FieldByName(name)->AsString(); };
    const std::string region = column("省") + column("城市") + column("区");
    qlk::orders::FieldValues values;
    if (route == Route::Taobao) {
        const std::string reply = TaobaoReveal(main, order);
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
        const std::optional<std::string> plain = PinduoduoReveal(main, kind, order.tid);
        if (!plain) return;
        switch (kind) {
        case Cipher::Name: values.emplace_back("姓名", *plain); break;
        case Cipher::Phone: values.emplace_back("电话", *plain); break;
        case Cipher::Address: values.emplace_back("地址", region + *plain); break;
        }
    }
    qlk::orders::ShowInGridOnly(main, values);
}

// The detail window's buttons: one value into one box; nothing is stored.
void RevealIntoBox(TEdit* box, const char* taobaoKey, Cipher kind) {
    if (box->Text().empty()) return;
    TForm1& main = *Form1;
    const CurrentOrder order = OrderOnGrid(main);
    const Route route = ChooseRoute(main, order);
    std::optional<std::string> plain;
    if (route == Route::Taobao) {
        plain = qlk::contents::RevealedValue(TaobaoReveal(main, order), taobaoKey);
        if (!plain) ShowMessage(kDeclined);
    } else if (route == Route::Pinduoduo) {
        plain = PinduoduoReveal(main, kind, order.tid);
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
