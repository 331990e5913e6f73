#include "exchange/Unit24.h"

#include "core/FormBuild.h"

TForm24* Form24 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm24::TForm24(TComponent* owner) : TForm(owner) {
    SetName("Form24");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 480, 240);
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "数据备份", 16, 8, 120, 20);
    RadioButton1 = PlaceCaptioned<TRadioButton>(this, this, "RadioButton1", "数据备份", 16, 50, 120, 20);
    RadioButton2 = PlaceCaptioned<TRadioButton>(this, this, "RadioButton2", "数据恢复", 150, 50, 120, 20);
    Edit1 = Place<TEdit>(this, this, "Edit1", 16, 90, 440, 24);
    SpeedButton6 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton6", "确定", 360, 190, 100, 28);
    Timer1 = qlk::core::Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
}
