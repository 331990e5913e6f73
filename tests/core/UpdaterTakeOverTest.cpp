// The updater taking over after the program's hand-over: upgrade, program file back, restart.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

namespace fs = std::filesystem;
using qlktest::ProgramFolder;

fs::path Updater() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "qlkup"; }

int RunUpdater(const std::string& code, const fs::path& dir) {
    return QProcess::execute(QString::fromStdString(Updater().string()),
                             {QString::fromStdString(code), "--dir", QString::fromStdString(dir.string())});
}

// A program file that leaves a mark when started.
void ParkProgram(const ProgramFolder& folder) {
    const fs::path parked = folder.File("qlkdesk.dll");
    std::ofstream(parked) << "#!/bin/sh\necho started > started.txt\n";
    fs::permissions(parked, fs::perms::owner_all);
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

TEST(UpdaterWorkaroundCode, ChangesNothing) {
    ProgramFolder folder;
    ParkProgram(folder);
    EXPECT_EQ(RunUpdater("2322", folder.Path()), 0);
    EXPECT_TRUE(fs::exists(folder.File("qlkdesk.dll")));
    EXPECT_FALSE(fs::exists(folder.File("qlkdesk")));
}

}  // namespace
