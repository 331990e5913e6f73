#pragma once
// The waybill dialog.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm12 : public TForm {
public:
    explicit TForm12(TComponent* owner);
    void FormCreate(TObject* sender);
    void SpeedButton3Click(TObject* sender);

    TSpeedButton* SpeedButton5;  // get the waybill number
    TSpeedButton* SpeedButton3;  // freight panel
    TPanel* Panel5;              // freight panel
    TComboBox* ComboBox1;        // branch
    TTimer* Timer2;              // batch run
};

extern TForm12* Form12;
