#pragma once
// The multi-parcel waybill window.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"

class TForm27 : public TForm {
public:
    explicit TForm27(TComponent* owner);
    // Loads the freight defaults of section kyset into the print dialog.
    void FormCreate(TObject* sender);

    TBitBtn* BitBtn1;  // get the numbers
};

extern TForm27* Form27;
