#pragma once
// One test of this test program run in a child process, for what only a process's start or end
// shows (a kill, the exit status). The child runs that one test whatever shard this one is.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace qlktest {

// The command before a program that runs it in a pid namespace of its own, as a sandbox or a
// container runs a program: it sees none of this process's processes, this process sees it under
// another id, and it ends with the command.
inline std::vector<std::string> OwnPidNamespace() {
    return {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child"};
}
// The same as another user of no privilege, in a user namespace of its own too, as another user's
// sandbox runs a program: it cannot read a file whose mode denies it, whoever owns the file.
inline std::vector<std::string> OwnPidNamespaceAsAnotherUser() {
    return {"unshare", "--map-user=1000", "--map-group=1000", "--pid", "--fork", "--mount-proc", "--kill-child"};
}

// Whether `wrapper` runs a program here.
inline bool Runs(const std::vector<std::string>& wrapper) {
    std::string probe;
    for (const std::string& word : wrapper) probe += word + " ";
    return std::system((probe + "true >/dev/null 2>&1").c_str()) == 0;
}
// Why no program can be started in a pid namespace of its own here; empty when one can.
inline std::string NoOwnPidNamespace() {
    if (Runs(OwnPidNamespace())) return {};
    return "no pid namespace of its own can be made here: unshare --pid needs root or user namespaces";
}
// Why no program can be started as another user in namespaces of its own here; empty when one can.
inline std::string NoOwnPidNamespaceAsAnotherUser() {
    if (Runs(OwnPidNamespaceAsAnotherUser())) return {};
    return "no user and pid namespace of its own can be made here: unshare --user needs user namespaces";
}

// Waits for a child to end, at most `patience`; false, with the child killed, when it did not.
// Its wait status goes to `ended` when given.
inline bool Ends(pid_t child, std::chrono::seconds patience, int* ended = nullptr) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    int status = 0;
    bool inTime = true;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            inTime = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended) *ended = status;
    return inTime;
}

// Starts test `test` ("Suite.Name") with `environment` ("NAME=value") added to this process's,
// offscreen; its standard output goes to `stdoutFd` and its errors to `stderrFd` where they are
// not -1; `wrapper`, when given, is the command that runs it (OwnPidNamespace). Returns the
// child's id, 0 when it did not start.
inline pid_t StartChildTest(const std::string& test, const std::vector<std::string>& environment, int stdoutFd = -1,
                            int stderrFd = -1, std::vector<std::string> wrapper = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd != -1) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    if (stderrFd != -1) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::vector<char*> argv;
    for (std::string& word : wrapper) argv.push_back(word.data());
    argv.push_back(self.data());
    argv.push_back(filter.data());
    argv.push_back(nullptr);
    std::vector<std::string> texts = environment;
    texts.emplace_back("QT_QPA_PLATFORM=offscreen");
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 6) != "GTEST_") texts.emplace_back(*e);
    std::vector<char*> env;
    for (auto& text : texts) env.push_back(text.data());
    env.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) child = 0;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Runs test `test` as StartChildTest starts it, its output left out, and waits for it at most
// `patience`. Returns its wait status; -1 when it did not start or did not end (killed then). A
// child made by exec starts with no thread of this process, which a fork in a test program whose
// earlier tests left threads running cannot promise (ThreadSanitizer refuses a thread there).
inline int RunChildTest(const std::string& test, const std::vector<std::string>& environment,
                        std::chrono::seconds patience) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    const pid_t child = StartChildTest(test, environment, quiet);
    if (quiet != -1) ::close(quiet);
    int status = -1;
    if (child == 0 || !Ends(child, patience, &status)) return -1;
    return status;
}

}  // namespace qlktest
