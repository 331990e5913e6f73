#include "platform/os/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/System.h"
#include "support/ProgramFolder.h"

namespace {

using qlk::os::ProgramRun;
using qlk::os::RunningProgram;

TEST(RunningProgram, PassesArgumentsAsTheyAreInItsOwnFolderWithInputAndGivesTheExitCode) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const auto ours = std::filesystem::current_path();
    RunningProgram run(ProgramRun{.program = "sh",
                                  .arguments = {"-c", "pwd; cat; printf '[%s]' \"$1\"; exit 3", "sh", "a b;$(id) *"},
                                  .workingDir = folder.Path().string(),
                                  .input = "4718\n"});
    run.Wait();
    EXPECT_EQ(run.GetState(), RunningProgram::State::Exited);
    EXPECT_EQ(run.ExitCode(), 3);
    EXPECT_FALSE(run.Succeeded());
    EXPECT_EQ(run.Output(), folder.Path().string() + "\n4718\n[a b;$(id) *]");
    EXPECT_EQ(std::filesystem::current_path(), ours);
}

TEST(RunningProgram, KeepsOutputUpToTheCapAndSurvivesAChildThatReadsNoInput) {
    RunningProgram chatty(ProgramRun{.program = "head", .arguments = {"-c", "300000", "/dev/zero"}, .outputCap = 1000});
    chatty.Wait();
    EXPECT_TRUE(chatty.Succeeded());
    EXPECT_EQ(chatty.Output().size(), 1000u);
    EXPECT_TRUE(chatty.OutputCut());

    // Far more input than a socket buffer holds, to a child that never reads it.
    RunningProgram deaf(ProgramRun{.program = "true", .input = std::string(4 << 20, 'x')});
    deaf.Wait();
    EXPECT_TRUE(deaf.Succeeded());
}

// Output taken as it comes reaches its taker whole, in pieces, up to the cap, and is not kept;
// polls that wait for it end with the run.
TEST(RunningProgram, OutputTakenAsItComesReachesItsTakerUpToTheCap) {
    const std::pair<std::size_t, std::size_t> cases[] = {{1 << 20, 300000}, {1000, 1000}};
    for (const auto& [cap, expected] : cases) {
        std::string taken;
        RunningProgram run(ProgramRun{.program = "head",
                                      .arguments = {"-c", "300000", "/dev/zero"},
                                      .outputCap = cap,
                                      .onOutput = [&](std::string_view piece) { taken += piece; }});
        while (!run.Poll(10000)) {
        }
        EXPECT_TRUE(run.Succeeded()) << cap;
        EXPECT_EQ(taken, std::string(expected, '\0')) << cap;
        EXPECT_EQ(run.OutputCut(), expected < 300000) << cap;
        EXPECT_TRUE(run.Output().empty()) << cap;
    }
}

TEST(RunningProgram, ErrorsComeWithTheOutputUnlessTheyGoToOurs) {
    RunningProgram together(ProgramRun{.program = "sh", .arguments = {"-c", "echo out; echo err >&2"}});
    together.Wait();
    EXPECT_EQ(together.Output(), "out\nerr\n");
    testing::internal::CaptureStderr();
    RunningProgram apart(
        ProgramRun{.program = "sh", .arguments = {"-c", "echo out; echo err >&2"}, .errorsToOurs = true});
    apart.Wait();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "err\n");
    EXPECT_EQ(apart.Output(), "out\n");
}

TEST(RunningProgram, AMissingProgramDoesNotStart) {
    RunningProgram run(ProgramRun{.program = "/nonexistent/qlk-archiver"});
    EXPECT_EQ(run.GetState(), RunningProgram::State::NotStarted);
    EXPECT_TRUE(run.Poll());
    EXPECT_FALSE(run.StartError().empty());
}

// A killed grandchild stays a zombie until its new parent reaps it, which takes the machine's
// init its own time: dead is ended.
bool Ended(long pid) {
    if (!qlk::os::ProcessRunning(pid)) return true;
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && (stat[name + 2] == 'Z' || stat[name + 2] == 'X');
}

bool EndsWithin(long pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!Ended(pid)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(RunningProgram, PastTheTimeOutTheChildAndWhatItStartedAreKilled) {
    std::atomic<std::uint64_t> now{1000};
    auto previous = qlk::os::SetTickSource([&] { return now.load(); });
    long grandchild = 0;
    {
        RunningProgram run(
            ProgramRun{.program = "sh", .arguments = {"-c", "sleep 30 & echo $!; wait"}, .timeoutMs = 60000});
        // The grandchild's id comes first; the clock stands still, so no time-out yet.
        for (int i = 0; i < 400 && run.Output().find('\n') == std::string::npos; ++i) {
            EXPECT_FALSE(run.Poll());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        grandchild = std::stol(run.Output());
        ASSERT_TRUE(qlk::os::ProcessRunning(grandchild));
        now += 60000;
        EXPECT_TRUE(run.Poll());
        EXPECT_EQ(run.GetState(), RunningProgram::State::TimedOut);
    }
    qlk::os::SetTickSource(previous);
    EXPECT_TRUE(EndsWithin(grandchild, std::chrono::seconds(5)));

    // A run given up before its end is killed as well.
    long abandoned = 0;
    {
        RunningProgram run(ProgramRun{.program = "sh", .arguments = {"-c", "echo $$; sleep 30"}});
        for (int i = 0; i < 400 && run.Output().find('\n') == std::string::npos; ++i) {
            run.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(run.Output().find('\n'), std::string::npos);
        abandoned = std::stol(run.Output());
    }
    EXPECT_TRUE(EndsWithin(abandoned, std::chrono::seconds(5)));
}

}  // namespace
