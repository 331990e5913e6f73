#include "ProgramFolder.h"

#include <stdlib.h>

#include <stdexcept>

namespace qlktest {

namespace fs = std::filesystem;

namespace {

fs::path MakeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "qlktest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// The installer's program folder, made once by the build (tests/CMakeLists.txt): copying its
// files takes a fraction of the time that installing them does.
const fs::path& InstalledFolder() {
    static const fs::path folder = [] {
        fs::path installed = QLK_INSTALLED_FOLDER;
        if (!fs::exists(installed / "order.dba"))
            throw std::runtime_error("the installed test folder is missing; build the target qlk_installed_folder");
        return installed;
    }();
    return folder;
}

}  // namespace

ProgramFolder::ProgramFolder(Empty) : path_(MakeTemporaryFolder()) {}

ProgramFolder::ProgramFolder(Existing existing) : path_(std::move(existing.path)), owned_(false) {}

ProgramFolder::ProgramFolder() : ProgramFolder(Empty{}) {
    fs::copy(InstalledFolder(), path_, fs::copy_options::recursive);
}

ProgramFolder::~ProgramFolder() {
    if (!owned_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path DataDir() { return QLK_SOURCE_DATA_DIR; }

fs::path DevelopmentDeployFile() { return DataDir() / ".." / "tools" / "devserver" / "development.ini"; }

}  // namespace qlktest
