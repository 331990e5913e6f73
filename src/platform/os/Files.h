#pragma once
// File operations and path pieces in the classic names; paths are UTF-8.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/SysUtils.h"

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);  // false when `to` exists
// With failIfExists an existing target is kept and false returned.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

std::string ExtractFilePath(const std::string& path);  // with the trailing '/'
std::string ExtractFileDir(const std::string& path);   // without it
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);  // ".jpg"
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);

namespace qlk::os {

// Whether a file can be created in the folder: tried, not guessed from permission bits.
bool FolderWritable(const std::string& folder);

// Replaces the file's contents in one step: the bytes go to a temporary file in the same
// folder, which is flushed to disk and renamed over the old file. On failure the old file is
// untouched, no temporary is left, and the technical reason is returned (errno then tells why).
std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes);
// The system error of a write that found no room: the disk, the user's quota or the largest file
// the process may write is full.
bool IsDiskFullError(int error);
// What a failure for want of room on the disk is besides its own kind (a database error stays one),
// so that one test knows them all.
class DiskFullFailure {
public:
    virtual ~DiskFullFailure() = default;
};
// A write failed for want of room on the disk.
class EDiskFull : public Exception, public DiskFullFailure {
public:
    using Exception::Exception;
};
// Whether a failure came of a full disk: a DiskFullFailure, a system error of that kind, or a
// database write that says so in SQLite's own words ("database or disk is full").
bool IsDiskFull(const std::exception& error);

// Whether `path` still names the file open as `fd`: another program may have removed or replaced
// the name since the file was opened.
bool NamesOpenFile(const std::string& path, int fd);
// Which file `fd` is, as "device:inode": the same text is the same file on this machine, under
// whatever name; empty when it cannot be told.
std::string IdentityOfOpenFile(int fd);
// Opens `path` with `flags` (open(2)'s, without O_CREAT) only where the name itself is a regular
// file: a link, a folder, a device or a pipe gives -1, errno ELOOP or EINVAL. Never waits on what
// it opens.
int OpenRegularFile(const std::string& path, int flags);

// Makes the folder's own changes (files created, renamed or removed in it) reach the disk.
// False when the folder cannot be opened or flushed.
bool FlushFolder(const std::string& folder);

// The running program file. Tests point it into their temporary program folder.
std::string ProgramFile();
void SetProgramFile(const std::string& path);
// The folder of ProgramFile, with the trailing '/'.
std::string ProgramDir();

// Command-line arguments after the program name.
const std::vector<std::string>& Arguments();
void SetArguments(std::vector<std::string> args);

}  // namespace qlk::os
