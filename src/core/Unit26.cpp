#include "core/Unit26.h"

#include <functional>

#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "shops/Unit2.h"

TForm26* Form26 = nullptr;

namespace {

bool StartsWithPdd(const std::string& id) { return id.rfind("pdd", 0) == 0; }

// Selects the first tab whose template passes `fits`; the catalogue stays on the last template
// looked at.
void SelectFirstFittingTab(const std::function<bool(TDataSet& templ)>& fits) {
    TTabControl* tabs = Form1->TabControl1;
    TMemTableEh* catalogue = Form2->MemTableEh1;
    for (int i = 0; i < tabs->Tabs()->Count(); ++i) {
        catalogue->Locate("name", Variant(tabs->Tabs()->Strings(i)));
        if (fits(*catalogue)) {
            tabs->SetTabIndex(i);
            return;
        }
    }
}

}  // namespace

TForm26::TForm26(TComponent* owner) : TForm(owner) {
    SetName("Form26");
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm26::FormCreate(TObject*) {
    FormatSettings.DateSeparator = '-';
    FormatSettings.ShortDateFormat = "yyyy-MM-dd";
    if (Form1->UpdaterStarted == 1) return;
    TForm1& main = *Form1;
    const std::string lastShop = TIniFile(qlk::core::SettingsFile(main.AppDir)).ReadString("secna", "lcomi", "admin");
    main.DBLookupComboboxEh1->SetKeyValue(lastShop);
    TDataSet& shop = *main.ADOQuerya;
    if (!shop.Active() || !main.ADOTable1->Active()) return;
    if (main.DBLookupComboboxEh1->KeyValue().ToString() == "admin" && shop.FieldByName("ver")->AsInteger() == 0) {
        for (TControl* control : std::initializer_list<TControl*>{main.Label6, main.ComboBox5, main.SpeedButton10, main.SpeedButton70})
            control->SetVisible(false);
    }

    TADOTable& accounts = *main.ADOTable1;
    const std::string shopId = shop.FieldByName("shopid")->AsString();
    const std::string shopName = shop.FieldByName("用户名")->AsString();
    if (!shopId.empty()) {
        if (shopId != accounts.FieldByName("用户名")->AsString()) accounts.Locate("用户名", Variant(shopId));
    } else if (shopName == "admin") {
        accounts.Locate("密码", Variant("1"));
    } else {
        accounts.Locate("密码;type", std::vector<Variant>{"1", shop.FieldByName("type")->AsString()});
    }

    const std::string lb = accounts.FieldByName("lb")->AsString();
    const std::string type = accounts.FieldByName("type")->AsString();
    const std::string courier = accounts.FieldByName("快递")->AsString();
    TMemTableEh& catalogue = *Form2->MemTableEh1;
    if (catalogue.Active()) {
        auto field = [](TDataSet& t, const char* name) { return t.FieldByName(name)->AsString(); };
        if (lb == "拼多多")
            SelectFirstFittingTab([&](TDataSet& t) {
                return (field(t, "code") == courier && StartsWithPdd(field(t, "id"))) || field(t, "numbo") == "PD";
            });
        if (type == "TB")
            SelectFirstFittingTab([&](TDataSet& t) {
                return (field(t, "code") == courier && !StartsWithPdd(field(t, "id"))) || field(t, "numbo").empty();
            });
        if (lb == "线下")
            SelectFirstFittingTab([&](TDataSet& t) { return field(t, "numbo") == "OT" || field(t, "numbo") == "KT"; });
    }

    const std::string numbo = catalogue.Active() && !catalogue.IsEmpty() ? catalogue.FieldByName("numbo")->AsString() : "";
    main.ApplyProviderRule(type, numbo, false);
}
