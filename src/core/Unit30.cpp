#include "core/Unit30.h"

#include "core/FormBuild.h"

TForm30* Form30 = nullptr;

TForm30::TForm30(TComponent* owner) : TForm(owner) {
    SetName("Form30");
    SetCaption("正在处理，请稍等...");
    SetBorderStyle(bsSingle);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetColor(14929343);
    qlk::core::SetDesignSize(this, 271, 20);
}
