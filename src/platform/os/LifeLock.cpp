#include "platform/os/LifeLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include "platform/os/Files.h"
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

// A name beside `file` that no other holder uses; one left by a kill is removed once free.
std::filesystem::path StagedName(const std::filesystem::path& file) {
    std::random_device random;
    return file.string() + "." + std::to_string(random()) + ".new";
}

// The lock's state on an open file, seen from that open description.
LifeState TestLock(int fd, const std::filesystem::path& file) {
    struct flock range = WholeFile();
    if (::fcntl(fd, F_OFD_GETLK, &range) != 0) {
        Log("life lock " + file.string() + " cannot be tested: " + std::strerror(errno));
        return LifeState::Unknown;
    }
    return range.l_type == F_UNLCK ? LifeState::Free : LifeState::Held;
}

// Whether a lock refused with `error` tells that the file system has no locks at all.
bool LockingUnsupported(int error) {
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

FolderLocking ProbeLocking(const std::filesystem::path& folder) {
    const std::filesystem::path probe = StagedName(folder / "qlk-live-probe.lock");
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log("locking in " + folder.string() + " not tried: no file can be made there: " + std::strerror(errno));
        return FolderLocking::Untested;
    }
    FolderLocking locking = FolderLocking::Untested;
    struct flock range = WholeFile();
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        const int error = errno;
        if (LockingUnsupported(error)) locking = FolderLocking::Fails;
        Log("locking in " + folder.string() + " tried: no lock taken: " + std::strerror(error));
    } else if (const int seen = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC); seen < 0) {
        Log("locking in " + folder.string() +
            " not tried: the file tried cannot be opened again: " + std::strerror(errno));
    } else {
        // Another program's clean-up may have taken the probe's name meanwhile: then nothing is proven.
        if (NamesOpenFile(probe.string(), fd))
            locking = TestLock(seen, probe) == LifeState::Held ? FolderLocking::Works : FolderLocking::Fails;
        else
            Log("locking in " + folder.string() + " not tried: the file tried was removed meanwhile");
        ::close(seen);
    }
    ::unlink(probe.c_str());
    ::close(fd);
    switch (locking) {
    case FolderLocking::Works:
        Log("files in " + folder.string() + " lock: a program's end is told by its life lock");
        break;
    case FolderLocking::Fails:
        Log("files in " + folder.string() +
            " cannot be locked: a program of this machine and pid namespace is told ended by its process");
        break;
    case FolderLocking::Untested: break;
    }
    return locking;
}

std::mutex lockingMutex;
std::map<std::filesystem::path, FolderLocking>& KnownLocking() {
    static std::map<std::filesystem::path, FolderLocking> known;
    return known;
}

}  // namespace

namespace {

// The largest note a lock file is read for: a few lines of names.
constexpr std::size_t kNoteLimit = 4096;

// Writes which file this is and the note into the lock file before it takes its name.
void WriteNote(int fd, const std::string& identity, const std::string& note, const std::filesystem::path& file) {
    const std::string text = identity + "\n" + note.substr(0, kNoteLimit);
    if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        Log("life lock " + file.string() + " holds no note: " + std::strerror(errno));
}

}  // namespace

LifeLock::LifeLock(std::filesystem::path file, const std::string& note) : file_(std::move(file)) {
    // Another program's clean-up removes a staged file it finds free, as one a kill left: the
    // lock is then staged again under another name.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Locked under a name of its own before it takes the file's name, so a file found under
        // that name was locked from its first moment: free then means ended, never not yet begun.
        const std::filesystem::path staged = StagedName(file_);
        const int fd = ::open(staged.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            Log("life lock " + file_.string() + " not created: " + std::strerror(errno));
            return;
        }
        // Readable whatever the umask: a lock another program cannot open tells it nothing.
        if (::fchmod(fd, 0644) != 0) Log("life lock " + file_.string() + " not made readable: " + std::strerror(errno));
        struct flock range = WholeFile();
        if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
            Log("life lock " + file_.string() + " not taken: " + std::strerror(errno));
            ::close(fd);
            ::unlink(staged.c_str());
            return;
        }
        const std::string identity = IdentityOfOpenFile(fd);
        if (!note.empty()) WriteNote(fd, identity, note, file_);
        if (::rename(staged.c_str(), file_.c_str()) == 0) {
            fd_ = fd;
            identity_ = identity;
            return;
        }
        const int error = errno;
        ::close(fd);
        if (error != ENOENT) {
            Log("life lock " + file_.string() + " not put in place: " + std::strerror(error));
            ::unlink(staged.c_str());
            return;
        }
    }
    Log("life lock " + file_.string() + " not put in place: its staged file was removed each time");
}

LifeLock::~LifeLock() {
    if (fd_ < 0) return;
    // Removed while still held: whoever opened it before sees it held until the close below.
    if (::unlink(file_.c_str()) != 0) Log("life lock " + file_.string() + " not removed: " + std::strerror(errno));
    ::close(fd_);
}

SoleLock::SoleLock(std::filesystem::path file, const std::string& note) : file_(std::move(file)) {
    // A holder letting go removes the name between another's open and its lock: that one then
    // holds a file no one sees, and opens the name again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            Log("sole lock " + file_.string() + " not opened: " + std::strerror(errno));
            outcome_ = Outcome::Failed;
            return;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            Log("sole lock " + file_.string() + " is no regular file");
            ::close(fd);
            outcome_ = Outcome::Failed;
            return;
        }
        struct flock range = WholeFile();
        if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EAGAIN || error == EACCES) {
                outcome_ = Outcome::Taken;
                return;
            }
            Log("sole lock " + file_.string() + " not taken: " + std::strerror(error));
            outcome_ = LockingUnsupported(error) ? Outcome::NoLocking : Outcome::Failed;
            return;
        }
        if (!NamesOpenFile(file_.string(), fd)) {
            ::close(fd);
            continue;
        }
        if (::fchmod(fd, 0644) != 0) Log("sole lock " + file_.string() + " not made readable: " + std::strerror(errno));
        if (::ftruncate(fd, 0) != 0) Log("sole lock " + file_.string() + " not emptied: " + std::strerror(errno));
        WriteNote(fd, IdentityOfOpenFile(fd), note, file_);
        fd_ = fd;
        outcome_ = Outcome::Held;
        return;
    }
    Log("sole lock " + file_.string() + " not taken: its file was removed each time");
    outcome_ = Outcome::Taken;
}

SoleLock::~SoleLock() {
    if (fd_ < 0) return;
    // Removed while still held: a taker that opened it before finds the name gone once it locks.
    if (::unlink(file_.c_str()) != 0) Log("sole lock " + file_.string() + " not removed: " + std::strerror(errno));
    ::close(fd_);
}

WritingLock::WritingLock(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log("writing lock " + file.string() + " not taken: the file cannot be opened: " + std::strerror(errno));
        return;
    }
    struct flock range = WholeFile();
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        Log("writing lock " + file.string() + " not taken: " + std::strerror(errno));
        ::close(fd);
        return;
    }
    fd_ = fd;
}

WritingLock::~WritingLock() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// What a program says once of each lock file it cannot tell: a run's records may ask again and again.
void LogOnce(const std::filesystem::path& file, const std::string& why) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::string text = "life lock " + file.string() + " tells nothing: " + why;
    std::lock_guard lock(mutex);
    if (said.insert(text).second) Log(text);
}

// The lock on `file`, opened read-only (a lock is told to all who can read its file, not only to
// those who can write it), when the name is a regular file. Free only on the file `identity`
// names, where one is given: a held lock is its holder's on whichever file, as no other program
// locks a file of that name, but a copy put in its place is free while its holder still runs.
LifeState LockOnFile(const std::filesystem::path& file, const std::string* identity) {
    const int fd = OpenRegularFile(file.string(), O_RDONLY);
    if (fd < 0) {
        if (errno == ELOOP || errno == EINVAL)
            LogOnce(file, "it is a link or no regular file");
        else if (errno != ENOENT)
            LogOnce(file, std::string("not opened: ") + std::strerror(errno));
        return LifeState::Unknown;
    }
    const LifeState state = TestLock(fd, file);
    const bool itsFile = !identity || (!identity->empty() && IdentityOfOpenFile(fd) == *identity);
    ::close(fd);
    if (state != LifeState::Free) return state;
    if (!itsFile) {
        LogOnce(file, identity->empty() ? "free, and its holder's record does not name the file it locked"
                                        : "free, but another file than the one its holder locked");
        return LifeState::Unknown;
    }
    // Where a lock is not seen from another open of its file, no lock is ever seen held: free
    // there proves nothing.
    if (LockingOf(file.parent_path()) != FolderLocking::Works) return LifeState::Unknown;
    return state;
}

}  // namespace

LifeState LifeOf(const std::filesystem::path& file, const std::string& identity) { return LockOnFile(file, &identity); }

std::optional<LifeLockFile> ReadLifeLockFile(const std::filesystem::path& file) {
    const int fd = OpenRegularFile(file.string(), O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::string text(kNoteLimit + 64, '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(got));
    const std::size_t end = text.find('\n');
    if (end == std::string::npos || end + 1 == text.size()) return std::nullopt;
    return LifeLockFile{text.substr(end + 1), text.substr(0, end)};
}

LifeState LifeOfFileThere(const std::filesystem::path& file) { return LockOnFile(file, nullptr); }

FolderLocking LockingOf(const std::filesystem::path& folder) {
    const std::filesystem::path key = (folder / ".").lexically_normal();
    std::lock_guard lock(lockingMutex);
    if (const auto known = KnownLocking().find(key); known != KnownLocking().end()) return known->second;
    const FolderLocking locking = ProbeLocking(key);
    if (locking != FolderLocking::Untested) KnownLocking()[key] = locking;
    return locking;
}

void AssumeLocking(const std::filesystem::path& folder, FolderLocking locking) {
    std::lock_guard lock(lockingMutex);
    KnownLocking()[(folder / ".").lexically_normal()] = locking;
}

}  // namespace qlk::os
