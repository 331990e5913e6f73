#pragma once
// The first-use tour window.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm33 : public TForm {
public:
    explicit TForm33(TComponent* owner);
    void FormCreate(TObject* sender);

    TImage* Image1;
    TLabel* Label1;
    TButton* Button1;  // OK
    int TourStep = 0;
};

extern TForm33* Form33;
