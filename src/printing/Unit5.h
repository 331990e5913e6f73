#pragma once
// The print dialog.
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* owner);
    void FormCreate(TObject* sender);
    // Shows or hides the freight panel.
    void SpeedButton3Click(TObject* sender);

    TLabel* Label9;  // remaining numbers of the chosen branch, beside "单号余量："
    // State of the exchange with the print component; the waybill dialogs' commands reset it.
    int PrintLinkMode = 0;
    // Freight values as waybill requests insert them: grams, cubic centimetres, code words and
    // ready fragments; set before each request from the freight controls.
    std::string FreightWeight, FreightVolume, FreightCargo, FreightReceipt;
    std::string FreightDelivery, FreightPayment, FreightProduct;
    TBitBtn* BitBtn2;            // 确定
    TSpeedButton* SpeedButton3;  // 快运参数设置︽ / ︾
    TPanel* Panel5;              // freight panel
    TEdit* Edit5;                // weight
    TEdit* Edit6;                // volume
    TEdit* Edit7;                // insured value
    TEdit* Edit8;                // packing
    TEdit* Edit9;                // to-pay freight
    TComboBox* ComboBox2;        // delivery
    TComboBox* ComboBox3;        // transport
    TComboBox* ComboBox4;        // business
    TComboBox* ComboBox5;        // receipt
    TComboBox* ComboBox6;        // goods category
    TComboBox* ComboBox7;        // freight type
};

extern TForm5* Form5;
