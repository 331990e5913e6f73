#pragma once
// A lock that tells other programs, on this machine or on another that shares the folder, that a
// process still runs: a byte-range lock on a file of its own, held while the holder lives and
// dropped by the kernel (or the file server) when the process ends, however it ends. The lock
// belongs to the file's open description, not to the process, so neither another thread nor a
// look at the file from the same process lets go of it.
#include <filesystem>
#include <optional>
#include <string>

namespace qlk::os {

class LifeLock {
public:
    // Takes the lock on `file`, which must not be another holder's. The file can be read by all
    // who can write its folder, whatever the umask, so each of them can tell the lock. Where the
    // folder's file system cannot lock, nothing is held and no file is left. The file holds
    // `note`, saying whose lock it is, and which file it was made as (LifeLockFile).
    explicit LifeLock(std::filesystem::path file, const std::string& note = {});
    // Lets go of the lock and removes the file.
    ~LifeLock();
    LifeLock(const LifeLock&) = delete;
    LifeLock& operator=(const LifeLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    const std::filesystem::path& File() const { return file_; }
    // Which file the lock is on (IdentityOfOpenFile), for the records of its holder's runs, so that
    // its lock is told only on this very file; empty when nothing is held.
    const std::string& Identity() const { return identity_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    std::string identity_;
};

// A lock on a file while it is being written, taken when the file is made (or opened) and held
// until the holder lets go or ends: LifeOfFileThere tells whether a file left behind is still
// being written. Nothing is held where the folder's file system cannot lock.
class WritingLock {
public:
    explicit WritingLock(const std::filesystem::path& file);
    ~WritingLock();
    WritingLock(const WritingLock&) = delete;
    WritingLock& operator=(const WritingLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A lock one holder at a time has on a file of a fixed name, whichever machine sharing the folder
// it runs on: taking it fails while another holds it. The holder never puts another file in the
// name's place, so two takers never both hold it however they interleave. The file holds `note`
// (ReadLifeLockFile reads it) and goes when its holder lets go; a killed holder's stays, free.
class SoleLock {
public:
    enum class Outcome {
        Held,       // this holder has it
        Taken,      // another holds it
        NoLocking,  // the folder's file system cannot lock: nothing is held
        Failed,     // no regular file can be made or locked at the name (a folder, a link stands there)
    };
    SoleLock(std::filesystem::path file, const std::string& note);
    ~SoleLock();
    SoleLock(const SoleLock&) = delete;
    SoleLock& operator=(const SoleLock&) = delete;
    Outcome State() const { return outcome_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    Outcome outcome_ = Outcome::Failed;
};

enum class LifeState {
    Held,     // its holder runs
    Free,     // its holder ended
    Unknown,  // no such file, one that cannot be read, or a file system that cannot tell
};

// Looks at the lock its holder took on `file` without waiting for it. Free only on that very file,
// the one `identity` names (the lock's Identity(), as the holder's records keep it), and only
// where files of its folder lock (LockingOf): elsewhere a free lock may be a held one that is not
// seen. A link, a folder or a device at the name tells nothing; a held lock on a regular file
// there is its holder's, whichever machine named the file it locked.
LifeState LifeOf(const std::filesystem::path& file, const std::string& identity);
// The lock on whatever regular file stands at `file` (never through a link): for clearing away
// the lock files no record names. It tells nothing of a record's run.
LifeState LifeOfFileThere(const std::filesystem::path& file);

// What a life lock's file says of itself: the note its holder left, and which file it was made as
// (its holder's Identity()), so that a copy put in its place is told apart. Nothing where the
// name is no regular file, cannot be read, or holds no note.
struct LifeLockFile {
    std::string note;
    std::string identity;
};
std::optional<LifeLockFile> ReadLifeLockFile(const std::filesystem::path& file);

// Whether files in a folder can be locked at all.
enum class FolderLocking {
    Works,
    Fails,     // a lock cannot be taken there, or is not seen from another open of the file
    Untested,  // no file could be made there to try
};

// As a lock taken on a file of its own in `folder`, and looked at from another open of that
// file, shows; tried once per folder and said in the log, again while it could not be tried.
FolderLocking LockingOf(const std::filesystem::path& folder);
// For tests: what LockingOf says of `folder` from now on.
void AssumeLocking(const std::filesystem::path& folder, FolderLocking locking);

}  // namespace qlk::os
