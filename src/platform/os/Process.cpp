#include "platform/os/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/os/System.h"

extern char** environ;

namespace qlk::os {

namespace {

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

RunningProgram::RunningProgram(ProgramRun run) : run_(std::move(run)) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        startError_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    // A socket, not a pipe, for the input: a child that exits unread must not kill us with
    // SIGPIPE, and send() can say so per call.
    int in[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        startError_ = std::string("no socket: ") + std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!run_.errorsToOurs) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    if (!run_.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, run_.workingDir.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own group, so that a kill reaches whatever it started; default signal handling.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(run_.program.data());
    for (auto& argument : run_.arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, run_.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[1]);
    ::close(out[1]);
    if (failed != 0) {
        startError_ = run_.program + ": " + std::strerror(failed);
        ::close(in[0]);
        ::close(out[0]);
        return;
    }
    pid_ = pid;
    outFd_ = out[0];
    inFd_ = in[0];
    ::fcntl(outFd_, F_SETFL, ::fcntl(outFd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(inFd_, F_SETFL, ::fcntl(inFd_, F_GETFL) | O_NONBLOCK);
    state_ = State::Running;
    deadline_ = GetTickCount64() + run_.timeoutMs;
    FeedInput();
}

RunningProgram::~RunningProgram() {
    if (state_ == State::Running) Kill();
    CloseFd(outFd_);
    CloseFd(inFd_);
}

void RunningProgram::FeedInput() {
    if (inFd_ < 0) return;
    while (inputSent_ < run_.input.size()) {
        const ssize_t sent =
            ::send(inFd_, run_.input.data() + inputSent_, run_.input.size() - inputSent_, MSG_NOSIGNAL);
        if (sent > 0) {
            inputSent_ += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        break;  // the child closed its end: the rest is not wanted
    }
    CloseFd(inFd_);
}

void RunningProgram::Collect() {
    if (outFd_ < 0) return;
    char buffer[16384];
    while (true) {
        const ssize_t got = ::read(outFd_, buffer, sizeof buffer);
        if (got > 0) {
            const std::size_t room = run_.outputCap - std::min(run_.outputCap, outputBytes_);
            const std::size_t kept = std::min(room, static_cast<std::size_t>(got));
            outputBytes_ += kept;
            if (run_.onOutput) {
                if (kept > 0) run_.onOutput(std::string_view(buffer, kept));
            } else {
                output_.append(buffer, kept);
            }
            if (kept < static_cast<std::size_t>(got)) outputCut_ = true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) CloseFd(outFd_);
        return;
    }
}

int RunningProgram::Kill() {
    ::kill(-static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
    }
    Collect();
    CloseFd(outFd_);
    CloseFd(inFd_);
    return status;
}

bool RunningProgram::Poll(std::uint64_t waitMs) {
    if (state_ != State::Running) return true;
    if (waitMs > 0) {
        pollfd watched[2];
        nfds_t count = 0;
        if (outFd_ >= 0) watched[count++] = {outFd_, POLLIN, 0};
        if (inFd_ >= 0 && inputSent_ < run_.input.size()) watched[count++] = {inFd_, POLLOUT, 0};
        const std::uint64_t now = GetTickCount64();
        const std::uint64_t wait = std::min(waitMs, deadline_ > now ? deadline_ - now : 0);
        // With its output ended the child is on its way out: its exit is looked for soon.
        ::poll(watched, count, static_cast<int>(count > 0 ? wait : std::min<std::uint64_t>(wait, 1)));
    }
    FeedInput();
    Collect();
    siginfo_t info{};
    // Seen without reaping first: while the leader is a zombie its group id cannot be taken by
    // another process, so the group can still be ended safely.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) {
        const int status = Kill();
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        state_ = State::Exited;
        return true;
    }
    if (GetTickCount64() >= deadline_) {
        Kill();
        state_ = State::TimedOut;
        return true;
    }
    return false;
}

void RunningProgram::Wait() {
    while (!Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace qlk::os
