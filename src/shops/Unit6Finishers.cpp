// Account activation behind the authorisation window's confirm step: the four finishers that
// check a code text with its platform and write the account row, and the steps the confirm step
// takes after the Taobao and Cainiao ones.
#include <initializer_list>
#include <utility>

#include "core/MakerServer.h"
#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"
#include "shops/Activation.h"
#include "shops/TemplateEnabling.h"
#include "shops/Unit2.h"
#include "shops/Unit6.h"
#include "shops/domain/ShopTable.h"

using qlk::shops::SenderBoxes;
using qlk::shops::SetColumn;

namespace {

// Each finisher takes the code from Edit2, has the platform confirm it, and only then edits the
// account row, so a refused code leaves the table as it was. The platform's answer stays in
// ReplyText, which later steps read for shop data and courier codes. The Taobao and Cainiao
// finishers report failure through ActivationFailed and leave CourierCodeList for the confirm
// step. The two Pinduoduo ones go through PddTokenAccepted and complete the activation themselves,
// including the message and the closing of the window.
const char* const kAuthorised = "授权成功！";

// Returns the session's own table by reference, so a cursor move, edit or reopen made here is seen
// by other users of that table.
TADOTable& Accounts() { return Form1->RunSession().ShopTable(); }

// The shop list writes the same table (a shop switch completes a shop's sender): a finisher
// starts from what is stored, so a value it writes is never lost to a stale copy.
TADOTable& StoredAccounts() {
    TADOTable& accounts = Accounts();
    // Reopening rereads the rows and gives up the cursor position, so each finisher has to find
    // its row again afterwards.
    accounts.Close();
    accounts.Open();
    return accounts;
}

void Reopen(TDataSet& rows) {
    rows.Close();
    rows.Open();
}

}  // namespace

// Splits at the first two '&' only: "a&r&o" gives access token a, refresh token r and owner o.
// With a single '&' the second part is the owner, so "a&o" has an empty refresh token, and a text
// without '&' is just an access token. Further '&' stay in the owner.
TForm6::PddCodeText TForm6::SplitPddCode(const std::string& code) {
    PddCodeText parts;
    const std::size_t first = code.find('&');
    parts.accessToken = code.substr(0, first);
    const std::string rest = first == std::string::npos ? std::string() : code.substr(first + 1);
    const std::size_t second = rest.find('&');
    parts.refreshToken = second == std::string::npos ? std::string() : rest.substr(0, second);
    parts.owner = second == std::string::npos ? rest : rest.substr(second + 1);
    return parts;
}

// Tries the token with one real call of the given method, using the client pair that belongs to
// the app. The reply remains in ReplyText for the caller to store, so call this before building a
// Grant. On refusal it has already told the user and emptied the code box; the caller only needs
// to return.
bool TForm6::PddTokenAccepted(const PddCodeText& code, PddApp app, const std::string& method) {
    qlk::core::Session& session = Form1->RunSession();
    const auto [clientId, clientSecret] =
        TForm1::PddPairValues(app == PddApp::Shop ? TForm1::PddPair::A : TForm1::PddPair::B);
    const qlk::core::PddApplication application{qlk::core::PddRouterUrl(), clientId, clientSecret, code.accessToken};
    const qlk::core::PddRouterCall call =
        qlk::core::BuildPddRouterCall(application, method, {}, session.Link.ServerSeconds() - 28800);
    // A request that fails on the network is not caught here: the program's failure display
    // reports it, and nothing has changed.
    ReplyText = qlk::core::ReplyText(qlk::core::SendPddRouterCall(
        qlk::core::ClientForThisThread(session.RouterClient()), application.gatewayUrl, call));
    if (Contains(ReplyText, "已过期") || Contains(ReplyText, "error_response")) {
        ShowMessage("授权码有误，请先获取拼多多授权码！");
        Edit2->SetText("");
        return false;
    }
    // The session takes the new tokens and client pair only after the reply has passed, so a
    // refused code leaves the previous values in use.
    session.Link.PddAccessToken = code.accessToken;
    session.PddRefreshToken = code.refreshToken;
    session.Link.PddClientId = clientId;
    session.Link.PddClientSecret = clientSecret;
    session.Link.PddGatewayUrl = application.gatewayUrl;
    return true;
}

// Gives an empty string when the courier group is hidden or nothing is selected; callers take that
// as no choice made.
std::string TForm6::ChosenCourier() const {
    if (!RadioGroup3->Visible() || RadioGroup3->ItemIndex() < 0) return {};
    return RadioGroup3->Items()->Strings(RadioGroup3->ItemIndex());
}

// Appends to whatever CourierCodeList already holds, so a finisher must clear and fill the list
// first. The two postal choices have fixed codes here; the rest get theirs from
// TemplateCourierCode by the courier's caption.
void TForm6::AddChosenCourierCode() {
    const std::string courier = ChosenCourier();
    if (courier.empty()) return;
    if (courier == "邮政") {
        CourierCodeList.push_back("5000000007756");
        return;
    }
    if (courier == "邮政包裹") {
        CourierCodeList.push_back("POSTB");
        return;
    }
    if (Form2->MemTableEh1->Active()) Form2->MemTableEh1->Locate("gname", Variant(courier), Form1->LocateOpts);
    CourierCodeList.push_back(qlk::shops::TemplateCourierCode(*Form1->ADOConnection2, courier));
}

// The row must already be in edit or insert state, and posting it is left to the caller. Phones
// and name are overwritten even when their boxes are blank, while blank address boxes leave the
// stored parts alone.
void TForm6::CopySenderPanelInto(TDataSet& row) {
    SetColumn(row, "固话", Edit6->Text());
    SetColumn(row, "手机", Edit5->Text());
    SetColumn(row, "姓名", Edit4->Text());
    const std::pair<const char*, std::string> address[] = {
        {"address", Edit3->Text()},  {"prov", ComboBox1->Text()}, {"city", ComboBox2->Text()},
        {"area", ComboBox3->Text()}, {"town", Edit10->Text()},
    };
    for (const auto& [column, text] : address)
        if (!text.empty()) SetColumn(row, column, text);
    // Joined from the row rather than the boxes, so parts kept from before are included: with only
    // the town box filled, the stored prov, city, area and address still appear in the full text.
    SetColumn(row, "地址",
              FieldText(row, "prov") + FieldText(row, "city") + FieldText(row, "area") + FieldText(row, "town") +
                  FieldText(row, "address"));
    // Trim drops the separating space when only one of the two numbers is given.
    SetColumn(row, "电话", Trim(Edit6->Text() + " " + Edit5->Text()));
}

// ---- Taobao/Tmall shop

void TForm6::Button3Click(TObject*) {
    qlk::core::Session& session = Form1->RunSession();
    const std::string code = Edit2->Text();
    const std::size_t firstAmp = code.find('&');
    const std::string accessToken = code.substr(0, firstAmp);
    // Everything after the first '&' is kept as one piece, so a second '&' stays inside the
    // refresh part.
    const std::string refreshPart = firstAmp == std::string::npos ? std::string() : code.substr(firstAmp + 1);
    try {
        ReplyText = TrimLeft(Form1->MakerServerRequest(Form1->Label61, "addr.jsp",
                                                       "sess=" + accessToken + "&sbm=" + session.DeviceCode));
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("seller data of the Taobao shop not fetched", e);
        Application->MessageBox("数据获取失败！请检查网络是否已连接？", "提示信息", MB_OK);
        ActivationFailed = 1;
        return;
    }
    // Success is recognised by the quoted nick key; a reply without it ends here, before any row
    // is touched.
    if (!Contains(ReplyText, "\"nick\"")) {
        ShowMessage("授权失败，请稍后重试！");
        ActivationFailed = 1;
        return;
    }

    // Counted before the shop's row is written, so a shop being added now is not in the number.
    // WriteTaobaoShop and AddAllTaobaoShopsRow both receive this same earlier count.
    const int taobaoRows = qlk::shops::ShopsOfType(session.OrderConnection(), "TB");
    LastTaobaoNick = qlk::shops::TaobaoNick(ReplyText);
    const qlk::shops::Grant grant{ReplyText, accessToken, refreshPart,
                                  qlk::shops::AuthorisationTime(Form1->ServerNow()), RadioGroup3->Visible()};
    TADOTable& shop = StoredAccounts();
    qlk::shops::EditOrAppend(shop, LastTaobaoNick);
    qlk::shops::WriteTaobaoShop(shop, grant, taobaoRows);
    shop.Post();
    Form1->Label65->SetCaption(Form1->Label61->Caption());
    session.ProviderMode = 1;
    Form1->RadioGroup1->SetItemIndex(2);
    qlk::shops::AddAllTaobaoShopsRow(session.OrderConnection(), shop, taobaoRows);

    TADOQuery& users = *Form16->ADOQuery1;
    // Only a user row still named "admin" takes over the shop's nick; a row with another name
    // keeps it.
    if (users.Active() && !users.IsEmpty() && FieldText(users, "user") == "admin") {
        users.Edit();
        SetColumn(users, "user", LastTaobaoNick);
        users.Post();
    }

    qlk::shops::LoadSenderBoxes(*Form1, shop, SenderBoxes::Sixteen);

    CourierCodeList.clear();
    std::string subscriptions;
    try {
        // Sends the whole code text, refresh part included, unlike the seller request above. A
        // failure is only logged and does not set ActivationFailed, because the shop row is
        // already posted by now.
        subscriptions = Form1->MakerServerRequest(Form1->Label61, "waybserch1.jsp", "sess=" + code);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("e-waybill subscriptions of the Taobao shop not fetched", e);
    }
    ReplyText = TrimLeft(subscriptions);
    qlk::shops::CollectCourierCodes(ReplyText, "\"cp_code\"", 11, CourierCodeList);
    // Has to be tested before the chosen courier is added, since that entry would make the list
    // non-empty and hide that the reply held no subscription.
    if (CourierCodeList.empty()) SubscriptionFound = 0;

    AddChosenCourierCode();
}

// ---- Cainiao account of a seller without a Taobao shop

void TForm6::Button4Click(TObject*) {
    const std::string accessCode = Edit2->Text();
    CourierCodeList.clear();
    TADOTable& account = StoredAccounts();
    // Only positions the cursor; Edit waits until both reply checks below have passed, so a failed
    // request leaves no half-open edit.
    account.Locate("用户名", Variant("admin"), Form1->LocateOpts);

    // The transport has said what failed; an empty reply is its sign of a failed request.
    ReplyText = Form1->waybget(accessCode, "{}", "TMS_WAYBILL_SUBSCRIPTION_QUERY");
    if (ReplyText.empty()) {
        ShowMessage("网络连接失败！");
        ActivationFailed = 1;
        return;
    }
    // Looks only at the first 25 bytes, so a "false" further into the subscription data does not
    // count as a refusal.
    if (Contains(qlk::text::CutToBytes(ReplyText, 25), "false")) {
        // The window has no browser of its own to blank; the code box shows again.
        Panel5->Show();
        ShowMessage("请稍等几分钟待授权码生效后重试，您也可以先申请开通电子面单再进行授权！");
        ActivationFailed = 1;
        return;
    }
    qlk::shops::CollectCourierCodes(ReplyText, "\"cpCode\"", 10, CourierCodeList);
    AddChosenCourierCode();

    account.Edit();
    qlk::shops::WriteCainiaoAccount(account, ReplyText, accessCode);
    // Checked after the reply's data has been written, so the panel's values are used only when
    // the row still lacks sender details.
    if (qlk::shops::SenderIncomplete(account)) CopySenderPanelInto(account);
    qlk::shops::LoadSenderBoxes(*Form1, account, SenderBoxes::Eight);
    account.Post();

    Form1->RefreshShopList();
    Form1->RunSession().ProviderMode = 2;
}

// ---- Pinduoduo shop

void TForm6::Button2Click(TObject*) {
    const PddCodeText code = SplitPddCode(Edit2->Text());
    if (!PddTokenAccepted(code, PddApp::Shop, "pdd.refund.address.list.get")) return;

    // ReplyText here is the answer PddTokenAccepted has just received, which is why the token
    // check must come first.
    const qlk::shops::Grant grant{ReplyText, code.accessToken, code.refreshToken,
                                  qlk::shops::AuthorisationTime(Form1->ServerNow()), RadioGroup3->Visible()};
    TADOTable& shop = StoredAccounts();
    qlk::shops::EditOrAppend(shop, code.owner);
    qlk::shops::WritePddShop(shop, grant, code.owner);
    shop.Post();
    Form1->RunSession().ProviderMode = 4;

    // Both data sets are reread after the post, so that the Locate below works on current rows.
    Reopen(shop);
    TADOQuery& shops = *Form1->ADOQuerya;
    Reopen(shops);
    shops.Locate("用户名", Variant(code.owner), Form1->LocateOpts);
    Form1->DBLookupComboBox1->SetKeyValue(code.owner);
    Form1->DBLookupComboboxEh1->SetKeyValue(code.owner);
    // The close-up handler is called directly, so the new key gets the same handling as a shop the
    // user picks from the list.
    Form1->DBLookupComboBox1CloseUp(nullptr);
    Form1->RadioGroup1->SetItemIndex(2);
    qlk::shops::LoadSenderBoxes(*Form1, shops, SenderBoxes::Eight);
    if (!ChosenCourier().empty()) qlk::shops::EnableTemplatesByCourier(ChosenCourier());
    Form1->LocateShopAccount(TForm1::kScanPinduoduo);

    Edit2->SetText("");
    Close();
    ShowMessage(kAuthorised);
}

// ---- Pinduoduo e-waybill account of a seller without a Pinduoduo shop

void TForm6::Button6Click(TObject*) {
    const PddCodeText code = SplitPddCode(Edit2->Text());
    if (!PddTokenAccepted(code, PddApp::Waybill, "pdd.waybill.search")) return;

    TADOTable& account = StoredAccounts();
    qlk::shops::EditOrAppend(account, "admin");
    qlk::shops::WritePddWaybillAccount(account, {ReplyText, code.accessToken, code.refreshToken}, code.owner);
    Form1->RunSession().ProviderMode = 4;
    // The panel replaces the stored sender only when it has a phone of either kind, a province and
    // a name; otherwise the row keeps what it had.
    if ((!Edit5->Text().empty() || !Edit6->Text().empty()) && !ComboBox1->Text().empty() && !Edit4->Text().empty())
        CopySenderPanelInto(account);
    account.Post();

    // The account is already posted. With an incomplete sender the window stays open and Edit2
    // keeps the code, so the user can fill in the panel and confirm again.
    if (!SenderComplete()) return;
    TADOQuery& shops = *Form1->ADOQuerya;
    Reopen(shops);
    shops.First();
    qlk::shops::LoadSenderBoxes(*Form1, shops, SenderBoxes::Eight);
    if (!ChosenCourier().empty()) qlk::shops::EnableTemplatesByCourier(ChosenCourier());
    Edit2->SetText("");
    Close();
    ShowMessage(kAuthorised);
}

// ---- what the confirm step does after the Taobao and Cainiao finishers

void TForm6::EnableTemplatesByCodeList(const std::string& marker) {
    qlk::shops::EnableTemplatesByCodeList(CourierCodeList, marker);
}

// Judges the table's current row, so the cursor must still be on the account just written. The
// phone must be in the row itself, while a name typed in Edit4 is enough. When complete it clears
// the code box and shows Panel11; when not, it loads the stored address into the panel and asks
// the user to finish it.
bool TForm6::SenderComplete() {
    TDataSet& row = Accounts();
    const bool phone = !FieldText(row, "固话").empty() || !FieldText(row, "手机").empty();
    const bool name = !FieldText(row, "姓名").empty() || !Edit4->Text().empty();
    if (phone && name) {
        Edit2->SetText("");
        Panel11->Show();
        return true;
    }
    Label64->Show();
    Edit3->SetText(FieldText(row, "详址"));
    ComboBox1->SetText(FieldText(row, "省"));
    ComboBox2->SetText(FieldText(row, "城市"));
    ComboBox3->SetText(FieldText(row, "区县"));
    Edit10->SetText(FieldText(row, "街道"));
    // Hides Panel11 too, the opposite of the complete case.
    HideBranchBoxes();
    Panel10->Hide();
    ShowMessage(FieldText(row, "省").empty()
                    ? "因未审核，无法获取寄件信息，请输入寄件人地址电话，尽快联系快递网点审核！"
                    : "请补充确认寄件人信息！");
    return false;
}

void TForm6::RefreshAfterActivation() {
    Reopen(Accounts());
    TADOQuery& shops = *Form1->ADOQuerya;
    Reopen(shops);
    // With the courier group visible, the present shop stays selected if no Taobao nick is known
    // or item 1 was confirmed. Otherwise the lists move to LastTaobaoNick, which Button3Click sets
    // once the seller reply is accepted.
    if (RadioGroup3->Visible() && (LastTaobaoNick.empty() || RadioGroup2->ItemIndex() == 1)) {
        shops.Locate("用户名", Form1->DBLookupComboboxEh1->KeyValue(), Form1->LocateOpts);
    } else {
        shops.Locate("用户名", Variant(LastTaobaoNick), Form1->LocateOpts);
        Form1->DBLookupComboBox1->SetKeyValue(LastTaobaoNick);
        Form1->DBLookupComboboxEh1->SetKeyValue(LastTaobaoNick);
        Form1->DBLookupComboBox1CloseUp(nullptr);
    }
    Form1->LocateShopAccount(TForm1::kScanTaobao | TForm1::kScanOffline);
}
