// The updater taking over after the program's hand-over: upgrade, program file back, restart.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/os/StagedInstall.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

namespace fs = std::filesystem;
using qlktest::ProgramFolder;

fs::path Updater() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "qlkup"; }

int RunUpdater(const std::string& code, const fs::path& dir, const QStringList& more = {}) {
    return QProcess::execute(
        QString::fromStdString(Updater().string()),
        QStringList{QString::fromStdString(code), "--dir", QString::fromStdString(dir.string())} + more);
}

// A program file that leaves a line when started: whether it follows an upgrade, and whether
// the process it took over from had ended.
void ParkProgram(const ProgramFolder& folder) {
    const fs::path parked = folder.File("qlkdesk.dll");
    std::ofstream(parked) << "#!/bin/sh\n"
                          << "[ -e ended ] && state=after || state=before\n"
                          << "echo \"started upgraded=$QLK_UPGRADED $state\" >> started.txt\n";
    fs::permissions(parked, fs::perms::owner_all);
}

std::string StartLines(const ProgramFolder& folder) {
    std::ifstream in(folder.File("started.txt"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool StartedWithin(const ProgramFolder& folder, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(folder.File("started.txt"))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class TakeOver : public ::testing::TestWithParam<const char*> {};

TEST_P(TakeOver, UpgradesRestoresTheProgramFileAndStartsIt) {
    ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(), "alter table tuser drop column tbid; insert into shou (tid) values ('kept')");
    ParkProgram(folder);
    ASSERT_EQ(RunUpdater(GetParam(), folder.Path()), 0);
    EXPECT_TRUE(fs::exists(folder.File("qlkdesk")));
    EXPECT_FALSE(fs::exists(folder.File("qlkdesk.dll")));
    EXPECT_TRUE(StartedWithin(folder, std::chrono::seconds(20)));
    const auto columns = qlktest::ColumnsOf(folder.OrderDb(), "tuser");
    EXPECT_NE(std::find(columns.begin(), columns.end(), "tbid"), columns.end());
    EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select tid from shou"), (qlktest::Rows{{"kept"}}));
}

INSTANTIATE_TEST_SUITE_P(Codes, TakeOver, ::testing::Values("3283", "3603", "0326", "0328"));

TEST(UpdaterTakeOver, WaitsForTheHandingOverProgramAndStartsItOnce) {
    ProgramFolder folder;
    ParkProgram(folder);
    // The program that handed over takes a moment to end.
    QProcess ending;
    ending.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
    ending.start("/bin/sh", {"-c", "sleep 0.5; touch ended"});
    ASSERT_TRUE(ending.waitForStarted());
    ASSERT_EQ(RunUpdater("3283", folder.Path(), {"--pid", QString::number(ending.processId())}), 0);
    ASSERT_TRUE(StartedWithin(folder, std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(StartLines(folder), "started upgraded=1 after\n");
    ending.waitForFinished();
}

TEST(UpdaterTakeOver, AFailedUpgradeStillPutsTheProgramBackAndStartsIt) {
    ProgramFolder folder;
    std::ofstream(folder.OrderDb(), std::ios::trunc) << "damaged beyond any upgrade, but long enough to be read";
    ParkProgram(folder);
    EXPECT_EQ(RunUpdater("3283", folder.Path()), 1);
    EXPECT_TRUE(fs::exists(folder.File("qlkdesk")));
    EXPECT_FALSE(fs::exists(folder.File("qlkdesk.dll")));
    EXPECT_TRUE(StartedWithin(folder, std::chrono::seconds(20))) << "the program says what went wrong";
    std::ifstream log(folder.File("qlkdesk.log"));
    const std::string logged(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(logged.find("upgrade of the program folder failed"), std::string::npos) << logged;
}

TEST(UpdaterTakeOver, MovesAStagedUpdateIntoPlaceBeforeStartingTheNewProgram) {
    ProgramFolder folder;
    std::filesystem::create_directories(folder.File("staging/help"));
    std::ofstream(folder.File("staging/qlkdesk")) << "#!/bin/sh\necho \"started new\" >> started.txt\n";
    fs::permissions(folder.File("staging/qlkdesk"), fs::perms::owner_all);
    std::ofstream(folder.File("staging/help/a.html")) << "new";
    std::ofstream(folder.File("qlkdesk")) << "#!/bin/sh\necho \"started old\" >> started.txt\n";
    qlk::os::RecordInstallPlan(folder.Path(), {});
    ASSERT_EQ(RunUpdater("3603", folder.Path()), 0);
    ASSERT_TRUE(StartedWithin(folder, std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(StartLines(folder), "started new\n");
    std::ifstream page(folder.File("help/a.html"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(page), {}), "new");
    EXPECT_FALSE(fs::exists(folder.File("staging")) || qlk::os::InstallPlanPending(folder.Path()));
}

TEST(UpdaterWorkaroundCode, ChangesNothing) {
    ProgramFolder folder;
    ParkProgram(folder);
    EXPECT_EQ(RunUpdater("2322", folder.Path()), 0);
    EXPECT_TRUE(fs::exists(folder.File("qlkdesk.dll")));
    EXPECT_FALSE(fs::exists(folder.File("qlkdesk")));
}

}  // namespace
