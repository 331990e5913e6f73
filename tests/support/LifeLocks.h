#pragma once
// The life locks of running programs in a folder, and the ways their sight is lost to other
// programs: a file another user cannot read, one a user deleted by hand, or something else put in
// its place by a user or a sync or restore tool (a folder, a link, a copy).
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "core/domain/Station.h"
#include "platform/os/LifeLock.h"
#include "platform/os/System.h"

namespace qlktest {

// The life locks held in `folder`: those of the programs running there.
inline std::vector<std::filesystem::path> HeldLifeLocks(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> locks;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("qlk-live-", 0) == 0 && entry.path().extension() == ".lock" &&
            qlk::os::LifeOfFileThere(entry.path()) == qlk::os::LifeState::Held)
            locks.push_back(entry.path());
    return locks;
}

// A station of this machine and pid namespace as a program names its own, for process `pid` and
// the start token `token`; its process's start is not named.
inline std::string StationOfThisMachine(long pid, const std::string& token) {
    return qlk::os::HostName() + ":" + std::to_string(pid) + ":" + token + ":" + qlk::os::BootId() +
           ":0:" + qlk::os::DeviceCode() + ":" + qlk::os::PidNamespace();
}

// A station of another machine as it names its own: another name, boot and machine identity.
inline std::string StationOfAnotherMachine(long pid, const std::string& token) {
    return "another-" + qlk::os::HostName() + ":" + std::to_string(pid) + ":" + token +
           ":a-boot-of-another-machine:0:0123456789AB:" + qlk::os::PidNamespace();
}

// What this machine keeps of itself, in a folder of the test's for the test's time: the boots
// given are taken for earlier boots of this machine.
class EarlierBoots {
public:
    explicit EarlierBoots(const std::vector<std::string>& boots) {
        if (const char* previous = std::getenv("XDG_STATE_HOME")) previous_ = previous;
        setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
        std::filesystem::create_directories(qlk::core::Station::BootsFile().parent_path());
        std::ofstream file(qlk::core::Station::BootsFile());
        for (const std::string& boot : boots) file << boot << "\n";
        file.close();
        qlk::core::Station::KnowBoots();
    }
    ~EarlierBoots() {
        if (previous_)
            setenv("XDG_STATE_HOME", previous_->c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    EarlierBoots(const EarlierBoots&) = delete;
    EarlierBoots& operator=(const EarlierBoots&) = delete;

private:
    ProgramFolder state_{ProgramFolder::Empty{}};
    std::optional<std::string> previous_;
};

// Which file stands at `path` itself, as a life lock's Identity() names it; empty for none.
inline std::string IdentityAt(const std::filesystem::path& path) {
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0) return {};
    return std::to_string(static_cast<unsigned long long>(there.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(there.st_ino));
}

enum class LockLost { Unreadable, Deleted, Folder, Link, Copy };

inline const char* Named(LockLost how) {
    switch (how) {
    case LockLost::Unreadable: return "unreadable";
    case LockLost::Deleted: return "deleted";
    case LockLost::Folder: return "replaced by a folder";
    case LockLost::Link: return "replaced by a link to a free file";
    case LockLost::Copy: return "a copy renamed over it";
    }
    return "";
}

inline void Lose(const std::filesystem::path& lock, LockLost how) {
    switch (how) {
    case LockLost::Unreadable: ::chmod(lock.c_str(), 0); break;
    case LockLost::Deleted: std::filesystem::remove(lock); break;
    case LockLost::Folder:
        std::filesystem::remove(lock);
        std::filesystem::create_directory(lock);
        break;
    case LockLost::Link: {
        const std::filesystem::path target = lock.string() + ".target";
        std::ofstream(target).put('\n');
        std::filesystem::remove(lock);
        std::filesystem::create_symlink(target, lock);
        break;
    }
    case LockLost::Copy: {
        // As a sync or restore tool puts a file in place: written beside it, renamed over it.
        const std::filesystem::path copy = lock.string() + ".sync";
        std::filesystem::copy_file(lock, copy);
        std::filesystem::rename(copy, lock);
        break;
    }
    }
}

}  // namespace qlktest
