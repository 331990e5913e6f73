#pragma once
// The archiver (7-Zip's command syntax) as the exchange file, backup and restore use it: its
// program and limits from deploy.ini, the runs they start and the reading of its listings.
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Process.h"

namespace qlk::exchange {

struct ArchiverSettings {
    std::string program;              // [update] archiver
    std::string password;             // [exchange] password, for exchange files only
    std::uint64_t timeoutMs = 60000;  // [exchange] timeout, in seconds there
};
ArchiverSettings ArchiverFromDeploy();

// One member of an archive as `l -slt` lists it.
struct ArchiveMember {
    std::string path;  // as stored, folders separated by '/'
    bool folder = false;
    bool link = false;
    // The name after the last folder.
    std::string Name() const;
    // A regular file stored without any folder.
    bool PlainFile() const { return !folder && !link && path.find('/') == std::string::npos; }
};
std::vector<ArchiveMember> ParseListing(const std::string& listing);

// The runs, each with the archiver's own switches first and "--" before the archive, so that no
// file name is read as a switch or a wildcard. `input` goes to the archiver's standard input,
// where it asks for a password.
std::unique_ptr<os::RunningProgram> StartList(const ArchiverSettings& archiver, const std::string& archive,
                                              const std::string& input = {});
std::unique_ptr<os::RunningProgram> StartTest(const ArchiverSettings& archiver, const std::string& archive);
// Extracts `members` (stored paths) into `folder`; with `flat` without their folders.
std::unique_ptr<os::RunningProgram> StartExtract(const ArchiverSettings& archiver, const std::string& archive,
                                                 const std::vector<std::string>& members, const std::string& folder,
                                                 bool flat, const std::string& input = {});
// Packs `files` of `folder` into a new 7z archive at fastest compression, no password.
std::unique_ptr<os::RunningProgram> StartPack(const ArchiverSettings& archiver, const std::string& archive,
                                              const std::vector<std::string>& files, const std::string& folder);

// What a finished run tells, for the log: exit code or time-out, and the archiver's last words.
std::string RunReport(const os::RunningProgram& run);

// A folder only this user can enter (mode 0700) under the system's temporary folder, removed
// with everything in it when it goes.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool Valid() const { return !path_.empty(); }
    // With the trailing '/'.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// `file` is a regular file (not a link) of at most `limit` bytes.
bool RegularFileWithin(const std::string& file, std::uintmax_t limit);

}  // namespace qlk::exchange
