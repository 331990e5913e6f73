#include "shops/Unit4.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"

TForm4* Form4 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm4::TForm4(TComponent* owner) : TForm(owner), query_(std::make_unique<TADOQuery>()) {
    SetName("Form4");
    SetCaption("发货单模板设置");
    qlk::core::SetDesignSize(this, 600, 420);
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    ADOQuery1->SQL()->SetText("select name,id,默认 from report where (\"group\"='发货单') order by sort");
    SpeedButton6 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton6", "编辑", 8, 380, 70, 28);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "预览", 86, 380, 70, 28);
}
