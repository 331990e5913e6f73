#pragma once
// The report-file import window; getnames builds package-contents texts.
#include <string>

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

    // The package-contents piece of the order list's current row, which the caller has in edit
    // or insert state: may put the goods' short name into 品名 and always rewrites 规格 without the
    // filter words (src/contents/LineContents.cpp). From a worker thread it runs on the UI thread.
    std::string getnames();
};

extern TForm18* Form18;
