// Two machines cloned from one image (one name, one machine identity, other boots) run the program
// from one shared folder. What a machine knows of its own boots stays on it, so neither takes the
// other's import for one of an earlier boot of its own: where a lock does not show across
// machines, an import of the other machine is one that may still go on, and the start asks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "exchange/domain/ImportJournal.h"
#include "platform/os/System.h"
#include "support/ChildTest.h"
#include "support/LifeLocks.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace clonedmachinetest {

const char* const kSharedFolderVariable = "QLK_TEST_SHARED_FOLDER";
const char* const kBootVariable = "QLK_TEST_BOOT";
const char* const kMachineStateVariable = "QLK_TEST_MACHINE_STATE";
const char* const kCloneBoot = "a-boot-of-the-clone";

// A live import of a program of this machine's name and identity in the boot `boot`: its rows and
// its records, its life lock free as another machine's lock looks here.
void RecordLiveImport(const qlktest::ProgramFolder& folder, const std::string& boot, const std::string& file) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string station = qlk::os::HostName() + ":" + std::to_string(gone) + ":" + file + ":" + boot +
                                ":1:" + qlk::os::DeviceCode() + ":" + qlk::os::PidNamespace();
    const std::filesystem::path lock = qlk::core::Station::LifeFile(station, folder.Path());
    std::ofstream(lock).put('\n');
    for (int part = 0; part < 2; ++part) {
        qlktest::Execute(folder.OrderDb(), "insert into shou(姓名) values('" + file + "'),('" + file + "')");
        qlktest::Execute(folder.OrderDb(),
                         "insert into import_journal(station,file,first_id,last_id,life_lock) "
                         "select '" +
                             station + "','" + file + "',max(id)-1,max(id),'" + qlktest::IdentityAt(lock) +
                             "' from shou");
    }
}

std::string RowsOf(const qlktest::ProgramFolder& folder, const std::string& file) {
    return qlktest::Query(folder.OrderDb(), "select count(*) from shou where 姓名=?", {file})[0][0];
}

// The clone: it starts the program on the shared folder in a boot of its own, keeping what it
// knows of itself in a folder of its own, and answers 否 to the one question its start asks.
TEST(ClonedMachineChild, StartsOnTheSharedFolder) {
    const char* shared = std::getenv(kSharedFolderVariable);
    if (!shared) GTEST_SKIP() << "runs only as the child of the test of cloned machines";
    qlk::os::AssumeBootId(std::getenv(kBootVariable));
    const qlktest::ProgramFolder folder{qlktest::ProgramFolder::Existing{shared}};
    qlktest::StartedProgram program(folder);
    program.OnMachine(std::getenv(kMachineStateVariable));
    program.Dialogs().AnswerMessage(IDNO);
    program.Start();
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              std::vector<std::string>{qlk::exchange::ImportPerhapsRunningQuestion("machine-a.csv")});
    EXPECT_EQ(RowsOf(folder, "machine-a.csv"), "4");
}

TEST(ClonedMachines, NeitherTakesOutTheOthersLiveImportFromTheSharedFolder) {
    const qlktest::ProgramFolder folder;
    const qlktest::ProgramFolder stateOfA{qlktest::ProgramFolder::Empty{}}, stateOfB{qlktest::ProgramFolder::Empty{}};
    // Machine A starts on the folder, and then imports there.
    {
        qlktest::StartedProgram program(folder);
        program.OnMachine(stateOfA.Path());
        program.Start();
    }
    RecordLiveImport(folder, qlk::os::BootId(), "machine-a.csv");

    // Its clone B starts on the folder meanwhile: it asks, and keeps A's rows at 否.
    const pid_t clone = qlktest::StartChildTest("ClonedMachineChild.StartsOnTheSharedFolder",
                                                {std::string(kSharedFolderVariable) + "=" + folder.Path().string(),
                                                 std::string(kBootVariable) + "=" + kCloneBoot,
                                                 std::string(kMachineStateVariable) + "=" + stateOfB.Path().string()});
    ASSERT_NE(clone, 0);
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::waitpid(clone, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (status == -1) {
        qlktest::Ends(clone, std::chrono::seconds(0));
        FAIL() << "the clone's start did not end";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the clone's start went otherwise";
    EXPECT_EQ(RowsOf(folder, "machine-a.csv"), "4") << "the clone took out A's live import";

    // A's import ends (its records go), and B imports in its turn: A's next start asks about B's
    // import, and keeps it at 否.
    qlktest::Execute(folder.OrderDb(), "delete from import_journal where file='machine-a.csv'");
    RecordLiveImport(folder, kCloneBoot, "machine-b.csv");
    qlktest::StartedProgram program(folder);
    program.OnMachine(stateOfA.Path());
    program.Dialogs().AnswerMessage(IDNO);
    program.Start();
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              std::vector<std::string>{qlk::exchange::ImportPerhapsRunningQuestion("machine-b.csv")});
    EXPECT_EQ(RowsOf(folder, "machine-b.csv"), "4") << "A took out its clone's live import";
}

}  // namespace clonedmachinetest
