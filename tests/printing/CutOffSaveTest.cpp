// A template save or a print batch to a file cut off by a kill leaves its temporary file; the next
// start removes it, and only it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/os/LifeLock.h"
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

// A batch killed part way leaves its PDF under its temporary name, tens of megabytes: the next
// start removes it at once, as its job's lock is free, but not one another program still writes.
TEST(CutOffSave, TheNextStartRemovesThePdfOfAKilledPrintBatch) {
    qlktest::ProgramFolder folder;
    const fs::path pdf = folder.File("pdf");
    fs::create_directories(pdf);
    for (const char* name : {"1-快递单.pdf.part", "2-快递单.pdf", "3-发货单.pdf.part", "4.part"})
        std::ofstream(pdf / name) << "%PDF-1.4";
    const qlk::os::WritingLock stillWritten(pdf / "3-发货单.pdf.part");
    ASSERT_TRUE(stillWritten.Held());

    qlktest::StartedProgram program(folder);
    program.Start();

    EXPECT_FALSE(fs::exists(pdf / "1-快递单.pdf.part")) << "a killed batch's file";
    EXPECT_TRUE(fs::exists(pdf / "2-快递单.pdf")) << "a whole file";
    EXPECT_TRUE(fs::exists(pdf / "3-发货单.pdf.part")) << "another program's batch under way";
    EXPECT_TRUE(fs::exists(pdf / "4.part")) << "no PDF";
}

}  // namespace
