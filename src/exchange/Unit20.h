#pragma once
// The export dialog; its Tag chooses the export.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TForm20 : public TForm {
public:
    explicit TForm20(TComponent* owner);
    void FormCreate(TObject* sender);

    TRadioGroup* RadioGroup1;  // format
};

extern TForm20* Form20;
