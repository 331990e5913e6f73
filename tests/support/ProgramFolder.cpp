#include "ProgramFolder.h"

#include <stdlib.h>

#include <stdexcept>

#include "Install.h"

namespace qlktest {

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder(Empty) {
    std::string pattern = (fs::temp_directory_path() / "qlktest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

ProgramFolder::ProgramFolder() : ProgramFolder(Empty{}) { qlkup::Install(path_, DataDir()); }

ProgramFolder::~ProgramFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path DataDir() { return QLK_SOURCE_DATA_DIR; }

}  // namespace qlktest
