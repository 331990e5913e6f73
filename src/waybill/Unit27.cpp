#include "waybill/Unit27.h"

#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "gateways/BranchChoice.h"
#include "printing/FreightPanel.h"
#include "printing/Unit5.h"
#include "waybill/Unit12.h"

TForm27* Form27 = nullptr;

TForm27::TForm27(TComponent* owner) : TForm(owner) {
    SetName("Form27");
    SetCaption("一单多包");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 520, 380);
    using qlk::core::Place;
    using qlk::core::PlaceCaptioned;
    PlaceCaptioned<TLabel>(this, this, "Label1", "网点名称:", 16, 44, 70, 16);
    ComboBox1 = Place<TComboBox>(this, this, "ComboBox1", 90, 40, 260, 24);
    ComboBox1->SetStyle(csDropDownList);
    PlaceCaptioned<TLabel>(this, this, "Label6", "余量:", 360, 44, 40, 16);
    Label7 = Place<TLabel>(this, this, "Label7", 400, 44, 100, 16);
    PlaceCaptioned<TLabel>(this, this, "Label2", "取号数量:", 16, 76, 70, 16);
    ComboBox8 = Place<TComboBox>(this, this, "ComboBox8", 90, 72, 80, 24);
    for (int n = 2; n <= 15; ++n) ComboBox8->Items()->Add(std::to_string(n));
    ComboBox8->SetDropDownCount(15);
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    ComboBox8->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    BitBtn1 = PlaceCaptioned<TBitBtn>(this, this, "BitBtn1", "获取单号", 400, 340, 100, 28);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm27::FormCreate(TObject*) {
    TIniFile ini(qlk::core::SettingsFile(Form1->AppDir));
    TForm5& print = *Form5;
    const struct {
        TEdit* edit;
        const char* key;
        const char* fallback;
    } texts[] = {{print.Edit5, "weit", "0"}, {print.Edit6, "volu", "0"}, {print.Edit7, "paym", "0"},
                 {print.Edit8, "pacg", "纸箱"}, {print.Edit9, "payv", "0"}};
    for (const auto& t : texts) t.edit->SetText(ini.ReadString("kyset", t.key, t.fallback));
    const struct {
        TComboBox* box;
        const char* key;
        int fallback;
    } indexes[] = {{print.ComboBox2, "detype", 0}, {print.ComboBox3, "prtype", 0}, {print.ComboBox4, "butype", 1},
                   {print.ComboBox5, "retype", 0}, {print.ComboBox7, "patype", 1}};
    for (const auto& i : indexes) i.box->SetItemIndex(ini.ReadInteger("kyset", i.key, i.fallback));
    print.ComboBox6->SetText(ini.ReadString("kyset", "gotype", ""));
    if (print.ComboBox6->Text() == "易碎品") {
        print.ComboBox6->SetItemIndex(1);
        Form12->ComboBox6->SetItemIndex(1);
    }
    qlk::printing::CopyFreightValues(print, *Form12);
}

void TForm27::ComboBox1Change(TObject*) {
    TForm1& main = *Form1;
    if (main.ProviderMode == 3 || ComboBox1->ItemIndex() < 0) return;
    const auto branch = qlk::gateways::ReadChosenBranch(main, Form12->SubscriptionJson, ComboBox1->ItemIndex());
    if (branch && branch->values.quantity) Label7->SetCaption(*branch->values.quantity);
    qlk::gateways::WriteChosenBranch(main, branch, ComboBox1->Text());
}
