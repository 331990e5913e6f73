#include "platform/os/LifeLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "platform/os/Log.h"

namespace qlk::os {

namespace {

// The whole file, for writing: no other holder may have any part of it.
struct flock WholeFile() {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}

}  // namespace

LifeLock::LifeLock(std::filesystem::path file) : file_(std::move(file)) {
    // Locked under a name of its own before it takes the file's name, so a file found under that
    // name was locked from its first moment: free then means ended, never not yet begun.
    std::random_device random;
    const std::filesystem::path staged = file_.string() + "." + std::to_string(random()) + ".new";
    const int fd = ::open(staged.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log("life lock " + file_.string() + " not created: " + std::strerror(errno));
        return;
    }
    struct flock range = WholeFile();
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        Log("life lock " + file_.string() + " not taken: " + std::strerror(errno));
        ::close(fd);
        ::unlink(staged.c_str());
        return;
    }
    if (::rename(staged.c_str(), file_.c_str()) != 0) {
        Log("life lock " + file_.string() + " not put in place: " + std::strerror(errno));
        ::close(fd);
        ::unlink(staged.c_str());
        return;
    }
    fd_ = fd;
}

LifeLock::~LifeLock() {
    if (fd_ < 0) return;
    // Removed while still held: whoever opened it before sees it held until the close below.
    if (::unlink(file_.c_str()) != 0) Log("life lock " + file_.string() + " not removed: " + std::strerror(errno));
    ::close(fd_);
}

LifeState LifeOf(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) Log("life lock " + file.string() + " not opened: " + std::strerror(errno));
        return LifeState::Unknown;
    }
    struct flock range = WholeFile();
    const int tested = ::fcntl(fd, F_OFD_GETLK, &range);
    const int error = errno;
    ::close(fd);
    if (tested != 0) {
        Log("life lock " + file.string() + " cannot be tested: " + std::strerror(error));
        return LifeState::Unknown;
    }
    return range.l_type == F_UNLCK ? LifeState::Free : LifeState::Held;
}

}  // namespace qlk::os
