#pragma once
// The splash window with its growing bar; it hands over to the login dialog.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TForm22 : public TForm {
public:
    explicit TForm22(TComponent* owner);
    void Timer1Timer(TObject* sender);
    void PaintBackground();

    TImage* Image1;  // background
    TImage* Image3;  // empty bar
    TImage* Image2;  // filled bar
    TTimer* Timer1;

    int LoginReady = 0;     // 1 when the login dialog may be shown
    int UpdatePending = 0;  // 1 while a self-update runs: the login stays at zero width
};

extern TForm22* Form22;
