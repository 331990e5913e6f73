#pragma once
// The shop management window.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"

class TForm31 : public TForm {
public:
    explicit TForm31(TComponent* owner);
    TSpeedButton* SpeedButton5;  // 重新授权
    TSpeedButton* SpeedButton2;  // 删除
};

extern TForm31* Form31;
