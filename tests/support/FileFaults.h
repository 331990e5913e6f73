#pragma once
// File-system faults a test can put in the way of the code: a folder that cannot be written, a
// file that cannot be opened (also for a test run as root) and a disk that fills up after a few
// bytes.
#include <filesystem>

namespace qlktest {

// The calling thread is refused what a file's permissions refuse, also in a test run as root, while
// the object lives: as another user's program is.
class OwnPermissionsOnly {
public:
    OwnPermissionsOnly();
    ~OwnPermissionsOnly();
    OwnPermissionsOnly(const OwnPermissionsOnly&) = delete;
    OwnPermissionsOnly& operator=(const OwnPermissionsOnly&) = delete;

private:
    bool droppedOverride_ = false;
};

// The folder is read-only while the object lives. Root is refused too: the calling thread
// gives up its right to override file permissions until then.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::filesystem::path folder_;
    std::filesystem::perms before_;
    OwnPermissionsOnly ownPermissions_;
};

// Writes beyond `bytes` in any file of this process fail as on a full disk, while the object lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long previous_;
    void (*previousHandler_)(int);
};

}  // namespace qlktest
