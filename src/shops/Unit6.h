#pragma once
// The shop and waybill-account authorisation dialog.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm6 : public TForm {
public:
    explicit TForm6(TComponent* owner);

    TRadioGroup* RadioGroup2;  // hidden: the interface the dialog works on
    TRadioGroup* RadioGroup3;  // 选择快递（授权开通电子面单）
    TRadioGroup* RadioGroup4;  // 免审直接使用电子面单
    TLabel* Label63;
    TLabel* Label3;
    TLabel* Label4;
    TEdit* Edit2;  // authorisation code
    TEdit* Edit5;  // sender mobile
    TPanel* Panel3;   // 粘贴
    TPanel* Panel13;  // 获取接口授权
};

extern TForm6* Form6;
