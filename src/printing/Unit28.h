#pragma once
// The parcel chooser of multi-parcel orders: one number or all of them, before the print dialog.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm28 : public TForm {
public:
    explicit TForm28(TComponent* owner);
    // 确认: the choice to the print dialog, which then opens.
    void BitBtn2Click(TObject* sender);
    // 取消
    void BitBtn3Click(TObject* sender);
    void SpeedButton4Click(TObject* sender);

    TImage* Image1;              // title strip
    TLabel* Label1;              // 一单多包
    TSpeedButton* SpeedButton4;  // close
    TLabel* Label2;              // the notice
    TComboBox* ComboBox1;        // 快递单号: 全部 and the order's numbers, or a typed number
    TBitBtn* BitBtn2;            // 确认
    TBitBtn* BitBtn3;            // 取消
};

extern TForm28* Form28;
