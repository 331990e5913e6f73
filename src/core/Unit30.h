#pragma once
// A caption-only busy window for maintenance commands.
#include "platform/vcl/Forms.h"

class TForm30 : public TForm {
public:
    explicit TForm30(TComponent* owner);
};

extern TForm30* Form30;
