#include "shops/Unitqr.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"

TFormqr* Formqr = nullptr;

TFormqr::TFormqr(TComponent* owner) : TForm(owner) {
    SetName("Formqr");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 300, 320);
    Image1 = qlk::core::Place<TImage>(this, this, "Image1", 25, 25, 250, 250);
}

void TForm1::SpeedButton19Click(TObject*) {}
