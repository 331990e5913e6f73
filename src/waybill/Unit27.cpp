#include "waybill/Unit27.h"

#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "printing/Unit5.h"

TForm27* Form27 = nullptr;

TForm27::TForm27(TComponent* owner) : TForm(owner) {
    SetName("Form27");
    SetCaption("一单多包");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 520, 380);
    BitBtn1 = qlk::core::PlaceCaptioned<TBitBtn>(this, this, "BitBtn1", "获取单号", 400, 340, 100, 28);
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
}
