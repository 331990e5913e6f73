#include "waybill/Unit28.h"

#include "core/FormBuild.h"

TForm28* Form28 = nullptr;

TForm28::TForm28(TComponent* owner) : TForm(owner) {
    SetName("Form28");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 360, 300);
}
