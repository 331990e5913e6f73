// The hand-over to the updater for a schema the program lacks, and the start that follows it.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Program.h"
#include "core/Databases.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/os/IniFiles.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace {

namespace fs = std::filesystem;
using qlktest::ProgramFolder;

// Resolves the running test binary through /proc and climbs two levels, so a binary at
// build/tests/x gives build/tools/qlkup. The updater has to be built at that place, or the copy in
// the fixture's constructor throws.
fs::path BuiltUpdater() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "qlkup"; }

bool HasColumn(const fs::path& file, const std::string& table, const std::string& column) {
    const auto columns = qlktest::ColumnsOf(file, table);
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// This process stands for the program the updater restarted.
class AfterAnUpgrade {
public:
    // The variable belongs to the whole process, so the destructor takes it away again; left set,
    // it would make a later test's start look like a restart too.
    AfterAnUpgrade() { ::setenv(qlk::core::kUpgradedVariable, "1", 1); }
    ~AfterAnUpgrade() { ::unsetenv(qlk::core::kUpgradedVariable); }
};

class HandOver : public ::testing::Test {
protected:
    // The updater is copied in because a hand-over needs its file beside the program. The LAN root
    // is set here, before a test starts the program.
    HandOver() {
        DeploySettings deploy = Deploy();
        deploy.SetValue("lan", "root", lanRoot_.Path().string());
        SetDeploy(deploy);
        fs::copy_file(BuiltUpdater(), folder_.File("qlkup"));
    }
    // A data server whose share holds files of an older layout: no tuser.tbid.
    fs::path ServeOldShare() {
        const fs::path share = lanRoot_.Path() / "srv1" / "Quillark打印";
        fs::create_directories(share);
        fs::copy_file(dataSource_.OrderDb(), share / "order.dba");
        fs::copy_file(dataSource_.BackupDb(), share / "backup.dba");
        // The column is dropped from the copy on the share, after copying, so the folder's own
        // order file still has it. A test can then tell which file was upgraded.
        qlktest::Execute(share / "order.dba", "alter table tuser drop column tbid");
        // The id names the server directory below the LAN root, here srv1, and so has to match the
        // path built above.
        TIniFile(folder_.File("daviz.dba").string()).WriteString("rname", "id", "srv1");
        return share;
    }

    ProgramFolder folder_;
    ProgramFolder dataSource_;
    ProgramFolder lanRoot_{ProgramFolder::Empty{}};
    qlktest::StartedProgram program_{folder_};
};

TEST_F(HandOver, AnOldLanShareIsUpgradedOnceAndTheNextStartUsesIt) {
    const fs::path share = ServeOldShare();
    program_.Start(false);
    // The trailing slash is part of the argument: the same string is checked in the hand-over and
    // then given to the real updater.
    const std::string shareDir = share.string() + "/";
    ASSERT_TRUE(qlktest::HandedOver(program_.Shell(), folder_, shareDir));

    // The updater as the program started it; the program it restarts records how it was started.
    std::ofstream(folder_.File("qlkdesk.dll"), std::ios::trunc)
        << "#!/bin/sh\necho \"upgraded=$QLK_UPGRADED\" > started.txt\n";
    // A file written by a stream is not executable, and the updater could not start the script
    // without this.
    fs::permissions(folder_.File("qlkdesk.dll"), fs::perms::owner_all);
    QProcess updater;
    updater.setWorkingDirectory(QString::fromStdString(folder_.Path().string()));
    updater.start(QString::fromStdString(folder_.File("qlkup").string()),
                  {"3283", "--databases", QString::fromStdString(shareDir)});
    ASSERT_TRUE(updater.waitForFinished(60000));
    EXPECT_EQ(updater.exitCode(), 0) << updater.readAllStandardError().toStdString();
    EXPECT_TRUE(HasColumn(share / "order.dba", "tuser", "tbid")) << "the share's file is the one upgraded";
    EXPECT_TRUE(fs::exists(folder_.File("qlkdesk")));

    // The next start, as the updater makes it, passes on the upgraded share.
    qlk::app::DestroyForms();
    // Set after the updater process has ended, because a child process inherits the environment
    // and would have seen the variable.
    AfterAnUpgrade restarted;
    program_.Start();
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
    // The recorder has been kept since the first start, so the one entry is that start's
    // hand-over; a second one would make it two.
    EXPECT_EQ(program_.Shell().Starts().size(), 1u) << "no second hand-over";
    EXPECT_EQ(Form1->ADOConnection2->DatabaseFile(), share / "order.dba");
    EXPECT_TRUE(Form1->ADOQuerya->Active());
}

TEST_F(HandOver, WhatTheUpgradeDidNotMendIsNamedAndTheProgramEnds) {
    qlktest::Execute(folder_.OrderDb(), "alter table tuser drop column tbid");
    AfterAnUpgrade restarted;
    // The answer is queued before the start, since the message box opens while the start is still
    // running.
    program_.Dialogs().AnswerMessage(IDOK);
    program_.Start(false);
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              std::vector<std::string>{"数据库的数据表“tuser”缺少字段“tbid”，软件无法运行，请与售后联系！"});
    EXPECT_TRUE(program_.Shell().Starts().empty()) << "no second hand-over";
    EXPECT_TRUE(fs::exists(folder_.File("qlkdesk")));
    EXPECT_TRUE(qlk::core::EndRequested());
}

}  // namespace
