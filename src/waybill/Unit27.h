#pragma once
// The multi-parcel waybill window "一单多包": one waybill number per parcel of the current order.
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm27 : public TForm {
public:
    explicit TForm27(TComponent* owner);
    // Loads the freight defaults of section kyset into the print dialog.
    void FormCreate(TObject* sender);
    // A branch or parcel count was chosen: the chosen branch becomes the account's branch.
    void ComboBox1Change(TObject* sender);
    // 确定: takes one number per parcel and stores them all in the order.
    void BitBtn1Click(TObject* sender);

    // The parcel count of the press in hand.
    int ParcelCount = 0;
    TImage* Image1;              // title strip, drags the window
    TSpeedButton* SpeedButton3;  // close
    TComboBox* ComboBox1;        // 网点名称
    TLabel* Label7;              // remaining numbers, beside "余量:"
    TComboBox* ComboBox8;        // 取号数量
    TGroupBox* GroupBox1;        // freight values
    TEdit* Edit5;                // weight, KG
    TEdit* Edit6;                // volume, M3
    TEdit* Edit8;                // packing
    TEdit* Edit7;                // insured value
    TEdit* Edit9;                // to-pay freight
    TComboBox* ComboBox6;        // goods category
    TComboBox* ComboBox7;        // freight type
    TComboBox* ComboBox2;        // delivery
    TComboBox* ComboBox3;        // transport
    TComboBox* ComboBox4;        // business
    TComboBox* ComboBox5;        // receipt
    TBitBtn* BitBtn1;            // 确定
    TBitBtn* BitBtn2;            // 取消
};

extern TForm27* Form27;
