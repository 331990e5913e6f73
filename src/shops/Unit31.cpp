#include "shops/Unit31.h"

#include "core/FormBuild.h"

TForm31* Form31 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm31::TForm31(TComponent* owner) : TForm(owner) {
    SetName("Form31");
    SetCaption("店铺授权管理");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 760, 480);
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton5", "重新授权", 8, 440, 80, 28);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", "删除", 96, 440, 60, 28);
}
