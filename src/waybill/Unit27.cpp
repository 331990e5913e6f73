/*
 * Builds the multi-parcel window, loads the saved freight defaults and makes a chosen branch the
 * account's. The defaults go from the settings file into the print dialog's controls and are
 * copied from there to Form12 and to this window, so the three start alike. Branches are read from
 * the reply Form12 keeps, and the choice is written to Form1's account table. Form1, Form12 and
 * the print dialog's controls must therefore exist before the create event.
 */
#include "waybill/Unit27.h"

#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "waybill/BranchChoice.h"
#include "waybill/FreightPanel.h"
#include "waybill/Unit12.h"

TForm27* Form27 = nullptr;

TForm27::TForm27(TComponent* owner) : TForm(owner) {
    SetName("Form27");
    SetCaption("一单多包");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 408, 315);
    // The drag area ends at 378, short of the close button at 382, so a press on the button is not
    // taken as a drag.
    SetDragArea(Rect(0, 0, s(378), s(25)));
    using qlk::core::Place;
    using qlk::core::PlaceCaptioned;
    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 408, 25);
    Image1->SetStretch(true);
    Image1->Canvas()->Brush()->Color = static_cast<TColor>(0x8B5A2B);
    Image1->Canvas()->FillRect(Rect(0, 0, s(408), s(25)));
    TLabel* title = PlaceCaptioned<TLabel>(this, this, "Label8", "一单多包", 10, 5, 120, 16);
    title->SetTransparent(true);
    title->Font()->SetColor(clWhite);
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", "×", 382, 1, 24, 23);
    SpeedButton3->SetFlat(true);
    SpeedButton3->OnClick = [this](TObject*) { Close(); };

    PlaceCaptioned<TLabel>(this, this, "Label1", "网点名称：", 16, 40, 70, 16);
    ComboBox1 = Place<TComboBox>(this, this, "ComboBox1", 88, 36, 230, 24);
    ComboBox1->SetStyle(csDropDownList);
    PlaceCaptioned<TLabel>(this, this, "Label6", "余量:", 326, 40, 34, 16);
    Label7 = Place<TLabel>(this, this, "Label7", 360, 40, 46, 16);
    Label7->Font()->SetColor(clRed);
    PlaceCaptioned<TLabel>(this, this, "Label2", "取号数量：", 16, 72, 70, 16);
    ComboBox8 = Place<TComboBox>(this, this, "ComboBox8", 88, 68, 80, 24);
    // Gives 14 entries, 2 to 15; the drop-down count of 15 shows them all without scrolling.
    for (int n = 2; n <= 15; ++n) ComboBox8->Items()->Add(std::to_string(n));
    ComboBox8->SetDropDownCount(15);
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    // The count shares the branch handler, so changing it reads and writes the chosen branch
    // again.
    ComboBox8->OnChange = [this](TObject* s) { ComboBox1Change(s); };

    GroupBox1 = PlaceCaptioned<TGroupBox>(this, this, "GroupBox1", "快运参数设置（选填，普通快递一般无需设置）", 12,
                                          100, 382, 160);
    // These controls have to be in place before FormCreate, which copies the loaded values into
    // them.
    qlk::waybill::PlaceFreightControls(*this, GroupBox1);

    BitBtn1 = PlaceCaptioned<TBitBtn>(this, this, "BitBtn1", "确定", 210, 272, 86, 30);
    BitBtn2 = PlaceCaptioned<TBitBtn>(this, this, "BitBtn2", "取消", 306, 272, 86, 30);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject*) { Close(); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm27::FormCreate(TObject*) {
    TIniFile ini(qlk::core::SettingsFile(Form1->AppDir));
    const qlk::waybill::FreightControls print = qlk::waybill::PrintDialogFreight();
    const struct {
        TEdit* edit;
        const char* key;
        const char* fallback;
    } texts[] = {{print.Edit5, "weit", "0"},
                 {print.Edit6, "volu", "0"},
                 {print.Edit7, "paym", "0"},
                 {print.Edit8, "pacg", "纸箱"},
                 {print.Edit9, "payv", "0"}};
    // The fallback stands in for a missing key: with no saved settings the weight is 0 and the
    // packing 纸箱.
    for (const auto& t : texts) t.edit->SetText(ini.ReadString("kyset", t.key, t.fallback));
    const struct {
        TComboBox* box;
        const char* key;
        int fallback;
    } indexes[] = {{print.ComboBox2, "detype", 0},
                   {print.ComboBox3, "prtype", 0},
                   {print.ComboBox4, "butype", 1},
                   {print.ComboBox5, "retype", 0},
                   {print.ComboBox7, "patype", 1}};
    // These are stored as item positions, so reordering a list changes what a saved value means. A
    // missing butype or patype selects the second item, the others the first.
    for (const auto& i : indexes) i.box->SetItemIndex(ini.ReadInteger("kyset", i.key, i.fallback));
    print.ComboBox6->SetText(ini.ReadString("kyset", "gotype", ""));
    // The goods category is stored as text. For this one the item at index 1 is selected as well,
    // here and on Form12, so it must stay second in both lists.
    if (print.ComboBox6->Text() == "易碎品") {
        print.ComboBox6->SetItemIndex(1);
        Form12->ComboBox6->SetItemIndex(1);
    }
    // Both copies come after all loading; a value put into the print dialog later would not reach
    // the other two windows.
    qlk::waybill::CopyFreightValues(print, *Form12);
    qlk::waybill::CopyFreightValues(print, *this);
}

void TForm27::ComboBox1Change(TObject*) {
    TForm1& main = *Form1;
    // The index is still -1 when a count is picked before any branch, and then there is nothing to
    // write.
    if (main.ProviderMode == 3 || ComboBox1->ItemIndex() < 0) return;
    const auto branch = qlk::waybill::ReadChosenBranch(Form12->SubscriptionJson, ComboBox1->ItemIndex(),
                                                       qlk::waybill::KeysFor(main.ProviderMode));
    // A branch without a quantity leaves the previous number showing. Unlike the dialog's handler,
    // this one does not touch BrandCode.
    if (branch && branch->values.quantity) Label7->SetCaption(*branch->values.quantity);
    qlk::waybill::WriteChosenBranch(*main.ADOTable1, branch, ComboBox1->Text());
    main.RefreshShopList();
}
