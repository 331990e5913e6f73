// An update killed at any step of moving its staged files into place: the next start of the
// program finishes it, so whatever the moment of the kill the folder holds one version whole, the
// user's files untouched, and the program starts.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/Program.h"
#include "core/Unit1.h"
#include "platform/os/Files.h"
#include "platform/os/StagedInstall.h"
#include "platform/os/System.h"
#include "support/FakeServices.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/StartedProgram.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// help/only-old.html has no counterpart in the new version and must survive the update. The new
// version in turn adds help/demo/step1.png and data/nav.dc, whose folders may have to be created.
const Files kOldVersion = {{"qlkdesk", "old program"},
                           {"qlkup", "old updater"},
                           {"print.dll", "old engine"},
                           {"help/help.html", "old help"},
                           {"help/only-old.html", "kept page"}};
const Files kNewVersion = {{"qlkdesk", "new program"},
                           {"qlkup", "new updater"},
                           {"print.dll", "new engine"},
                           {"help/help.html", "new help"},
                           {"help/demo/step1.png", "new picture"},
                           {"data/nav.dc", "new list"}};

// Reads bytes unchanged. A file that does not exist gives an empty string, so it fails a
// comparison with the expected contents, none of which are empty.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFiles(const fs::path& dir, const Files& files) {
    for (const auto& [name, bytes] : files) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
}

// A program folder of the old version with the new one staged and its plan recorded, as the
// program leaves it when it hands over to the updater.
class InterruptedUpdate : public ::testing::Test {
protected:
    // The order matters: the plan is recorded once the staged files are there, with order.dba
    // excluded by name although a staged copy exists. The orders are read beforehand, for
    // comparison after the update.
    InterruptedUpdate() {
        qlk::os::InstanceLock::SetLockFolder(folder_.Path().string());
        qlk::os::SetProgramFile(folder_.File("qlkdesk").string());
        WriteFiles(folder_.Path(), kOldVersion);
        WriteFiles(folder_.File("staging"), kNewVersion);
        WriteFiles(folder_.File("staging"), {{"order.dba", "a package never replaces the orders"}});
        orders_ = ReadFile(folder_.OrderDb());
        planned_ = qlk::os::RecordInstallPlan(folder_.Path(), {"order.dba"});
    }
    ~InterruptedUpdate() override {
        qlk::app::DestroyForms();
        qlk::os::SetArguments({});
        qlk::os::SetProgramFile("");
    }

    qlktest::ProgramFolder folder_;
    qlktest::ScriptedDialogs dialogs_;  // a message nobody expected fails the test
    std::string orders_;
    std::vector<std::string> planned_;
};

TEST_F(InterruptedUpdate, AKillAtAnyStepIsFinishedByTheNextStart) {
    ASSERT_EQ(planned_.size(), kNewVersion.size()) << "the user's file is not in the plan";
    // Six planned files give eight steps, numbered 0 to 7.
    const int steps = static_cast<int>(planned_.size()) + 2;  // read, one per file, staging gone
    for (int killAt = 0; killAt < steps; ++killAt) {
        SCOPED_TRACE("killed after step " + std::to_string(killAt));
        qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
        // Finishing the install uses up the staging folder, so each kill gets a fresh copy of the
        // prepared one.
        fs::copy(folder_.Path(), folder.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        qlk::os::SetProgramFile(folder.File("qlkdesk").string());
        // The statement runs in a child process: the signal ends only the child, while its changes
        // on disk remain for this process. If the chosen step is not reached, the child leaves
        // through _Exit(0), and the check for SIGKILL fails.
        EXPECT_EXIT(
            {
                qlk::os::FinishInstall(folder.Path(), [killAt](int step) {
                    if (step == killAt) std::raise(SIGKILL);
                });
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        // The plan must still be recorded after a kill at any step, the last included, because it
        // is what tells the next start to finish the work.
        ASSERT_TRUE(qlk::os::InstallPlanPending(folder.Path()));

        qlktest::RecordedShell shell;
        bool loopRan = false;
        // The start itself puts the remaining files in place and hands over, so it returns 0
        // without running the event loop.
        EXPECT_EQ(qlk::app::RunProgram([&] { loopRan = true; }), 0);
        EXPECT_FALSE(loopRan) << "the program hands over to the updater instead";
        ASSERT_EQ(shell.Starts().size(), 1u);
        EXPECT_EQ(shell.Starts()[0].program, folder.File("qlkup").string());
        EXPECT_EQ(shell.Starts()[0].arguments[0], "3603");
        for (const auto& [name, bytes] : kNewVersion) EXPECT_EQ(ReadFile(folder.File(name)), bytes) << name;
        EXPECT_EQ(ReadFile(folder.File("help/only-old.html")), "kept page");
        EXPECT_EQ(ReadFile(folder.OrderDb()), orders_);
        // Both must be gone; a plan left behind would make the following start hand over again.
        EXPECT_FALSE(fs::exists(folder.File("staging")) || qlk::os::InstallPlanPending(folder.Path()));
        qlk::app::DestroyForms();
    }
}

// After the updater's restart the program runs as usual on the finished folder.
TEST_F(InterruptedUpdate, TheRestartedProgramRunsOnTheFinishedFolder) {
    EXPECT_EXIT(
        {
            qlk::os::FinishInstall(folder_.Path(), [](int step) {
                // Step 0 is the reading of the plan and 1 to 6 are the files, so the kill at 2
                // leaves some files moved and others still staged.
                if (step == 2) std::raise(SIGKILL);
            });
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    {
        // This recorder lives only for the start that finishes the install. The later start gets
        // its own, so an empty list there means that no second hand-over took place.
        qlktest::RecordedShell shell;
        EXPECT_EQ(qlk::app::RunProgram([] {}), 0);
        EXPECT_EQ(shell.Starts().size(), 1u);
    }
    qlk::app::DestroyForms();
    // An ordinary start goes through the server exchange and the login, so both are scripted
    // before it runs; the start above ended without them.
    qlktest::FakeServices services(folder_.Path());
    qlktest::ScriptStartupExchange(services.Server());
    qlktest::RecordedShell shell;
    dialogs_.AnswerModal(qlktest::LogIn);
    bool loopRanWithTheWindows = false;
    EXPECT_EQ(qlk::app::RunProgram([&] { loopRanWithTheWindows = Form1 != nullptr; }), 0);
    EXPECT_TRUE(loopRanWithTheWindows);
    EXPECT_TRUE(shell.Starts().empty()) << "nothing left to hand over";
}

}  // namespace
