#pragma once
// The report-file import window; getnames builds package-contents texts.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm18 : public TForm {
public:
    explicit TForm18(TComponent* owner);
    void FormCreate(TObject* sender);

    TRadioButton* RadioButton1;
    TRadioButton* RadioButton2;
    TRadioButton* RadioButton3;  // encrypted order file
    TRadioButton* RadioButton4;
};

extern TForm18* Form18;
