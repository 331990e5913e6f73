// The order menu's way into the waybill dialog, and the main-window controls it relies on.
#include <algorithm>

#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "shops/Unit6.h"
#include "waybill/Unit12.h"

void TForm1::CreateWaybillGatewayControls() {
    using qlk::core::PlaceCaptioned;
    SpeedButton7 = PlaceCaptioned<TSpeedButton>(this, TabSheet2, "SpeedButton7", "设置电子面单", 240, 8, 100, 28);
    SpeedButton32 = PlaceCaptioned<TSpeedButton>(this, TabSheet2, "SpeedButton32", "店铺授权管理", 346, 8, 100, 28);
    SpeedButton7->OnClick = [](TObject*) { Form31->SpeedButton7->Click(); };
    SpeedButton32->OnClick = [](TObject*) { Form31->Show(); };
    N3->OnClick = [this](TObject* s) { N3Click(s); };
}

void TForm1::RefreshShopList() {
    ShopListRecNo = ADOQuerya->RecNo();
    ADOQuerya->Close();
    ADOQuerya->Open();
    // A list that lost rows keeps its last row in place of one beyond its end.
    if (ShopListRecNo > 0) ADOQuerya->SetRecNo(std::min(ShopListRecNo, ADOQuerya->RecordCount()));
}

void TForm1::N3Click(TObject* sender) {
    qlk::core::SetProgramDateFormats();
    HideBranchChoice = 0;
    if (!odedit()) return;
    TabControl1Change(sender);
    TDataSet& templates = *Form2->MemTableEh1;
    if (!templates.Active() || templates.IsEmpty() || templates.FieldByName("group")->AsString() != "热敏") {
        Application->MessageBox("您选择的是普通模板，普通模板无法获取电子面单号！", "提示", MB_OK);
        return;
    }
    Form5->PrintLinkMode = 0;
    if (waybserch() == 1 && !Form6->Visible()) Form12->Show();
}
