// A template save cut off by a kill leaves its temporary file in the template folder; the next
// start removes it, and only it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/StartedProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(CutOffSave, TheNextStartRemovesWhatAKilledTemplateSaveLeft) {
    qlktest::ProgramFolder folder;
    const fs::path templates = folder.File("rept");
    fs::create_directories(templates);
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        const char* name;
        bool old;
        bool kept;
    } files[] = {
        {"yto.rmf", true, true},         {"yto.rmf.Ab12Cd", true, false},  // the designer's save
        {"pdd.rmo.zz99YY", true, false},                                   // a fetched template's pristine copy
        {"new.rmf.Qw12Er", false, true},                                   // another station's save under way
        {"notes.backup", true, true},    {"yto.rmf.bak", true, true},
        {"yto.rmf.Ab12Cd7", true, true}, {".rmf.Ab12Cd", true, true},
    };
    for (const auto& f : files) {
        std::ofstream(templates / f.name) << "{}";
        if (f.old) fs::last_write_time(templates / f.name, hourAgo);
    }
    fs::create_directories(templates / "old.rmf.Dir123");
    fs::last_write_time(templates / "old.rmf.Dir123", hourAgo);

    qlktest::StartedProgram program(folder);
    program.Start();

    for (const auto& f : files) EXPECT_EQ(fs::exists(templates / f.name), f.kept) << f.name;
    EXPECT_TRUE(fs::is_directory(templates / "old.rmf.Dir123")) << "a folder is no save";
}

}  // namespace
