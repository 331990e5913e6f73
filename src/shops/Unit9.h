#pragma once
// The general embedded-browser window (previews, grant pages).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/web/WebBrowser.h"

class TForm9 : public TForm {
public:
    explicit TForm9(TComponent* owner);
    void FormCreate(TObject* sender);
    // Shows `address` in the window's browser, filling the window, and shows the window.
    void OpenPage(const std::string& address);

    TPanel* Panel3;  // address bar
    TPanel* Panel1;  // holds the page
    TCppWebBrowser* CppWebBrowser1;
    int AdminVer = 0;
    int AdminTbid = 0;
};

extern TForm9* Form9;
