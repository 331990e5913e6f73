#pragma once
// The archiver (7-Zip's command syntax) as the exchange file, backup and restore use it: its
// program and limits from deploy.ini, the runs they start and the reading of its listings.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/LifeLock.h"
#include "platform/os/Process.h"

namespace qlk::exchange {

struct ArchiverSettings {
    std::string program;              // [update] archiver
    std::string password;             // [exchange] password, for exchange files only
    std::uint64_t timeoutMs = 60000;  // [exchange] timeout, in seconds there
    std::string type;                 // the archive is opened as this type only ("7z"); empty: any
};
ArchiverSettings ArchiverFromDeploy();

// One member of an archive as `l -slt` lists it.
struct ArchiveMember {
    std::string path;  // as stored, folders separated by '/'
    bool folder = false;
    bool link = false;                  // a symbolic or a hard link
    bool special = false;               // a device, a FIFO or a socket: no file's bytes
    std::optional<std::uint64_t> size;  // as the listing states it, before anything is extracted
    // The name after the last folder.
    std::string Name() const;
    bool RegularFile() const { return !folder && !link && !special; }
    // A regular file stored without any folder.
    bool PlainFile() const { return RegularFile() && path.find('/') == std::string::npos; }
};
std::vector<ArchiveMember> ParseListing(const std::string& listing);

// The runs, each with the archiver's own switches first and "--" before the archive, so that no
// file name is read as a switch or a wildcard. `input` goes to the archiver's standard input,
// where it asks for a password.
std::unique_ptr<os::RunningProgram> StartList(const ArchiverSettings& archiver, const std::string& archive,
                                              const std::string& input = {});
// The test reports its progress as it reads, so that a watch sees a long test move on.
std::unique_ptr<os::RunningProgram> StartTest(const ArchiverSettings& archiver, const std::string& archive);
// Extracts `members` (stored paths) into `folder`; with `flat` without their folders.
std::unique_ptr<os::RunningProgram> StartExtract(const ArchiverSettings& archiver, const std::string& archive,
                                                 const std::vector<std::string>& members, const std::string& folder,
                                                 bool flat, const std::string& input = {});
// Packs `files` of `folder` into a new 7z archive at fastest compression, no password.
std::unique_ptr<os::RunningProgram> StartPack(const ArchiverSettings& archiver, const std::string& archive,
                                              const std::vector<std::string>& files, const std::string& folder);

// Runs that may take long on a large file are bounded by their progress instead of a total time.
ArchiverSettings WithoutTotalLimit(ArchiverSettings archiver);

// The archiver's output says the archive is cut off or damaged, not that it is locked or foreign.
bool ArchiveDamaged(const std::string& output);
// The archiver's output says a write of it failed for want of room: the system error it names is
// one of a full disk (or of a file size the system does not allow), by its number or its words.
bool ArchiverFoundDiskFull(const std::string& output);

// Watches such a run by the bytes it writes: its output and the bytes of the files under `path`
// (a file or a folder). The run is stuck once neither grew for `limitMs`.
class ProgressWatch {
public:
    ProgressWatch(std::string path, std::uint64_t limitMs);
    // Measures again; true once the run made no progress for the limit.
    bool Stuck(const os::RunningProgram& run);
    // Bytes under the path at the last measure.
    std::uint64_t Bytes() const { return bytes_; }

private:
    std::string path_;
    std::uint64_t limitMs_;
    std::uint64_t bytes_ = 0;
    std::size_t output_ = 0;
    std::uint64_t lastGrowth_;
};

// An extraction bounded by the bytes it writes into its folder, not by the sizes the archive
// states of itself: past `byteLimit` the archiver is stopped, as it is once it wrote nothing for
// `stuckMs`.
class BoundedExtraction {
public:
    enum class State { Running, Ended, Stuck, TooLarge };
    BoundedExtraction(std::unique_ptr<os::RunningProgram> run, const std::string& folder, std::uint64_t stuckMs,
                      std::uint64_t byteLimit);
    // Moves on without waiting. Once Ended the run's result is the caller's to read; a run
    // stopped as Stuck or TooLarge is gone, its files are the caller's to remove.
    State Poll();
    // The run, while it is not stopped.
    const os::RunningProgram& Run() const { return *run_; }
    // Bytes written at the last measure.
    std::uint64_t Bytes() const { return watch_.Bytes(); }
    // What the stopped run had told, for the log.
    const std::string& StopReport() const { return stopReport_; }

private:
    State Stop(State why);

    std::unique_ptr<os::RunningProgram> run_;
    ProgressWatch watch_;
    std::uint64_t byteLimit_;
    State stopped_ = State::Running;
    std::string stopReport_;
};

// Bytes of the regular files at `path`, a file or a folder and everything below it.
std::uint64_t BytesUnder(const std::string& path);

// What a finished run tells, for the log: exit code or time-out, and the archiver's last words.
std::string RunReport(const os::RunningProgram& run);

// A folder only this user can enter (mode 0700) under the system's temporary folder, removed
// with everything in it when it goes. It holds a life lock of its own while it is in use, so one
// that a killed program left is known as this program's and no longer in use.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool Valid() const { return !path_.empty(); }
    // With the trailing '/'.
    const std::string& Path() const { return path_; }

    // Removes the private folders of the temporary folder that killed programs left: this user's,
    // holding a life lock that is free. Any other folder of the name stays.
    static void RemoveLeftBehind();

private:
    std::string path_;
    std::unique_ptr<os::LifeLock> life_;
};

// `file` is a regular file (not a link) of at most `limit` bytes.
bool RegularFileWithin(const std::string& file, std::uintmax_t limit);

}  // namespace qlk::exchange
