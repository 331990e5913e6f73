#include "platform/os/System.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "platform/os/DesktopEntries.h"
#include "platform/os/Files.h"
#include "support/EventLoop.h"
#include "support/FileFaults.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"

namespace {

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstGoesEvenByDying) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    qlk::os::InstanceLock::SetLockFolder(folder.Path().string());
    {
        qlk::os::InstanceLock first("RunOnlyOneInstance");
        ASSERT_TRUE(first.Acquired());
        EXPECT_FALSE(qlk::os::InstanceLock("RunOnlyOneInstance").Acquired());
        EXPECT_TRUE(qlk::os::InstanceLock("Other").Acquired());
    }
    // A child takes the lock and dies without letting go.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        qlk::os::InstanceLock held("RunOnlyOneInstance");
        char ok = held.Acquired() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    EXPECT_FALSE(qlk::os::InstanceLock("RunOnlyOneInstance").Acquired());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(qlk::os::InstanceLock("RunOnlyOneInstance").Acquired());
}

TEST(InstanceLock, LivesInTheUsersRuntimeFolderAndAnUnwritableOneDoesNotStopTheProgram) {
    qlktest::ProgramFolder runtime{qlktest::ProgramFolder::Empty{}};
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    qlk::os::InstanceLock::SetLockFolder("");
    {
        qlk::os::InstanceLock first("RunOnlyOneInstance");
        EXPECT_TRUE(first.Acquired());
        EXPECT_TRUE(
            std::filesystem::exists(runtime.File("qlk-RunOnlyOneInstance-" + std::to_string(::getuid()) + ".lock")));
        EXPECT_FALSE(qlk::os::InstanceLock("RunOnlyOneInstance").Acquired());
    }
    std::filesystem::remove(runtime.File("qlk-RunOnlyOneInstance-" + std::to_string(::getuid()) + ".lock"));
    {
        qlktest::ReadOnlyFolder readOnly(runtime.Path());
        EXPECT_TRUE(qlk::os::InstanceLock("RunOnlyOneInstance").Acquired());
    }
    if (previous)
        ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(TickCount, FollowsTheInjectedClockAndWrapsIn32Bits) {
    const auto real = GetTickCount64();
    {
        qlktest::FakeTicks ticks(0x1'0000'0005ull);
        EXPECT_EQ(GetTickCount64(), 0x1'0000'0005ull);
        EXPECT_EQ(GetTickCount(), 5u);
        ticks.Advance(1000);
        EXPECT_EQ(GetTickCount64(), 0x1'0000'03EDull);
    }
    EXPECT_GE(GetTickCount64(), real);
}

TEST(Shell, StartsAndOpensAreRecordedUnderTheSeam) {
    qlktest::RecordedShell shell;
    EXPECT_TRUE(qlk::os::StartProgram({"/opt/qlk/qlkup", {"-u", "订单"}, "/opt/qlk"}));
    EXPECT_TRUE(qlk::os::OpenDocument("https://example.com/down.html"));
    ASSERT_EQ(shell.Starts().size(), 1u);
    EXPECT_EQ(shell.Starts()[0].arguments, (std::vector<std::string>{"-u", "订单"}));
    EXPECT_EQ(shell.Opened(), std::vector<std::string>{"https://example.com/down.html"});
}

// The desktop's opener is a script on the path in place of xdg-open: it opens the file named
// "opens.xls" and gives up on anything else, as xdg-open does where no program is set up for it.
TEST(Shell, AFileThatTheDesktopHasNoProgramForIsReportedOnceItsOpenerGivesUp) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const auto opener = folder.File("xdg-open");
    std::ofstream(opener) << "#!/bin/sh\ncase \"$1\" in *opens.xls) exit 0 ;; esac\nexit 3\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (folder.Path().string() + ":" + path).c_str(), 1);
    std::vector<std::string> reported;
    const auto previous = qlk::os::SetUnopenedFileReport([&](const std::string& file) { reported.push_back(file); });
    auto openerEnded = [] {
        const auto running = QCoreApplication::instance()->findChildren<QProcess*>();
        return std::none_of(running.begin(), running.end(),
                            [](QProcess* p) { return p->state() != QProcess::NotRunning; });
    };
    struct Case {
        std::string target;
        bool reported;
    };
    for (const Case& c : {Case{folder.File("opens.xls").string(), false}, Case{folder.File("book.xls").string(), true},
                          Case{"https://example.com/book.xls", false}}) {
        reported.clear();
        EXPECT_TRUE(qlk::os::OpenDocument(c.target)) << c.target;
        ASSERT_TRUE(qlktest::RunEventsUntil(openerEnded)) << c.target;
        EXPECT_EQ(reported, c.reported ? std::vector<std::string>{c.target} : std::vector<std::string>{}) << c.target;
    }
    qlk::os::SetUnopenedFileReport(previous);
    ::setenv("PATH", path.c_str(), 1);
}

// A file is opened by the program the desktop names for its type, however the desktop would take
// its content (a web page named .xls): here a desktop set up in the test's folder, whose entry runs
// a program of its own, and whose xdg-open on the path only says what it was given.
TEST(Shell, AFileOpensWithTheDesktopsProgramForItsTypeOrElseWithTheDesktopsChoice) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const std::filesystem::path root = folder.Path();
    for (const char* dir : {"config", "data/applications", "bin"}) std::filesystem::create_directories(root / dir);
    const std::filesystem::path calc = root / "bin" / "calc";
    const std::filesystem::path opener = root / "bin" / "xdg-open";
    std::ofstream(calc) << "#!/bin/sh\nexit 0\n";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (root / "opened").string() << "\"\n";
    for (const auto& program : {calc, opener}) std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\napplication/vnd.ms-excel=qlktest-calc.desktop;other.desktop;\n";
    std::ofstream(root / "data" / "applications" / "qlktest-calc.desktop")
        << "[Desktop Entry]\nType=Application\nName=Calc\nExec=" << calc.string()
        << " --view %U \"-o a b\" %i\nTerminal=false\n";
    const std::vector<std::pair<const char*, std::string>> environment = {
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_CONFIG_DIRS", (root / "none").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_DATA_DIRS", (root / "none").string()},
        {"XDG_CURRENT_DESKTOP", ""},
        {"PATH", (root / "bin").string() + ":/usr/bin:/bin"}};
    std::vector<std::pair<const char*, std::optional<std::string>>> kept;
    for (const auto& [name, value] : environment) {
        const char* old = std::getenv(name);
        kept.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    std::vector<qlk::os::ProgramStart> starts;
    const auto previous = qlk::os::SetProgramStarter([&](const qlk::os::ProgramStart& start) {
        starts.push_back(start);
        return true;
    });
    auto openerEnded = [] {
        const auto running = QCoreApplication::instance()->findChildren<QProcess*>();
        return std::none_of(running.begin(), running.end(),
                            [](QProcess* p) { return p->state() != QProcess::NotRunning; });
    };

    const std::string book = (root / "book.xls").string();
    EXPECT_TRUE(qlk::os::OpenDocumentAs(book, "application/vnd.ms-excel"));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, calc.string());
    EXPECT_EQ(starts[0].arguments, (std::vector<std::string>{"--view", book, "-o a b"}));

    // A type the desktop names no program for: the desktop's own opener has the file.
    const std::string page = (root / "page.html").string();
    EXPECT_TRUE(qlk::os::OpenDocumentAs(page, "text/x-no-such-type"));
    ASSERT_TRUE(qlktest::RunEventsUntil(openerEnded));
    EXPECT_EQ(starts.size(), 1u);
    std::ifstream opened(root / "opened");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(opened), {}), page);

    qlk::os::SetProgramStarter(previous);
    for (const auto& [name, value] : kept) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

TEST(DesktopEntries, ExecLinesBecomeTheProgramAndItsArguments) {
    using Words = std::vector<std::string>;
    const struct {
        const char* exec;
        Words command;
    } cases[] = {
        {"libreoffice --calc %U", {"libreoffice", "--calc", "/d/book.xls"}},
        {"gnumeric %f", {"gnumeric", "/d/book.xls"}},
        {"\"/opt/my calc/calc\"  --name=\"a \\\"b\\\"\" %F", {"/opt/my calc/calc", "--name=a \"b\"", "/d/book.xls"}},
        {"calc --file=%f", {"calc", "--file=/d/book.xls"}},
        {"calc %i %c %k --zoom 100%%", {"calc", "--zoom", "100%", "/d/book.xls"}},
        {"calc", {"calc", "/d/book.xls"}},
        {"\"calc --open %U", {}},
        {"  ", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(qlk::os::DesktopEntryCommand(c.exec, "/d/book.xls"), c.command) << c.exec;
}

TEST(Shell, AFileThatNoOpenerStartsForIsReported) {
    qlktest::RecordedShell shell;
    shell.SetSucceeds(false);
    std::vector<std::string> reported;
    const auto previous = qlk::os::SetUnopenedFileReport([&](const std::string& file) { reported.push_back(file); });
    EXPECT_FALSE(qlk::os::OpenDocument("/tmp/book.xls"));
    EXPECT_FALSE(qlk::os::OpenDocument("https://example.com/down.html"));
    EXPECT_EQ(reported, std::vector<std::string>{"/tmp/book.xls"});
    qlk::os::SetUnopenedFileReport(previous);
}

// Whoever waits for the program (a launcher, scripts/run.sh) must go on waiting for the program
// that replaces it: same process id, the working folder given and none of the old run's
// descriptors.
TEST(Shell, AReplacingProgramRunsInTheSameProcessWithNothingOfTheOldRunOpen) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const std::string where = std::filesystem::canonical(folder.Path()).string();
    EXPECT_EXIT(
        {
            int leaked[2];
            if (pipe(leaked) != 0) std::_Exit(1);  // no CLOEXEC, as a library may leave one
            const std::string check = "test \"$$\" = " + std::to_string(getpid()) + " && test \"$(pwd -P)\" = \"" +
                                      where + "\" && ! test -e /proc/self/fd/" + std::to_string(leaked[1]) +
                                      " && exit 7; exit 9";
            qlk::os::ReplaceProcess({"/bin/sh", {"-c", check}, folder.Path().string()});
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(
        {
            const bool replaced = qlk::os::ReplaceProcess({(folder.Path() / "missing").string(), {}, {}});
            std::_Exit(replaced ? 2 : 8);
        },
        ::testing::ExitedWithCode(8), "");
}

TEST(DeviceCode, TwelveHexCharactersStableAcrossCalls) {
    const std::string code = qlk::os::DeviceCode();
    EXPECT_TRUE(std::regex_match(code, std::regex("[0-9A-F]{12}"))) << code;
    EXPECT_EQ(qlk::os::DeviceCode(), code);
}

TEST(Files, CopyRenameDeleteWithTheClassicResults) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const std::string a = folder.File("a.txt").string(), b = folder.File("b.txt").string(),
                      c = folder.File("c.txt").string();
    std::ofstream(a) << "A";
    std::ofstream(b) << "B";
    EXPECT_FALSE(CopyFile(a, b, true));
    EXPECT_TRUE(CopyFile(a, b, false));
    EXPECT_FALSE(RenameFile(a, b)) << "renaming onto an existing file is refused";
    EXPECT_TRUE(RenameFile(a, c));
    EXPECT_FALSE(FileExists(a));
    EXPECT_TRUE(DeleteFile(c));
    EXPECT_FALSE(DeleteFile(c));
    std::ifstream in(b);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "A");
    EXPECT_EQ(ExtractFilePath("/opt/qlk/pic.jpg"), "/opt/qlk/");
    EXPECT_EQ(ExtractFileExt("/opt/q.lk/pic"), "");
    EXPECT_EQ(ChangeFileExt("/opt/pic.jpg", ".png"), "/opt/pic.png");
}

}  // namespace
