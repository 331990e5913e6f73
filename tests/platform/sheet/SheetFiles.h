#pragma once
// What the sheet readers' tests share: files written into an empty folder of the test's own,
// and the workbooks office programs wrote beside the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProgramFolder.h"

namespace qlktest {

inline const std::filesystem::path kSheetFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

class SheetFiles : public ::testing::Test {
protected:
    // The file `name` of `bytes` in the test's folder; its path.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_.File(name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    ProgramFolder folder_{ProgramFolder::Empty{}};
};

}  // namespace qlktest
