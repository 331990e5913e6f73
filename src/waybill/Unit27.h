#pragma once
// The multi-parcel waybill window.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm27 : public TForm {
public:
    explicit TForm27(TComponent* owner);
    // Loads the freight defaults of section kyset into the print dialog.
    void FormCreate(TObject* sender);
    // A branch or parcel count was chosen: the chosen branch becomes the account's branch.
    void ComboBox1Change(TObject* sender);

    TComboBox* ComboBox1;  // 网点名称
    TLabel* Label7;        // remaining numbers, beside "余量:"
    TComboBox* ComboBox8;  // 取号数量
    TBitBtn* BitBtn1;      // get the numbers
};

extern TForm27* Form27;
