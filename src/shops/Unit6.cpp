#include "shops/Unit6.h"

#include "core/FormBuild.h"

TForm6* Form6 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

TForm6::TForm6(TComponent* owner) : TForm(owner) {
    SetName("Form6");
    SetCaption("店铺授权");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 620, 460);
    RadioGroup2 = PlaceHidden<TRadioGroup>(this, this, "RadioGroup2", 8, 8, 600, 40);
    RadioGroup2->Items()->Assign(std::vector<std::string>{"淘宝天猫接口", "非淘菜鸟接口", "拼多多店铺接口", "拼多多线下接口"});
    RadioGroup3 = PlaceCaptioned<TRadioGroup>(this, this, "RadioGroup3", "选择快递（授权开通电子面单）", 8, 56, 600, 60);
    RadioGroup4 = PlaceCaptioned<TRadioGroup>(this, this, "RadioGroup4", "免审直接使用电子面单", 8, 124, 600, 40);
    Label63 = Place<TLabel>(this, this, "Label63", 8, 172, 600, 16);
    Label3 = PlaceCaptioned<TLabel>(this, this, "Label3", "授权码：", 8, 200, 60, 16);
    Label4 = PlaceCaptioned<TLabel>(this, this, "Label4", "授权码：", 8, 230, 60, 16);
    Edit2 = Place<TEdit>(this, this, "Edit2", 72, 196, 440, 24);
    Panel3 = PlaceCaptioned<TPanel>(this, this, "Panel3", "粘贴", 520, 196, 60, 24);
    Panel13 = PlaceCaptioned<TPanel>(this, this, "Panel13", "获取接口授权", 8, 260, 160, 32);
    Edit5 = Place<TEdit>(this, this, "Edit5", 72, 300, 200, 24);
}
