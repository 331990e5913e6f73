#pragma once
// Created after the login: restores the last shop, its account row, its template tab and the
// waybill provider.
#include "platform/vcl/Forms.h"

class TForm26 : public TForm {
public:
    explicit TForm26(TComponent* owner);
    void FormCreate(TObject* sender);
};

extern TForm26* Form26;
