#include "exchange/Unit21.h"

#include "core/FormBuild.h"

TForm21* Form21 = nullptr;

TForm21::TForm21(TComponent* owner) : TForm(owner) {
    SetName("Form21");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 700, 480);
    Timer1 = qlk::core::Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(110);
}
