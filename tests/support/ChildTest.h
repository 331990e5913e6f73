#pragma once
// One test of this test program run in a child process, for what only a process's start or end
// shows (a kill, the exit status). The child runs that one test whatever shard this one is.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace qlktest {

// Starts test `test` ("Suite.Name") with `environment` ("NAME=value") added to this process's,
// offscreen; its standard output goes to `stdoutFd` and its errors to `stderrFd` where they are
// not -1. Returns the child's id, 0 when it did not start.
inline pid_t StartChildTest(const std::string& test, const std::vector<std::string>& environment, int stdoutFd = -1,
                            int stderrFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd != -1) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    if (stderrFd != -1) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> texts = environment;
    texts.emplace_back("QT_QPA_PLATFORM=offscreen");
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 6) != "GTEST_") texts.emplace_back(*e);
    std::vector<char*> env;
    for (auto& text : texts) env.push_back(text.data());
    env.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), &actions, nullptr, argv, env.data()) != 0) child = 0;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

}  // namespace qlktest
