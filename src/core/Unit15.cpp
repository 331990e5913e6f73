#include "core/Unit15.h"

#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "platform/os/IniFiles.h"

TForm15* Form15 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm15::TForm15(TComponent* owner) : TForm(owner) {
    SetName("Form15");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poDesktopCenter);
    qlk::core::SetDesignSize(this, 401, 233);
    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "登录", 16, 8, 60, 20);
    Label3 = PlaceCaptioned<TLabel>(this, this, "Label3", "账号：", 80, 60, 50, 20);
    ComboBox1 = Place<TComboBox>(this, this, "ComboBox1", 140, 56, 180, 24);
    ComboBox1->SetStyle(csDropDownList);
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "密码：", 80, 100, 50, 20);
    Edit2 = Place<TEdit>(this, this, "Edit2", 140, 96, 180, 24);
    Edit2->SetPasswordChar('*');
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "确定", 110, 180, 80, 32);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton5", "取消", 210, 180, 80, 32);
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TForm15::FormCreate(TObject*) {
    LoginFullWidth = Width();
    SetWidth(0);
}

void TForm15::FormCloseQuery(TObject*, bool& canClose) {
    canClose = LoginState == 2 || qlk::core::EndRequested();
}

void TForm15::SpeedButton1Click(TObject*) {
    const std::string user = ComboBox1->Text();
    TMemTableEh* users = Form16->MemTableEh1;
    if (users->Active() && !users->IsEmpty()) {
        if (!users->Locate("user", Variant(user)) || users->FieldByName("pass")->AsString() != Edit2->Text()) {
            ShowMessage("      密码错误！    ");
            return;
        }
    }
    TIniFile(qlk::core::SettingsFile(Form1->AppDir)).WriteString("login", "item", user);
    LoginState = 2;
    SetModalResult(mrOk);
}

void TForm15::SpeedButton5Click(TObject*) {
    Form1->ReleasePrintEngine();
    Form1->SetBorderStyle(bsNone);
    Form1->SetWindowState(wsNormal);
    Form1->SetWidth(0);
    qlk::core::EndProgram();
    SetModalResult(mrCancel);
}
