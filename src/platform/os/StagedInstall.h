#pragma once
// Installing a new version over a program folder so that a kill at any moment leaves a program
// that starts. The new version is first unpacked completely into the folder's "staging" folder;
// then a plan naming every file to move is written in one step; then each file is renamed into
// place (a rename replaces a file whole, so every program file is always either the old one or
// the new one). A plan found at the next start is finished from where it stopped: staged files
// leave staging only by their rename, and the plan goes last, so finishing again is always
// possible. The program and the updater both finish plans.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qlk::os {

inline constexpr const char* kStagingFolder = "staging";
inline constexpr const char* kInstallPlanFile = "update.plan";

// Where a set of files waits to be moved into the program folder and where its plan is kept: the
// update's, or another write that spans files (a restore of the data files).
struct StagedSet {
    const char* folder;
    const char* plan;
};
inline constexpr StagedSet kUpdateSet{kStagingFolder, kInstallPlanFile};

// Writes the plan to move every regular file below `programDir`/staging into `programDir`,
// except the top-level names in `kept` (the user's files) and links. Returns the files named
// (relative paths). Raises std::runtime_error when the plan cannot be written, EDiskFull when
// the disk had no room for it.
std::vector<std::string> RecordInstallPlan(const std::filesystem::path& programDir,
                                           const std::vector<std::string>& kept, const StagedSet& set = kUpdateSet);

bool InstallPlanPending(const std::filesystem::path& programDir, const StagedSet& set = kUpdateSet);

struct InstallOutcome {
    bool planFound = false;
    // Files moved into place by this call (an earlier, interrupted call may have moved others).
    int moved = 0;
    // What could not be moved or removed, for the log; the plan is finished all the same.
    std::vector<std::string> failures;
};

// Called after each step of FinishInstall: 0 once the plan is read, then one step per file of
// the plan, then one once staging is gone; the plan's removal ends the install.
using InstallStepObserver = std::function<void(int step)>;

// Finishes a recorded plan: moves what is still staged into place, removes staging, then the
// plan. Another process finishing the same folder is waited for (a bounded wait). Without a plan
// nothing is done.
InstallOutcome FinishInstall(const std::filesystem::path& programDir, const InstallStepObserver& onStep = {},
                             const StagedSet& set = kUpdateSet);

// Removes the plan and what is staged: an update given up before its files were moved.
void DiscardInstall(const std::filesystem::path& programDir, const StagedSet& set = kUpdateSet);

}  // namespace qlk::os
