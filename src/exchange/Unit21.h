#pragma once
// The column-mapped import window.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TForm21 : public TForm {
public:
    explicit TForm21(TComponent* owner);
    TTimer* Timer1;  // one row per tick
};

extern TForm21* Form21;
