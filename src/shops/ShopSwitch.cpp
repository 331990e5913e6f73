// Making a shop current: its sender data in the settings page's boxes, its tokens, the waybill
// account that serves it, a template tab that fits that account, the provider and the goods list.
#include <functional>
#include <initializer_list>

#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "shops/Unit2.h"
#include "shops/domain/ProviderRule.h"

namespace {

enum class SwitchFrom { SettingsPage, OrderPage };

// Writes `value` unless the column already reads so, so an empty box leaves a null column null.
void Put(TDataSet& row, const char* column, const std::string& value) {
    if (FieldText(row, column) != value) row.FieldByName(column)->SetAsString(value);
}

// `text` without its first occurrence of `part` (case-sensitive); an empty part removes nothing.
std::string WithoutFirst(std::string text, const std::string& part) {
    if (part.empty()) return text;
    if (const size_t at = text.find(part); at != std::string::npos) text.erase(at, part.size());
    return text;
}

// A new shop without a contact takes the one shown for the shop before it; one without an
// address takes the whole address shown before.
void TakeOverShownSender(TForm1& f, TDataSet& shop) {
    if (FieldText(shop, "姓名").empty() && FieldText(shop, "固话").empty() && FieldText(shop, "手机").empty()) {
        shop.Edit();
        Put(shop, "姓名", f.Edit1->Text());
        Put(shop, "固话", f.Edit4->Text());
        Put(shop, "手机", f.Edit10->Text());
        shop.Post();
    }
    // Empty boxes have no address to give: a row of the older layout keeps its 地址 for conversion.
    const std::string shown =
        f.Edit26->Text() + f.Edit27->Text() + f.Edit28->Text() + f.Edit29->Text() + f.Edit3->Text();
    if (FieldText(shop, "address").empty() && !shown.empty()) {
        shop.Edit();
        Put(shop, "地址", shown);
        Put(shop, "prov", f.Edit26->Text());
        Put(shop, "city", f.Edit27->Text());
        Put(shop, "area", f.Edit28->Text());
        Put(shop, "town", f.Edit29->Text());
        Put(shop, "address", f.Edit3->Text());
        shop.Post();
    }
}

// A row of the older layout kept its address in 省, 城市, 区县, 街道, 详址 and the whole of it in
// 地址; the parts move to the newer columns and 地址 is rebuilt from them.
void ConvertOldAddress(TForm1& f, TDataSet& shop) {
    if (FieldText(shop, "prov").empty()) {
        shop.Edit();
        Put(shop, "prov", FieldText(shop, "省"));
        Put(shop, "city", FieldText(shop, "城市"));
        Put(shop, "area", FieldText(shop, "区县"));
        Put(shop, "town", FieldText(shop, "街道"));
        shop.Post();
        f.Edit26->SetText(FieldText(shop, "prov"));
        f.Edit27->SetText(FieldText(shop, "city"));
        f.Edit28->SetText(FieldText(shop, "area"));
        f.Edit29->SetText(FieldText(shop, "town"));
    }
    shop.Edit();
    const std::string whole = FieldText(shop, "地址");
    const std::string city = FieldText(shop, "city");
    if (whole == FieldText(shop, "详址")) {
        Put(shop, "address", whole);
    } else if (!city.empty() && whole.find(city) != std::string::npos) {
        std::string rest = whole;
        for (const char* part : {"city", "prov", "area", "town"}) {
            rest = WithoutFirst(rest, FieldText(shop, part));
            Put(shop, "地址", rest);
        }
        Put(shop, "address", rest);
    } else {
        Put(shop, "address", whole);
    }
    Put(shop, "地址",
        FieldText(shop, "prov") + FieldText(shop, "city") + FieldText(shop, "area") + FieldText(shop, "town") +
            FieldText(shop, "address"));
    shop.Post();
    f.Edit3->SetText(FieldText(shop, "address"));
}

void LoadSenderBoxes(TForm1& f, TDataSet& shop) {
    const std::pair<TEdit*, const char*> boxes[] = {
        {f.Edit3, "address"}, {f.Edit26, "prov"},   {f.Edit27, "city"}, {f.Edit28, "area"}, {f.Edit29, "town"},
        {f.Edit4, "固话"},    {f.Edit10, "手机"},   {f.Edit5, "邮编"},  {f.Edit6, "签名"},  {f.Edit7, "网址"},
        {f.Edit8, "自定义1"}, {f.Edit9, "自定义2"}, {f.Edit12, "备注"},
    };
    for (const auto& [box, column] : boxes) box->SetText(FieldText(shop, column));
}

void ShowDownloadControls(TForm1& f) {
    for (TControl* c : std::initializer_list<TControl*>{f.Label6, f.ComboBox5, f.SpeedButton10, f.SpeedButton70})
        c->Show();
}

void SwitchShop(TForm1& f, SwitchFrom from) {
    const bool settingsPage = from == SwitchFrom::SettingsPage;
    TDataSet& shop = *f.ADOQuerya;
    if (!shop.Active() || shop.IsEmpty()) return;

    // A shop downloaded in this run refreshes from its watermark unless a full download is due.
    const bool refresh = shop.FieldByName("down")->AsInteger() == 1 && f.ComboBox5->ItemIndex() == 0 &&
                         f.Download.FullDownloadStart == 0;
    f.SpeedButton10->SetCaption(refresh ? "刷新" : "下载");
    f.Download.FullDownload = refresh ? 0 : 1;
    if (!settingsPage) {
        if (f.DBLookupComboboxEh1->Text() == "admin")
            f.ComboBox5->SetItemIndex(0);
        else
            ShowDownloadControls(f);
        f.SpeedButton22->Click();
    }

    TakeOverShownSender(f, shop);
    f.Edit1->SetText(FieldText(shop, "姓名"));
    f.Edit11->SetText(FieldText(shop, "始发地"));
    f.Edit2->SetText(FieldText(shop, "单位名称"));
    if (settingsPage && FieldText(shop, "address").empty()) ConvertOldAddress(f, shop);
    LoadSenderBoxes(f, shop);

    f.ShopSess = FieldText(shop, "sess");
    f.Link.PddAccessToken = f.ShopSess;
    if (settingsPage) {
        f.LoadPddPair(TForm1::PddPair::A);
        f.Link.PddGatewayUrl = qlk::core::PddRouterUrl();
    }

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
void SelectFirstFittingTab(TForm1& f, TMemTableEh& catalogue,
                           const std::function<bool(const qlk::shops::TemplateKeys&)>& fits) {
    TTabControl& tabs = *f.TabControl1;
    for (int i = 0; i < tabs.Tabs()->Count(); ++i) {
        if (!catalogue.Locate("name", Variant(tabs.Tabs()->Strings(i)), f.LocateOpts)) continue;
        if (fits({FieldText(catalogue, "code"), FieldText(catalogue, "id"), FieldText(catalogue, "numbo")})) {
            tabs.SetTabIndex(i);
            return;
        }
    }
}

}  // namespace

void TForm1::DBLookupComboBox1CloseUp(TObject*) { SwitchShop(*this, SwitchFrom::SettingsPage); }

void TForm1::DBLookupComboboxEh1CloseUp(TObject*) { SwitchShop(*this, SwitchFrom::OrderPage); }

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
    if ((scans & kScanPinduoduo) && lb == "拼多多")
        SelectFirstFittingTab(*this, *catalogue,
                              [&](const auto& t) { return qlk::shops::FitsPinduoduoAccount(t, courier); });
    if ((scans & kScanTaobao) && type == "TB")
        SelectFirstFittingTab(*this, *catalogue,
                              [&](const auto& t) { return qlk::shops::FitsTaobaoAccount(t, courier); });
    if ((scans & kScanOffline) && lb == "线下")
        SelectFirstFittingTab(*this, *catalogue, [&](const auto& t) {
            return qlk::shops::FitsOfflineAccount(t, offlineTabs == OfflineTabs::AnyWaybill);
        });
}
