#include "shops/Unit26.h"

#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"

TForm26* Form26 = nullptr;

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
    // The start switched to the list's first row; the shop shown must be the one whose tokens,
    // sender and goods are in use, in every selector.
    main.DBLookupComboBox1CloseUp(main.DBLookupComboBox1);
    if (main.LocalShopWithoutService()) main.ShowDownloadControls(false);

    main.SelectShopAccount(TForm1::OfflineTabs::CainiaoOrCourier);
}
