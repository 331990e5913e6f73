#pragma once
// A temporary program folder with freshly installed databases, removed after the test.
#include <filesystem>

namespace qlktest {

class ProgramFolder {
public:
    // order.dba, backup.dba and the reference files as the installer makes them (installed once
    // per test program, copied for each folder).
    ProgramFolder();
    // An empty folder, for tests that install or copy files themselves.
    struct Empty {};
    explicit ProgramFolder(Empty);
    // Another process's folder, used as it stands and left in place (a child program's).
    struct Existing {
        std::filesystem::path path;
    };
    explicit ProgramFolder(Existing existing);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }
    std::filesystem::path OrderDb() const { return File("order.dba"); }
    std::filesystem::path BackupDb() const { return File("backup.dba"); }

private:
    std::filesystem::path path_;
    bool owned_ = true;
};

// The source tree's reference data folder.
std::filesystem::path DataDir();
// The deployment values only the stand-in server accepts (its update key and placeholder keys).
std::filesystem::path DevelopmentDeployFile();

}  // namespace qlktest
