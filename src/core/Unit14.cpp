#include "core/Unit14.h"

#include "core/FormBuild.h"

TForm14* Form14 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceHidden;

TForm14::TForm14(TComponent* owner) : TForm(owner) {
    SetName("Form14");
    SetCaption("   订单处理中，请稍等...");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetColor(15780518);
    qlk::core::SetDesignSize(this, 280, 53);
    Label1 = Place<TLabel>(this, this, "Label1", 60, 10, 160, 13);
    Label1->SetAlignment(taCenter);
    Label1->SetCaption("正在生成内件信息...");
    Button1 = PlaceHidden<TButton>(this, this, "Button1", 106, 30, 76, 22);
    Button1->SetCaption("OK");
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm14::FormCreate(TObject*) {
    SetTop((Screen->Height() - Height()) / 2 - s(100));
    Label1->SetCaption("");
}
