#pragma once
// The life locks of running programs in a folder, and the two ways their sight is lost to other
// programs: a file another user cannot read, or one a user deleted by hand.
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/os/LifeLock.h"

namespace qlktest {

// The life locks held in `folder`: those of the programs running there.
inline std::vector<std::filesystem::path> HeldLifeLocks(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> locks;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("qlk-live-", 0) == 0 && entry.path().extension() == ".lock" &&
            qlk::os::LifeOf(entry.path()) == qlk::os::LifeState::Held)
            locks.push_back(entry.path());
    return locks;
}

enum class LockLost { Unreadable, Deleted };

inline const char* Named(LockLost how) { return how == LockLost::Unreadable ? "unreadable" : "deleted"; }

inline void Lose(const std::filesystem::path& lock, LockLost how) {
    if (how == LockLost::Unreadable)
        ::chmod(lock.c_str(), 0);
    else
        std::filesystem::remove(lock);
}

}  // namespace qlktest
