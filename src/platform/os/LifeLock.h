#pragma once
// A lock that tells other programs, on this machine or on another that shares the folder, that a
// process still runs: a byte-range lock on a file of its own, held while the holder lives and
// dropped by the kernel (or the file server) when the process ends, however it ends. The lock
// belongs to the file's open description, not to the process, so neither another thread nor a
// look at the file from the same process lets go of it.
#include <filesystem>

namespace qlk::os {

class LifeLock {
public:
    // Takes the lock on `file`, which must not be another holder's. Where the folder's file
    // system cannot lock, nothing is held and no file is left.
    explicit LifeLock(std::filesystem::path file);
    // Lets go of the lock and removes the file.
    ~LifeLock();
    LifeLock(const LifeLock&) = delete;
    LifeLock& operator=(const LifeLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

enum class LifeState {
    Held,     // its holder runs
    Free,     // its holder ended
    Unknown,  // no such file, or its file system cannot tell
};

// Looks at the lock on `file` without waiting for it.
LifeState LifeOf(const std::filesystem::path& file);

}  // namespace qlk::os
