/*
 * Wraps file system calls in helpers that report failure by their result, and keeps the program's
 * own path and arguments. The global functions cover tests, copies and the splitting of path text;
 * those in qlk::os work on POSIX descriptors where durability or file identity matters.
 * ReplaceFileContents is the central one: it writes a temporary file, flushes it, renames it over
 * the target and then calls FlushFolder. The program's path and arguments sit in one state behind
 * a mutex, taken from Qt unless they were set before.
 */
#include "platform/os/Files.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// create_directories returns false for a folder that already exists, so the answer comes from
// looking at the folder afterwards.
bool ForceDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return DirectoryExists(path);
}

// Refuses folders, which fs::remove would delete when empty. For a link to a regular file, the
// link goes and its target stays.
bool DeleteFile(const std::string& path) {
    std::error_code ec;
    return FileExists(path) && fs::remove(path, ec);
}

// An existing target is refused up front because fs::rename would replace a file there without
// asking.
bool RenameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::exists(to, ec) || !fs::exists(from, ec)) return false;
    fs::rename(from, to, ec);
    return !ec;
}

// With the option none, an existing target is an error, which is how failIfExists takes effect.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    std::error_code ec;
    if (!FileExists(from)) return false;
    fs::copy_file(from, to, failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// Keeps the trailing slash: "a/b/c.txt" gives "a/b/", where ExtractFileDir gives "a/b". A bare
// name gives an empty string in both.
std::string ExtractFilePath(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileDir(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ExtractFileName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks for the last dot or slash together, so a dot in a folder name does not count: "a.b/c" has
// no extension, and "x.tar.gz" has ".gz".
std::string ExtractFileExt(const std::string& path) {
    const auto dot = path.find_last_of("./\\");
    return dot == std::string::npos || path[dot] != '.' ? std::string() : path.substr(dot);
}

// The new extension must bring its own dot: "a.txt" with ".pdf" gives "a.pdf". A name without an
// extension just gets it appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    return path.substr(0, path.size() - ExtractFileExt(path).size()) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

namespace qlk::os {
namespace {

// Reads errno, so it must be called before anything else that could change it.
std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Every byte, through short writes and interruptions; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The process's file-creation mask, read without changing it: setting it to read it back would
// give a file another thread creates meanwhile the wrong permissions.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    // A line "Umask:" followed by a tab and 0022 is read as octal 022; stoul skips the tab.
    // Without such a line the usual 022 is assumed.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// argsSet tells an argument list that was set but is empty from one not yet taken from Qt.
struct ProgramState {
    std::mutex mutex;
    std::string file;
    std::vector<std::string> args;
    bool argsSet = false;
};

ProgramState& State() {
    static ProgramState state;
    return state;
}

}  // namespace

// A path from Qt is not stored, so a later SetProgramFile still takes over.
std::string ProgramFile() {
    std::lock_guard lock(State().mutex);
    if (State().file.empty() && QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    return State().file;
}

void SetProgramFile(const std::string& path) {
    std::lock_guard lock(State().mutex);
    State().file = path;
}

std::string ProgramDir() { return ExtractFilePath(ProgramFile()); }

const std::vector<std::string>& Arguments() {
    std::lock_guard lock(State().mutex);
    // Before the application object exists this gives an empty list and leaves argsSet false, so a
    // later call can still fill it. Counting from 1 leaves out the program name.
    if (!State().argsSet && QCoreApplication::instance()) {
        const QStringList all = QCoreApplication::arguments();
        for (int i = 1; i < all.size(); ++i) State().args.push_back(all[i].toStdString());
        State().argsSet = true;
    }
    return State().args;
}

void SetArguments(std::vector<std::string> args) {
    std::lock_guard lock(State().mutex);
    State().args = std::move(args);
    State().argsSet = true;
}

}  // namespace qlk::os

namespace qlk::os {

// Creates and removes a real file, as permission bits alone would not show, for example, a
// read-only mount.
bool FolderWritable(const std::string& folder) {
    // An empty folder has to become "." first, since the delimiter function would turn it into
    // "/", the root.
    std::string probe = IncludeTrailingPathDelimiter(folder.empty() ? "." : folder) + ".qlk-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Returns nothing on success and the reason on failure. The temporary lies beside the target
// because rename works only within one file system; readers see the old contents or the new, never
// a part.
std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Reason("cannot create a temporary file beside", path);
    // The failure's errno outlives the cleaning up, so a caller can tell a full disk apart.
    auto fail = [&](const std::string& what, const std::string& file, bool open) {
        const int error = errno;
        std::string reason = Reason(what, file);
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return reason;
    };
    // The new file keeps the old one's permissions; a new one gets the usual ones.
    struct stat old {};
    // mkostemp creates files with mode 0600, so the mode is set explicitly. For a new file under
    // umask 022, 0666 & ~022 gives 0644.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (::fchmod(fd, mode) != 0) return fail("cannot set the permissions of", temp, true);
    if (!WriteAll(fd, bytes)) return fail("cannot write", temp, true);
    // Has to come before the rename: otherwise a power cut could leave the new name on a file
    // whose bytes never reached the disk.
    if (::fsync(fd) != 0) return fail("cannot flush", temp, true);
    // From here on fail must not close fd again: its number may already belong to a file another
    // thread opened.
    if (::close(fd) != 0) return fail("cannot close", temp, false);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot rename over", path, false);
    // The rename itself reaches the disk with the folder; a failure here loses nothing written.
    FlushFolder(ExtractFileDir(path));
    return std::nullopt;
}

bool IsDiskFullError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Recognises a full disk by exception type, by error code or by SQLite's message text. The
// category is checked because the same number means something else in another category.
bool IsDiskFull(const std::exception& error) {
    if (dynamic_cast<const DiskFullFailure*>(&error)) return true;
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return (system->code().category() == std::generic_category() ||
                system->code().category() == std::system_category()) &&
               IsDiskFullError(system->code().value());
    return Contains(error.what(), "database or disk is full");
}

// Compares device and inode, so it gives false once path was replaced by a rename, although the
// name is the same.
bool NamesOpenFile(const std::string& path, int fd) {
    struct stat named {};
    struct stat open {};
    if (::stat(path.c_str(), &named) != 0 || ::fstat(fd, &open) != 0) return false;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::string IdentityOfOpenFile(int fd) {
    struct stat open {};
    if (::fstat(fd, &open) != 0) return {};
    return std::to_string(static_cast<unsigned long long>(open.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(open.st_ino));
}

// The caller owns the returned descriptor. O_NOFOLLOW refuses a link as the last part of the path,
// and O_NONBLOCK keeps the open from hanging on a pipe. The type is read from the open descriptor,
// so it describes the very file that was opened.
int OpenRegularFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat open {};
    if (::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) {
        ::close(fd);
        // Set after the close, which could change errno itself.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// A rename changes the folder, not the file, so the folder needs its own fsync to make the new
// name last.
bool FlushFolder(const std::string& folder) {
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool flushed = ::fsync(dir) == 0;
    ::close(dir);
    return flushed;
}

}  // namespace qlk::os
