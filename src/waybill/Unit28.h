#pragma once
// The parcel chooser of multi-parcel orders.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm28 : public TForm {
public:
    explicit TForm28(TComponent* owner);

    TComboBox* ComboBox1;  // 快递单号: 全部 and the order's numbers
};

extern TForm28* Form28;
