#pragma once
// File-system faults a test can put in the way of the code: a folder that cannot be written
// (also for a test run as root) and a disk that fills up after a few bytes.
#include <filesystem>

namespace qlktest {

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
    bool droppedOverride_ = false;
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
