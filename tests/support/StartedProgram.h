#pragma once
// The program started in a temporary program folder as a user starts it: the windows created in
// start-up order with the login answered, against the fake maker's server, with program starts
// recorded and pages served by a scripted browser engine. Destroys the windows afterwards. For
// test programs that link the system.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeServices.h"
#include "ProgramFolder.h"
#include "RecordingEngine.h"
#include "ScriptedDialogs.h"
#include "app/Program.h"
#include "core/StartupCleanup.h"
#include "core/Unit15.h"
#include "platform/os/Files.h"
#include "platform/os/System.h"
#include "platform/os/Threads.h"
#include "platform/web/ScriptedWeb.h"

namespace qlktest {

// What the fake maker's server answers at start-up: the server clock and version "770".
inline void ScriptStartupExchange(FakeHttpServer& server) {
    for (const char* base : {"/qlkdata/", "/qlkdata/qk/"}) {
        server.Script(std::string(base) + "startup.jsp", "1702281600123t770,test");
        server.Script(std::string(base) + "noticea.jsp", "0");
    }
}

// Answers the login dialog as a user with the initial password does.
inline void LogIn(TCustomForm& form) {
    auto& login = dynamic_cast<TForm15&>(form);
    login.Edit2->SetText("480957");
    login.SpeedButton1->Click();
}

// The program handed over to the updater once: qlkup started with "3283", the folder of the
// databases in use (the program folder unless `dataDir` names a share) and this process's id,
// and the program file parked beside it.
inline bool HandedOver(const RecordedShell& shell, const ProgramFolder& folder, std::string dataDir = {}) {
    if (dataDir.empty()) dataDir = folder.Path().string() + "/";
    const std::vector<std::string> arguments = {"3283", "--databases", dataDir, "--pid",
                                                std::to_string(qlk::os::CurrentProcessId())};
    const auto& starts = shell.Starts();
    return starts.size() == 1 && starts[0].program == folder.File("qlkup").string() &&
           starts[0].arguments == arguments && std::filesystem::exists(folder.File("qlkdesk.dll")) &&
           !std::filesystem::exists(folder.File("qlkdesk"));
}

class StartedProgram {
public:
    explicit StartedProgram(const ProgramFolder& folder) : folder_(folder), services_(folder.Path()) {
        const std::filesystem::path program = folder.File("qlkdesk");
        std::ofstream(program).put('\n');
        qlk::os::SetProgramFile(program.string());
        qlk::os::SetArguments({});
        ScriptStartupExchange(services_.Server());
        // Per-user settings (the report designer's) go into the test's folder, not the home.
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) previousConfigHome_ = previous;
        setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
        // So does what the machine keeps of itself (its boots).
        if (const char* previous = std::getenv("XDG_STATE_HOME")) previousStateHome_ = previous;
        OnMachine(folder.File("machine-state"));
    }
    // What the machine the program runs on keeps of itself is in `state`; call before Start.
    void OnMachine(const std::filesystem::path& state) { setenv("XDG_STATE_HOME", state.c_str(), 1); }
    // The real print engine instead of the recording one; call before Start.
    void UseOwnPrintEngine() { engine_.UseOwnEngine(); }
    ~StartedProgram() {
        if (!ranWhole_) qlk::app::DestroyForms();
        qlk::os::SetProgramFile("");
        if (previousConfigHome_)
            setenv("XDG_CONFIG_HOME", previousConfigHome_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (previousStateHome_)
            setenv("XDG_STATE_HOME", previousStateHome_->c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Creates the windows; the login is answered unless start-up ends before it.
    void Start(bool expectLogin = true) {
        if (expectLogin) dialogs_.AnswerModal(LogIn);
        qlk::app::CreateForms();
        HoldAuthorisationOffer();
        WaitForStartupCleanup();
    }
    // The start's clean-up runs beside the windows: the tests meet the files as it leaves them.
    // Only its own calls to the windows run meanwhile, not the event loop.
    static void WaitForStartupCleanup() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (qlk::core::StartupCleanupRunning() && std::chrono::steady_clock::now() < until) {
            TThread::CheckSynchronize();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Runs the program as its entry does, from the single-instance check to the run's own end,
    // with the login answered and `messageLoop` in place of the message loop. The run destroys
    // its windows itself.
    int Run(const std::function<void()>& messageLoop) {
        qlk::os::InstanceLock::SetLockFolder(folder_.Path().string());
        dialogs_.AnswerModal(LogIn);
        ranWhole_ = true;
        return qlk::app::RunProgram([&] {
            HoldAuthorisationOffer();
            messageLoop();
        });
    }
    // Whether the login armed the authorisation dialog.
    bool AuthorisationOffered() const { return authorisationOffered_; }

    ScriptedDialogs& Dialogs() { return dialogs_; }
    RecordedShell& Shell() { return shell_; }
    qlk::web::ScriptedWeb& Web() { return web_; }
    FakeHttpServer& Server() { return services_.Server(); }
    const ProgramFolder& Folder() const { return folder_; }

private:
    // The login offers a shop without token the authorisation dialog a second later; tests that
    // run the event loop would meet it unscripted, so it waits for OfferAuthorisation.
    void HoldAuthorisationOffer() {
        if (Form15 && Form15->Timer1->Enabled()) {
            Form15->Timer1->SetEnabled(false);
            authorisationOffered_ = true;
        }
    }

    std::optional<std::string> previousConfigHome_, previousStateHome_;
    RecordingEngineScope engine_;
    const ProgramFolder& folder_;
    FakeServices services_;
    ScriptedDialogs dialogs_;
    RecordedShell shell_;
    qlk::web::ScriptedWeb web_;
    bool authorisationOffered_ = false;
    bool ranWhole_ = false;
};

// Starts the program on `folder` and answers `answer` to the one question its start asks, which
// must be `question` with 否 its default.
inline void StartAnsweringItsQuestion(const ProgramFolder& folder, int answer, const std::string& question) {
    StartedProgram program(folder);
    program.Dialogs().AnswerMessage(answer);
    program.Start();
    ASSERT_EQ(program.Dialogs().Messages().size(), 1u);
    EXPECT_EQ(program.Dialogs().Messages()[0].text, question);
    EXPECT_EQ(program.Dialogs().Messages()[0].flags, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2))
        << "否 is the default";
}

}  // namespace qlktest
