/*
 * Builds the prompt's controls in code and turns its two answers into work on the main window,
 * reached through Form1. One answer switches the status tab and clicks the main window's
 * SpeedButton12; the other reads the list again and puts the cursor back near its row. The tick
 * box is saved to the settings file and mirrored on the main window, with ShipPromptLinked at 0
 * while that happens.
 */
#include "download/Unit29.h"

#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"

TForm29* Form29 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm29::TForm29(TComponent* owner) : TForm(owner) {
    SetName("Form29");
    SetCaption("提示");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 357, 118);
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 0, 357, 118);
    Panel1->SetAlign(alClient);
    // The tick box stands as far above the bottom edge as the text below the top.
    Label1 = PlaceCaptioned<TLabel>(this, Panel1, "Label1", "可立即发货或随后选未发货标签后点发货按钮，是否现在发货？",
                                    12, 14, 333, 30);
    Label1->SetAutoSize(false);
    Label1->SetWordWrap(true);
    BitBtn2 = PlaceCaptioned<TBitBtn>(this, Panel1, "BitBtn2", "是", 92, 50, 75, 25);
    BitBtn3 = PlaceCaptioned<TBitBtn>(this, Panel1, "BitBtn3", "否", 190, 50, 75, 25);
    CheckBox1 = PlaceCaptioned<TCheckBox>(this, Panel1, "CheckBox1", "以后不再提示（可在基础设置中设置是否再次显示）",
                                          12, 80, 333, 22);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TForm29::FormCreate(TObject*) {
    Form1->ShipPromptLinked = 0;
    // CheckLinked is still 0 here, so if this tick raises OnClick, the handler only saves the
    // setting and leaves CheckBox48 alone.
    if (Form1->NoShipPrompt == 1) CheckBox1->SetChecked(true);
    Form1->ShipPromptLinked = 1;
    CheckLinked = 1;
}

void TForm29::CheckBox1Click(TObject*) {
    Form1->ShipPromptLinked = 0;
    TIniFile(qlk::core::SettingsFile(Form1->AppDir)).WriteInteger("pacid", "f29ck1", CheckBox1->Checked() ? 1 : 0);
    // The two boxes have opposite senses: a tick here stores 1 and clears CheckBox48.
    if (CheckLinked == 1) Form1->CheckBox48->SetChecked(!CheckBox1->Checked());
    Form1->ShipPromptLinked = 1;
}

void TForm29::BitBtn2Click(TObject*) {
    TForm1& main = *Form1;
    main.TabControl2->SetTabIndex(2);
    if (Tag() == 1) {
        TDataSet& orders = *main.ADOQuery1;
        // The tid is taken before the tab change and looked up after it; a closed or empty query
        // gives an empty one.
        const std::string tid =
            orders.Active() && !orders.IsEmpty() ? orders.FieldByName("tid")->AsString() : std::string();
        main.TabControl2Change(main.TabControl2);
        if (main.MemTableEh1->Active()) main.MemTableEh1->Locate("tid", Variant(tid), main.LocateOpts);
    } else {
        main.TabControl2Change(main.TabControl2);
    }
    main.SpeedButton12->Click();
    Close();
}

void TForm29::BitBtn3Click(TObject*) {
    TMemTableEh& grid = *Form1->MemTableEh1;
    const int row = grid.RecNo();
    // The print has ended: the list reads its statement anew, so the printed orders leave a tab
    // of unprinted ones.
    if (Form1->ADOQuery1->Active()) {
        Form1->ADOQuery1->Close();
        Form1->ADOQuery1->Open();
    }
    grid.Close();
    grid.Open();
    // Row 5 of 5 with 4 rows left becomes row 4, while row 2 stays 2.
    if (grid.RecordCount() > 1) grid.SetRecNo(row < grid.RecordCount() ? row : row - 1);
    Close();
}

void TForm29::FormCloseQuery(TObject*, bool& canClose) {
    // A Tag set for one showing does not carry over to the next.
    SetTag(0);
    canClose = true;
}
