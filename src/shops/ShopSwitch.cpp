// Making a shop current: its sender data in the settings page's boxes, its tokens, the waybill
// account that serves it, a template tab that fits that account, the provider and the goods list.
#include <functional>
#include <initializer_list>

#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "shops/Activation.h"
#include "shops/Unit2.h"
#include "shops/domain/ProviderRule.h"

namespace {

// Where the shop was chosen. The settings page also converts old addresses, loads the Pinduoduo
// pair and reloads the goods list; the order page updates the download controls and takes the
// focus to its grid.
enum class SwitchFrom { SettingsPage, OrderPage };

void SwitchShop(TForm1& f, SwitchFrom from) {
    const bool settingsPage = from == SwitchFrom::SettingsPage;
    TDataSet& shop = *f.ADOQuerya;
    if (!shop.Active() || shop.IsEmpty()) return;

    // A shop downloaded in this run refreshes from its watermark unless a full download is due.
    const bool refresh = shop.FieldByName("down")->AsInteger() == 1 && f.ComboBox5->ItemIndex() == 0 &&
                         f.Download.FullDownloadStart == 0;
    // The caption and FullDownload are two views of one decision: "刷新" goes with 0, "下载" with 1. A
    // shop whose "down" is 1 still gets a full download when ComboBox5 is not on its first entry
    // or FullDownloadStart is not 0.
    f.SpeedButton10->SetCaption(refresh ? "刷新" : "下载");
    f.Download.FullDownload = refresh ? 0 : 1;
    if (!settingsPage) {
        if (f.DBLookupComboboxEh1->Text() == "admin") f.ComboBox5->SetItemIndex(0);
        f.ShowDownloadControls(!f.LocalShopWithoutService());
        f.SpeedButton22->Click();
    }

    // This has to run before LoadSenderBoxes, which fills the same boxes from the row; afterwards
    // the texts shown until now would be gone.
    bool senderWritten =
        qlk::shops::TakeOverShownSender(shop, {f.Edit1->Text(), f.Edit4->Text(), f.Edit10->Text(), f.Edit26->Text(),
                                               f.Edit27->Text(), f.Edit28->Text(), f.Edit29->Text(), f.Edit3->Text()});
    // Checked after the takeover, so an address just written from the boxes is not converted
    // again.
    if (settingsPage && FieldText(shop, "address").empty()) {
        qlk::shops::ConvertOldAddress(shop);
        senderWritten = true;
    }
    // The shop may be its own account: labels print the account table's sender.
    if (senderWritten && f.ADOTable1->Active()) f.RefreshAccountTable();
    qlk::shops::LoadSenderBoxes(f, shop, qlk::shops::SenderBoxes::Sixteen);

    f.ShopSess = FieldText(shop, "sess");
    // The same session text is stored twice, whatever the shop's platform, so both copies must
    // change together on a switch.
    f.Link.PddAccessToken = f.ShopSess;
    if (settingsPage) {
        f.LoadPddPair(TForm1::PddPair::A);
        f.Link.PddGatewayUrl = qlk::core::PddRouterUrl();
    }

    // All three selectors get the name, so they agree whichever of them was used.
    const std::string name = FieldText(shop, "用户名");
    for (TDBLookupComboBox* selector : {f.DBLookupComboBox1, f.DBLookupComboBox2, f.DBLookupComboboxEh1})
        selector->SetKeyValue(name);
    if (!settingsPage) f.DBGridEh1->SetFocus();
    if (settingsPage && f.SpeedButton2->Tag() == 1) f.SpeedButton22->Click();

    if (settingsPage)
        f.SelectShopAccount(TForm1::OfflineTabs::CainiaoOrCourier, !f.Visible());
    else
        f.SelectShopAccount(TForm1::OfflineTabs::AnyWaybill);

    if (settingsPage && f.ADOConnection1->Connected()) f.ReloadGoodsList();
}

// Selects the first tab whose template fits; the catalogue stays on the last template a tab
// named. A tab that names no template never fits.
void SelectFirstFittingTab(TTabControl& tabs, TMemTableEh& catalogue,
                           const std::function<bool(const qlk::shops::TemplateKeys&)>& fits) {
    // The leftmost fitting tab wins. With tabs A, B and C, where A does not fit and B is not in
    // the catalogue, a fitting C gives index 2. If none fits, the chosen tab stays.
    for (int i = 0; i < tabs.Tabs()->Count(); ++i) {
        if (!catalogue.Locate("name", Variant(tabs.Tabs()->Strings(i)))) continue;
        if (fits({FieldText(catalogue, "code"), FieldText(catalogue, "id"), FieldText(catalogue, "numbo")})) {
            tabs.SetTabIndex(i);
            return;
        }
    }
}

}  // namespace

void TForm1::DBLookupComboBox1CloseUp(TObject*) { SwitchShop(*this, SwitchFrom::SettingsPage); }

void TForm1::DBLookupComboboxEh1CloseUp(TObject*) { SwitchShop(*this, SwitchFrom::OrderPage); }

// The account is located first, because the provider rule reads the type from the row the account
// table then stands on. The startup rule goes by the account's type and "sesst" alone; the
// ordinary one also takes the current template's "numbo", or an empty text when there is no
// template.
void TForm1::SelectShopAccount(OfflineTabs offlineTabs, bool startupRule) {
    if (!ADOQuerya->Active() || ADOQuerya->IsEmpty() || !ADOTable1->Active() || ADOTable1->IsEmpty()) return;
    LocateShopAccount(kScanPinduoduo | kScanTaobao | kScanOffline, offlineTabs);

    TADOTable& accounts = *ADOTable1;
    const std::string type = FieldText(accounts, "type");
    if (startupRule) {
        ApplyStartupProviderRule(type, FieldText(accounts, "sesst"));
        return;
    }
    TMemTableEh* catalogue = Form2 ? Form2->MemTableEh1 : nullptr;
    const bool onTemplate = catalogue && catalogue->Active() && !catalogue->IsEmpty();
    ApplyProviderRule(type, onTemplate ? FieldText(*catalogue, "numbo") : "", false);
}

// A shop with a "shopid" uses the account of that name. Without one, "admin" takes an account
// whose "密码" is "1" whatever its type, and other shops one marked "1" of their own type. The tab
// scans then work on the row the table stands on, and are skipped while the template window or its
// catalogue is not available.
void TForm1::LocateShopAccount(unsigned scans, OfflineTabs offlineTabs) {
    TDataSet& shop = *ADOQuerya;
    TADOTable& accounts = *ADOTable1;
    if (!shop.Active() || shop.IsEmpty() || !accounts.Active() || accounts.IsEmpty()) return;

    const std::string shopId = FieldText(shop, "shopid");
    if (!shopId.empty()) {
        if (FieldText(accounts, "用户名") != shopId) accounts.Locate("用户名", Variant(shopId), LocateOpts);
    } else if (FieldText(shop, "用户名") == "admin") {
        accounts.Locate("密码", Variant("1"), LocateOpts);
    } else {
        accounts.Locate("密码;type", std::vector<Variant>{"1", FieldText(shop, "type")}, LocateOpts);
    }

    const std::string lb = FieldText(accounts, "lb");
    const std::string type = FieldText(accounts, "type");
    const std::string courier = FieldText(accounts, "快递");
    TMemTableEh* catalogue = Form2 ? Form2->MemTableEh1 : nullptr;
    if (!catalogue || !catalogue->Active()) return;
    // The scans test different columns, so more than one can run, and the later fit stands: an
    // account with type "TB" and lb "线下" is scanned as Taobao first, then as offline.
    if ((scans & kScanPinduoduo) && lb == "拼多多")
        SelectFirstFittingTab(*TabControl1, *catalogue,
                              [&](const auto& t) { return qlk::shops::FitsPinduoduoAccount(t, courier); });
    if ((scans & kScanTaobao) && type == "TB")
        SelectFirstFittingTab(*TabControl1, *catalogue,
                              [&](const auto& t) { return qlk::shops::FitsTaobaoAccount(t, courier); });
    if ((scans & kScanOffline) && lb == "线下")
        SelectFirstFittingTab(*TabControl1, *catalogue, [&](const auto& t) {
            return qlk::shops::FitsOfflineAccount(t, offlineTabs == OfflineTabs::AnyWaybill);
        });
}
