#pragma once
// The notice window: the maker's notice page in a borderless window. When it opens by itself
// after the login, its close button works only after a few seconds.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/web/WebBrowser.h"

class TForm17 : public TForm {
public:
    explicit TForm17(TComponent* owner);
    void Timer1Timer(TObject* sender);
    void SpeedButton1Click(TObject* sender);
    void Panel2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel2MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    TPanel* Panel2;              // title bar
    TSpeedButton* SpeedButton1;  // close
    TImage* Image1;              // close glyph while closing is not allowed
    TImage* Image2;              // close glyph when it is
    TPanel* Panel1;              // holds the page
    TCppWebBrowser* CppWebBrowser1;
    TTimer* Timer1;
    // 1 closing allowed, 2 an early close was refused, anything else not allowed yet.
    int CloseState = 0;
};

extern TForm17* Form17;
