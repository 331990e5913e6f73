#include "platform/os/Files.h"

#include <QCoreApplication>

#include <filesystem>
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

bool ForceDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
    std::error_code ec;
    return FileExists(path) && fs::remove(path, ec);
}

bool RenameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::exists(to, ec) || !fs::exists(from, ec)) return false;
    fs::rename(from, to, ec);
    return !ec;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    std::error_code ec;
    if (!FileExists(from)) return false;
    fs::copy_file(from, to, failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
    return !ec;
}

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

std::string ExtractFileExt(const std::string& path) {
    const auto dot = path.find_last_of("./\\");
    return dot == std::string::npos || path[dot] != '.' ? std::string() : path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    return path.substr(0, path.size() - ExtractFileExt(path).size()) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

namespace qlk::os {
namespace {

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
