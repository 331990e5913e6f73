#pragma once
// The courier-site branch-lookup window.
#include "platform/vcl/Forms.h"

class TForm8 : public TForm {
public:
    explicit TForm8(TComponent* owner);
};

extern TForm8* Form8;
