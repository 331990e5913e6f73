#pragma once
// The windows created in start-up order against a fake maker's server whose start-up replies the
// test scripts itself, with a tick count and machine clock the test sets, program starts
// recorded, and an application object of its own, so a start-up that ends the program ends it
// for this test only.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/FakeServices.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/StartedProgram.h"
#include "core/ServerClock.h"
#include "app/Program.h"
#include "core/Unit22.h"
#include "platform/os/Files.h"
#include "platform/web/ScriptedWeb.h"

namespace makertest {

// 2023-12-11 08:00:00 UTC, 16:00 at the server.
inline constexpr std::int64_t kServerSeconds = 1702281600;
// The machine's own clock, a day and an hour behind the server.
inline constexpr std::int64_t kMachineSeconds = kServerSeconds - 90000;
// Past the 32-bit wrap of a millisecond count.
inline constexpr std::uint64_t kStartTicks = (std::uint64_t{1} << 32) + 5'000;

// A start-up reply carrying the server clock and `latest`.
inline std::string ClockReply(const std::string& latest) {
    return std::to_string(kServerSeconds) + "123t" + latest + ",x";
}

class MakerStartup {
public:
    explicit MakerStartup(const qlktest::ProgramFolder& folder)
        : folder_(folder), previousApp_(Application), services_(folder.Path()), ticks_(kStartTicks) {
        Application = &app_;
        previousClock_ = qlk::core::SetSystemUnixClock([] { return kMachineSeconds; });
        const std::filesystem::path program = folder.File("qlkdesk");
        std::ofstream(program).put('\n');
        qlk::os::SetProgramFile(program.string());
        qlk::os::SetArguments({});
    }
    ~MakerStartup() {
        qlk::app::DestroyForms();
        qlk::os::SetProgramFile("");
        qlk::core::SetSystemUnixClock(previousClock_);
        Application = previousApp_;
    }
    MakerStartup(const MakerStartup&) = delete;
    MakerStartup& operator=(const MakerStartup&) = delete;

    // Scripts the start-up exchange and the update check below both notice bases.
    void Script(const std::string& path, const qlktest::FakeReply& reply) {
        for (const char* base : {"/qlkdata/", "/qlkdata/qk/"}) Server().Script(base + path, reply);
    }
    void Script(const std::string& path, const std::string& body) { Script(path, qlktest::FakeReply{.body = body}); }

    // Creates the windows, with the splash of the program entry before them; the login is
    // answered unless start-up ends before it. The start's clean-up has ended on return.
    void Start(bool expectLogin = true) {
        Begin(expectLogin);
        qlktest::StartedProgram::WaitForStartupCleanup();
    }
    // The same, leaving the start's clean-up to the event loop the test runs.
    void Begin(bool expectLogin = true) {
        Form22 = new TForm22(Application);
        if (expectLogin) dialogs_.AnswerModal(qlktest::LogIn);
        qlk::app::CreateForms();
        // The login offers a shop without token the authorisation dialog a second later; a test
        // whose event loop runs that long would meet it unscripted.
        if (Form15) Form15->Timer1->SetEnabled(false);
    }
    void PlaceUpdater() { std::ofstream(folder_.File("qlkup")).put('\n'); }

    qlktest::FakeHttpServer& Server() { return services_.Server(); }
    qlktest::ScriptedDialogs& Dialogs() { return dialogs_; }
    qlktest::RecordedShell& Shell() { return shell_; }
    qlktest::FakeTicks& Ticks() { return ticks_; }
    const TApplication& App() const { return app_; }

private:
    const qlktest::ProgramFolder& folder_;
    TApplication app_;
    TApplication* previousApp_;
    qlktest::RecordingEngineScope engine_;
    qlktest::FakeServices services_;
    qlktest::ScriptedDialogs dialogs_;
    qlktest::RecordedShell shell_;
    qlktest::FakeTicks ticks_;
    qlk::core::UnixClock previousClock_;
    // The windows' browsers (the login's notice page) never start the real page engine.
    qlk::web::ScriptedWeb web_;
};

}  // namespace makertest
