#pragma once
// The shop QR-code window: the QR image of the shop's web address from the QR image service,
// saved as qr.bmp beside the program.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/web/WebBrowser.h"

class TFormqr : public TForm {
public:
    explicit TFormqr(TComponent* owner);
    void CppWebBrowser1DocumentComplete(TObject* sender, const std::string& url);
    void SpeedButton1Click(TObject* sender);  // 确定: saves qr.bmp

    TCppWebBrowser* CppWebBrowser1;
    TPanel* Panel1;
    TSpeedButton* SpeedButton1;
};

extern TFormqr* Formqr;
