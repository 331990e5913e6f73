#include "download/Unit29.h"

#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"

TForm29* Form29 = nullptr;

TForm29::TForm29(TComponent* owner) : TForm(owner) {
    SetName("Form29");
    SetCaption("提示");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 380, 160);
    CheckBox1 = qlk::core::PlaceCaptioned<TCheckBox>(
        this, this, "CheckBox1", "以后不再提示（可在基础设置中设置是否再次显示）", 16, 120, 350, 20);
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm29::FormCreate(TObject*) {
    Form1->ShipPromptLinked = 0;
    if (Form1->NoShipPrompt == 1) CheckBox1->SetChecked(true);
    Form1->ShipPromptLinked = 1;
    CheckLinked = 1;
}

void TForm29::CheckBox1Click(TObject*) {
    Form1->ShipPromptLinked = 0;
    TIniFile(qlk::core::SettingsFile(Form1->AppDir)).WriteInteger("pacid", "f29ck1", CheckBox1->Checked() ? 1 : 0);
    if (CheckLinked == 1) Form1->CheckBox48->SetChecked(!CheckBox1->Checked());
    Form1->ShipPromptLinked = 1;
}
