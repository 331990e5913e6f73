#include "printing/Unit5.h"

#include "core/FormBuild.h"
#include "printing/FreightPanel.h"

TForm5* Form5 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm5::TForm5(TComponent* owner) : TForm(owner) {
    SetName("Form5");
    SetCaption("打印");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 420, 420);
    PlaceCaptioned<TLabel>(this, this, "Label8", "单号余量：", 8, 120, 70, 16);
    Label9 = Place<TLabel>(this, this, "Label9", 80, 120, 100, 16);
    BitBtn2 = PlaceCaptioned<TBitBtn>(this, this, "BitBtn2", "确定", 120, 305, 80, 28);
    SpeedButton3 =
        PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", qlk::printing::kFreightOpen, 8, 148, 140, 24);
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    Panel5 = Place<TPanel>(this, this, "Panel5", 8, 176, 400, 125);
    TEdit** const edits[] = {&Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Edit" + std::to_string(i + 5);
        *edits[i] = Place<TEdit>(this, Panel5, name.c_str(), 8, 8 + i * 23, 120, 21);
    }
    TComboBox** const boxes[] = {&ComboBox2, &ComboBox3, &ComboBox4, &ComboBox5, &ComboBox6, &ComboBox7};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "ComboBox" + std::to_string(i + 2);
        *boxes[i] = Place<TComboBox>(this, Panel5, name.c_str(), 200, 8 + i * 19, 180, 19);
    }
    qlk::printing::FillFreightLists(*this);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm5::FormCreate(TObject*) { qlk::printing::CollapseFreightPanel(SpeedButton3); }

void TForm5::SpeedButton3Click(TObject*) {
    qlk::printing::ToggleFreightPanel({SpeedButton3,
                                       Panel5,
                                       nullptr,
                                       {BitBtn2},
                                       305,
                                       180,
                                       368,
                                       255,
                                       "仅用于快运公司，如已获取单号新设置参数无效，如需改变请先取消单号！"},
                                      this);
}
