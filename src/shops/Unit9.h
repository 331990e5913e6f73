#pragma once
// The general embedded-browser window (previews, grant pages).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TForm9 : public TForm {
public:
    explicit TForm9(TComponent* owner);
    void FormCreate(TObject* sender);

    TPanel* Panel3;  // address bar
    TPanel* Panel1;  // holds the page (the browser control comes with the window's issue)
    int AdminVer = 0;
    int AdminTbid = 0;
};

extern TForm9* Form9;
