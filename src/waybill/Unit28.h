#pragma once
// The parcel chooser of multi-parcel orders.
#include "platform/vcl/Forms.h"

class TForm28 : public TForm {
public:
    explicit TForm28(TComponent* owner);
};

extern TForm28* Form28;
