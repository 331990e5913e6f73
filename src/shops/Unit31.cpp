#include "shops/Unit31.h"

#include <initializer_list>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "shops/Unit6.h"

TForm31* Form31 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// Whether the shop table holds no row of `type` yet.
bool FirstOfKind(const char* type) {
    TADOQuery* query = Form1->ADOQuery3;
    query->Close();
    query->SQL()->Clear();
    query->SQL()->Add("select shopid from tuser where type=:type");
    query->Parameters()->ParamByName("type")->SetValue(std::string(type));
    query->Open();
    return query->IsEmpty();
}

}  // namespace

TForm31::TForm31(TComponent* owner) : TForm(owner) {
    SetName("Form31");
    SetCaption("店铺授权管理");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 714, 482);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "添加店铺", 8, 440, 80, 28);
    SpeedButton7 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton7", "开通电子面单", 96, 440, 100, 28);
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton5", "重新授权", 204, 440, 80, 28);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", "删除", 292, 440, 60, 28);
    Panel1 = PlaceHidden<TPanel>(this, this, "Panel1", 180, 150, 360, 120);
    PlaceCaptioned<TLabel>(this, Panel1, "Label1", "店铺类别：", 20, 36, 80, 20);
    ComboBox1 = Place<TComboBox>(this, Panel1, "ComboBox1", 100, 32, 160, 24);
    ComboBox1->Items()->Assign(
        std::vector<std::string>{"淘宝", "天猫", "拼多多", "阿里巴巴", "京东", "微店", "唯品会", "有赞", "蘑菇街", "楚楚街"});
    ComboBox1->SetText("淘宝");
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton4", "确定", 270, 30, 70, 28);
    SpeedButton25 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton25", "×", 330, 0, 30, 24);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton25->OnClick = [this](TObject* s) { SpeedButton25Click(s); };
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
}

void TForm31::SpeedButton1Click(TObject*) { Panel1->Show(); }

void TForm31::SpeedButton25Click(TObject*) { Panel1->Hide(); }

void TForm31::SpeedButton4Click(TObject*) {
    if (ComboBox1->ItemIndex() >= 3) {
        ShowMessage("暂未提供，可从商家后台批量导出后再订单导入！");
        return;
    }
    Form6->Panel11->SetBounds(s(1), s(100), Form6->Panel11->Width(), Form6->Panel11->Height());
    Form6->RadioGroup3->Hide();
    Form6->RadioGroup4->Hide();
    const std::string kind = ComboBox1->Text();
    if (kind == "淘宝" || kind == "天猫") {
        Form6->RadioGroup2->SetItemIndex(0);
        if (FirstOfKind("TB")) {
            Form6->RadioGroup3->Show();
            Form6->RadioGroup4->Show();
        }
    } else if (kind == "拼多多") {
        Form6->RadioGroup2->SetItemIndex(2);
        if (FirstOfKind("PIN_DUO_DUO")) {
            Form6->RadioGroup3->Show();
            Form6->RadioGroup4->Show();
        }
    }
    for (TControl* c : std::initializer_list<TControl*>{Form6->RadioGroup2, Form6->Label63, Form6->Panel14}) c->Hide();
    Form6->Panel13->Show();
    Panel1->Hide();
    Form6->ShowModal();
}

void TForm31::SpeedButton7Click(TObject*) {
    TDataSet& row = *Form1->ADOTable1;
    const std::string name = row.FieldByName("用户名")->AsString();
    const std::string lb = row.FieldByName("lb")->AsString();
    const std::string type = row.FieldByName("type")->AsString();
    const int ver = row.FieldByName("ver")->AsInteger();
    if (ver == 1 && name == "admin" && row.RecordCount() == 1) {
        ShowMessage("请添加一个线上店铺后再申请！");
        return;
    }
    if (name == "admin" && row.RecordCount() > 1) {
        ShowMessage("请使用线上店铺电子面单！");
        return;
    }
    Form6->Label63->Hide();
    Form6->Panel13->Hide();
    Form6->Panel14->Show();
    if (lb == "淘宝" || lb == "天猫") {
        Form6->RadioGroup2->SetItemIndex(0);
    } else if (lb == "拼多多") {
        Form6->RadioGroup2->SetItemIndex(2);
    } else if (lb == "线下") {
        Form6->RadioGroup2->SetItemIndex(3);
        Form6->Panel13->Show();
        Form6->Panel14->Hide();
    }
    if (ver == 1 || ((type == "TB" || type == "TM") && row.FieldByName("sesst")->AsString().empty()))
        Form6->SpeedButton9->Hide();
    Form6->RadioGroup3->Show();
    Form6->RadioGroup4->Show();
    Form1->TabControl1Change(nullptr);
    Form6->Panel5->Show();
    if (Form6->Edit3->Text().empty()) {
        Form6->Edit4->SetText(row.FieldByName("姓名")->AsString());
        Form6->Edit3->SetText(row.FieldByName("address")->AsString());
        Form6->Edit6->SetText(row.FieldByName("固话")->AsString());
        Form6->Edit5->SetText(row.FieldByName("手机")->AsString());
        Form6->ComboBox1->SetText(row.FieldByName("prov")->AsString());
        Form6->ComboBox2->SetText(row.FieldByName("city")->AsString());
        Form6->ComboBox3->SetText(row.FieldByName("area")->AsString());
        Form6->Edit10->SetText(row.FieldByName("town")->AsString());
    }
    Form6->RadioGroup2->SetVisible(!Visible());
    Form6->Label63->SetVisible(!Visible());
    Form6->ShowModal();
}
