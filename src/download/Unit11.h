#pragma once
// The ship dialog.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TForm11 : public TForm {
public:
    explicit TForm11(TComponent* owner);
    TSpeedButton* SpeedButton5;  // ship the ticked orders
    TTimer* Timer1;
};

extern TForm11* Form11;
