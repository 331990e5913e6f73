// The order menu's ways into the waybill dialog and the multi-parcel window, and the main-window
// controls they rely on.
#include <algorithm>

#include "contents/domain/MergedOrder.h"
#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "waybill/domain/NumberBatch.h"
#include "waybill/domain/SubscriptionReply.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "shops/Unit6.h"
#include "waybill/Unit12.h"
#include "waybill/Unit27.h"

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

// False when the user may not go on (and was told why).
bool TForm1::OpenWaybillDialogHead(TObject* sender) {
    qlk::core::SetProgramDateFormats();
    HideBranchChoice = 0;
    if (!odedit()) return false;
    TabControl1Change(sender);
    TDataSet& templates = *Form2->MemTableEh1;
    if (!templates.Active() || templates.IsEmpty() || templates.FieldByName("group")->AsString() != "热敏") {
        Application->MessageBox("您选择的是普通模板，普通模板无法获取电子面单号！", "提示", MB_OK);
        return false;
    }
    Form5->PrintLinkMode = 0;
    return true;
}

void TForm1::N3Click(TObject* sender) {
    if (!OpenWaybillDialogHead(sender)) return;
    if (waybserch() == 1 && !Form6->Visible()) Form12->Show();
}

void TForm1::N30Click(TObject* sender) {
    if (!OpenWaybillDialogHead(sender)) return;
    TForm27& parcels = *Form27;
    // An order of several parcels holds their numbers where its label is, whichever row is current.
    int parcelCount = 0;
    if (MemTableEh1->Active() && !MemTableEh1->IsEmpty())
        if (const auto label = qlk::contents::ReadLabelRow(*ADOConnection2,
                                                           MemTableEh1->FieldByName("id")->AsLargeInt(), {"快递单号"}))
            parcelCount = qlk::waybill::NumberCount(label->Text("快递单号"));
    parcels.ComboBox8->SetItemIndex(parcelCount - 2);
    if (parcels.ComboBox8->ItemIndex() < 0) parcels.ComboBox8->SetItemIndex(0);
    if (waybserch() != 1 || Form6->Visible()) return;
    parcels.ComboBox1->Items()->Assign(*Form12->ComboBox1->Items());
    parcels.ComboBox1->SetItemIndex(Form12->ComboBox1->ItemIndex());
    parcels.Label7->SetCaption(Form12->Label6->Caption());
    if (qlk::waybill::IsUnlimitedCourier(Form12->Label4->Caption()) && !qlk::waybill::KeepsQuantity(BrandCode))
        parcels.Label7->SetCaption(qlk::waybill::kUnlimited);
    parcels.Show();
}
