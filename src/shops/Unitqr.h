#pragma once
// The shop QR-code window.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TFormqr : public TForm {
public:
    explicit TFormqr(TComponent* owner);
    TImage* Image1;
};

extern TFormqr* Formqr;
