#pragma once
// The notice window: the maker's notice page in a borderless window.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TForm17 : public TForm {
public:
    explicit TForm17(TComponent* owner);

    TPanel* Panel2;               // title bar
    TSpeedButton* SpeedButton1;   // close
    TImage* Image1;               // close glyph while closing is not allowed
    TImage* Image2;               // close glyph when it is
    TPanel* Panel1;               // holds the page (the browser control comes with the notices)
    TTimer* Timer1;
    int CloseState = 0;
};

extern TForm17* Form17;
