#pragma once
// The first-use tour: a balloon that points at the download button, then at 订单录入, then at
// 快递单打印.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm33 : public TForm {
public:
    explicit TForm33(TComponent* owner);
    void FormCreate(TObject* sender);
    void Button1Click(TObject* sender);

    TImage* Image1;
    TLabel* Label1;
    TButton* Button1;  // OK
    int TourStep = 0;
};

extern TForm33* Form33;
