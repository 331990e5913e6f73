#pragma once
// A child program that stalls (an .xls reader, an archiver), for tests of a cancel: its script
// notes its process id in a file, so the test can wait until it runs and see that it was ended.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/sheet/SheetReader.h"

namespace qlktest {

class StalledProgram {
public:
    explicit StalledProgram(std::filesystem::path pidFile) : pidFile_(std::move(pidFile)) {}

    // The shell commands of the stalled program.
    std::string Script() const { return "echo $$ > '" + pidFile_.string() + "'; exec sleep 60"; }
    // The script as an executable file `file`.
    std::string WriteTo(const std::filesystem::path& file) const {
        std::ofstream(file) << "#!/bin/sh\n" << Script() << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file.string();
    }
    // Runs `step` until the program has started (at most ten seconds): its pid is written, not only
    // its file made, so a kill from now on reaches a program the test can look for.
    bool WaitUntilRunning(const std::function<void()>& step = {}) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Pid() <= 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            if (step) step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // It ran and no longer runs.
    bool Ended() const {
        const long pid = Pid();
        return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0;
    }

private:
    long Pid() const {
        long pid = 0;
        std::ifstream(pidFile_) >> pid;
        return pid;
    }

    std::filesystem::path pidFile_;
};

// The .xls reader program set for a test, the built one back at its end.
class XlsReaderForTest {
public:
    explicit XlsReaderForTest(const std::string& program) { qlk::sheet::SetXlsReaderProgram(program); }
    ~XlsReaderForTest() { qlk::sheet::SetXlsReaderProgram(built_); }
    XlsReaderForTest(const XlsReaderForTest&) = delete;
    XlsReaderForTest& operator=(const XlsReaderForTest&) = delete;
    const std::string& Built() const { return built_; }

private:
    const std::string built_ = qlk::sheet::XlsReaderProgram();
};

}  // namespace qlktest
