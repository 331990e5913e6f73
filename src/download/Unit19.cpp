#include "download/Unit19.h"

#include "core/FormBuild.h"

TForm19* Form19 = nullptr;

TForm19::TForm19(TComponent* owner) : TForm(owner) {
    SetName("Form19");
    qlk::core::SetDesignSize(this, 1000, 700);
}
