#pragma once
// A form to put controls on, with dialogs answered only from the test's script.
#include <gtest/gtest.h>

#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "platform/vcl/Vcl.h"

class FormFixture : public ::testing::Test {
public:
    template <typename T>
    T* Make(TWinControl* parent = nullptr) {
        auto* c = new T(form);
        c->SetParent(parent ? parent : form);
        return c;
    }

    TForm* form = new TForm(nullptr);
    qlktest::ScriptedDialogs dialogs;

protected:
    ~FormFixture() override { delete form; }
};
