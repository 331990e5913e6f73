#include "platform/os/StagedInstall.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/os/Files.h"

namespace qlk::os {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlanHeader = "quillark install plan 1";
// Longest wait for another process finishing the same folder.
constexpr std::chrono::seconds kLockWait{60};

// Holds the folder's install lock while it lives: only one process moves files at a time.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        held_ = true;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// A plan line names a file below the program folder and nothing else.
bool IsPlainRelative(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute()) return false;
    for (const fs::path& part : relative)
        if (part == ".." || part == "." || part.empty()) return false;
    return true;
}

std::vector<std::string> ReadPlan(const fs::path& plan) {
    std::ifstream in(plan, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kPlanHeader) return {};
    std::vector<std::string> files;
    while (std::getline(in, line))
        if (IsPlainRelative(line)) files.push_back(line);
    return files;
}

void MoveIntoPlace(const fs::path& from, const fs::path& to, InstallOutcome& outcome) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(from, error))) return;  // moved before an interruption
    fs::create_directories(to.parent_path(), error);
    if (!error) fs::rename(from, to, error);
    if (error) {
        outcome.failures.push_back(to.string() + ": " + error.message());
        return;
    }
    FlushFolder(to.parent_path().string());
    ++outcome.moved;
}

}  // namespace

std::vector<std::string> RecordInstallPlan(const fs::path& programDir, const std::vector<std::string>& kept,
                                           const StagedSet& set) {
    const fs::path staging = programDir / set.folder;
    std::vector<std::string> files;
    for (auto entry = fs::recursive_directory_iterator(staging); entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path relative = entry->path().lexically_relative(staging);
        const bool topLevel = entry.depth() == 0;
        if (topLevel && std::find(kept.begin(), kept.end(), relative.string()) != kept.end()) {
            entry.disable_recursion_pending();
            continue;
        }
        const fs::file_status status = entry->symlink_status();
        if (fs::is_regular_file(status) && relative.string().find('\n') == std::string::npos)
            files.push_back(relative.string());
    }
    std::sort(files.begin(), files.end());
    std::ostringstream plan;
    plan << kPlanHeader << "\n";
    for (const std::string& file : files) plan << file << "\n";
    if (auto error = ReplaceFileContents((programDir / set.plan).string(), plan.str())) {
        if (IsDiskFullError(errno)) throw EDiskFull("the install plan was not written: " + *error);
        throw std::runtime_error("the install plan was not written: " + *error);
    }
    return files;
}

bool InstallPlanPending(const fs::path& programDir, const StagedSet& set) {
    std::error_code error;
    return fs::exists(programDir / set.plan, error);
}

InstallOutcome FinishInstall(const fs::path& programDir, const InstallStepObserver& onStep, const StagedSet& set) {
    InstallOutcome outcome;
    if (!InstallPlanPending(programDir, set)) return outcome;
    FolderLock lock(programDir);
    if (!lock.Held()) {
        outcome.failures.push_back(programDir.string() + ": another process kept the folder locked");
        return outcome;
    }
    const fs::path plan = programDir / set.plan;
    if (!InstallPlanPending(programDir, set)) return outcome;  // finished by the process waited for
    outcome.planFound = true;
    const fs::path staging = programDir / set.folder;
    const std::vector<std::string> files = ReadPlan(plan);
    int step = 0;
    auto stepDone = [&] {
        if (onStep) onStep(step);
        ++step;
    };
    stepDone();
    for (const std::string& file : files) {
        MoveIntoPlace(staging / file, programDir / file, outcome);
        stepDone();
    }
    std::error_code error;
    fs::remove_all(staging, error);
    if (error) outcome.failures.push_back(staging.string() + ": " + error.message());
    stepDone();
    fs::remove(plan, error);
    if (error) outcome.failures.push_back(plan.string() + ": " + error.message());
    FlushFolder(programDir.string());
    return outcome;
}

void DiscardInstall(const fs::path& programDir, const StagedSet& set) {
    std::error_code ignored;
    fs::remove(programDir / set.plan, ignored);
    fs::remove_all(programDir / set.folder, ignored);
}

}  // namespace qlk::os
