#include "exchange/Unit20.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"

TForm20* Form20 = nullptr;

TForm20::TForm20(TComponent* owner) : TForm(owner) {
    SetName("Form20");
    SetCaption("订单导出");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 460, 300);
    RadioGroup1 = qlk::core::Place<TRadioGroup>(this, this, "RadioGroup1", 16, 16, 420, 200);
    RadioGroup1->Items()->Assign(std::vector<std::string>{"标准格式", "快递批量格式", "平台批量发货格式"});
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm20::FormCreate(TObject*) { RadioGroup1->SetItemIndex(Form1->ExportFormat); }
