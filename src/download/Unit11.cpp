#include "download/Unit11.h"

#include "core/FormBuild.h"

TForm11* Form11 = nullptr;

TForm11::TForm11(TComponent* owner) : TForm(owner) {
    SetName("Form11");
    SetCaption("发货");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 600, 420);
    SpeedButton5 = qlk::core::PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton5", "发货", 480, 380, 100, 28);
    Timer1 = qlk::core::Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
}
