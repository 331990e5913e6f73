#include "contents/Unit8.h"

#include "core/FormBuild.h"

TForm8* Form8 = nullptr;

TForm8::TForm8(TComponent* owner) : TForm(owner) {
    SetName("Form8");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 900, 600);
}
