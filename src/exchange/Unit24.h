#pragma once
// Backup, restore and encrypted export; Label1's caption chooses the mode.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm24 : public TForm {
public:
    explicit TForm24(TComponent* owner);

    TLabel* Label1;              // 数据备份 / 数据恢复 / 订单导出
    TRadioButton* RadioButton1;  // backup
    TRadioButton* RadioButton2;  // restore
    TEdit* Edit1;                // file
    TSpeedButton* SpeedButton6;
    TTimer* Timer1;
};

extern TForm24* Form24;
