#pragma once
// The program started as a user starts it, for driving the authorisation window and the browser
// window: shop rows put into the table, the embedded browser probe and pages scripted, the window
// shown modally with a script that looks at it and closes it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Unit1.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/web/ScriptedWeb.h"
#include "shops/PageLaunch.h"
#include "shops/Unit6.h"
#include "shops/Unit9.h"

namespace qlktest {

// Bases of the platforms' pages when deploy.ini names none (the devserver stand-ins).
inline const std::string kStandIn = "http://127.0.0.1:18080/";

class AuthorisationTest : public ::testing::Test {
protected:
    AuthorisationTest() {
        qlk::shops::SetEmbeddedBrowserProbe([this] { return browserUsable_; });
    }
    ~AuthorisationTest() override { qlk::shops::SetEmbeddedBrowserProbe({}); }

    // Starts the program with `rows` (statements on order.dba) besides the installed admin row.
    void Start(const std::string& rows = "") {
        if (!rows.empty()) Execute(folder_.OrderDb(), rows);
        program_ = std::make_unique<StartedProgram>(folder_);
        program_->Start();
        Form1->FirstRun = 0;
    }

    // Makes the shop row named `name` the current row of the shop table.
    static void UseShop(const std::string& name) {
        Form1->ADOTable1->Close();
        Form1->ADOTable1->Open();
        ASSERT_TRUE(Form1->ADOTable1->Locate("用户名", Variant(name))) << name;
    }

    // Shows the window modally; `look` runs while it is up, then the window is closed.
    void ShowWindow(const std::function<void(TForm6&)>& look = {}) {
        Dialogs().AnswerModal([look](TCustomForm& form) {
            if (look) look(dynamic_cast<TForm6&>(form));
            form.SetModalResult(mrCancel);
        });
        Form6->ShowModal();
    }

    // The maker's host root as the program holds it.
    static std::string MakerRoot() { return Form1->Label80->Caption(); }

    ScriptedDialogs& Dialogs() { return program_->Dialogs(); }
    RecordedShell& Shell() { return program_->Shell(); }
    FakeHttpServer& Server() { return program_->Server(); }

    qlk::web::ScriptedWeb& Web() { return program_->Web(); }

    bool browserUsable_ = true;
    ProgramFolder folder_;
    std::unique_ptr<StartedProgram> program_;
};

}  // namespace qlktest
