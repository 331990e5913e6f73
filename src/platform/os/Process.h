#pragma once
// A program run as a child process and watched without blocking: arguments without a shell, a
// working folder of its own (ours stays), text fed to its standard input, its output kept up to
// a cap, and its exit code or a time-out. The child leads a process group of its own, so a
// time-out or an abandoned run ends the child and everything it started.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::os {

struct ProgramRun {
    std::string program;  // a path, or a name looked up in PATH
    std::vector<std::string> arguments;
    std::string workingDir;  // empty: ours
    std::string input;       // written to standard input, which is then closed
    std::size_t outputCap = 1 << 20;
    // Takes the output as it comes, in pieces, instead of its being kept (outputCap still bounds
    // what it is given). Called from Poll; it must not throw.
    std::function<void(std::string_view piece)> onOutput;
    std::uint64_t timeoutMs = 60000;  // measured with GetTickCount64
    // Its standard error goes to ours instead of into its output (a sanitizer's report of it).
    bool errorsToOurs = false;
};

class RunningProgram {
public:
    enum class State { Running, Exited, TimedOut, NotStarted };

    // Starts the program at once; State() says NotStarted when it could not be started.
    explicit RunningProgram(ProgramRun run);
    // A run still going is killed with its group.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Feeds input, collects output and looks for the exit, first waiting up to `waitMs` for
    // output, room for input or the output's end; past the time-out the group is killed.
    // Returns true once the run is over (any state but Running).
    bool Poll(std::uint64_t waitMs = 0);
    // Polls until the run is over; for callers off the UI thread and for tests.
    void Wait();

    State GetState() const { return state_; }
    bool Succeeded() const { return state_ == State::Exited && exitCode_ == 0; }
    int ExitCode() const { return exitCode_; }  // -1 unless Exited (and for a signal)
    // Standard output and error together (output alone with errorsToOurs), at most outputCap
    // bytes of them; empty when onOutput takes them.
    const std::string& Output() const { return output_; }
    bool OutputCut() const { return outputCut_; }
    // Why it could not start, for the log.
    const std::string& StartError() const { return startError_; }

private:
    void Collect();
    void FeedInput();
    // Ends the group and reaps the child; its wait status.
    int Kill();

    ProgramRun run_;
    State state_ = State::NotStarted;
    long pid_ = -1;
    int outFd_ = -1;
    int inFd_ = -1;
    std::size_t inputSent_ = 0;
    int exitCode_ = -1;
    std::uint64_t deadline_ = 0;
    std::string output_;
    std::size_t outputBytes_ = 0;
    bool outputCut_ = false;
    std::string startError_;
};

}  // namespace qlk::os
