#pragma once
// The seller-centre web-page order reader.
#include "platform/vcl/Forms.h"

class TForm19 : public TForm {
public:
    explicit TForm19(TComponent* owner);
};

extern TForm19* Form19;
