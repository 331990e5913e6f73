#include "exchange/Unit18.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"

TForm18* Form18 = nullptr;

TForm18::TForm18(TComponent* owner) : TForm(owner) {
    SetName("Form18");
    SetCaption("订单导入");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 560, 360);
    const struct {
        TRadioButton*& button;
        const char* name;
        const char* caption;
    } kinds[] = {{RadioButton1, "RadioButton1", "微店报表"},
                 {RadioButton2, "RadioButton2", "普通报表"},
                 {RadioButton3, "RadioButton3", "加密订单文件"},
                 {RadioButton4, "RadioButton4", "京东报表"}};
    int top = 16;
    for (const auto& k : kinds) {
        k.button = qlk::core::Place<TRadioButton>(this, this, k.name, 16, top, 200, 20);
        k.button->SetCaption(k.caption);
        top += 26;
    }
    RadioButton1->SetChecked(true);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm18::FormCreate(TObject*) {
    const int mode = Form1->ImportMode;
    if (mode > 0) RadioButton2->SetChecked(true);
    if (mode == 3) RadioButton3->SetChecked(true);
    if (mode == 4) RadioButton4->SetChecked(true);
}
