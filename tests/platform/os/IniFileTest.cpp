/*
 * Checks TIniFile by writing files as exact bytes into an empty folder, reading or changing them
 * through the class and comparing values or the whole file again. The tests cover lookup rules,
 * GBK and UTF-8 input, where new keys go, and batches between BeginUpdate and UpdateFile. Outside
 * a batch each write reaches the disk at once; inside one it waits for UpdateFile or the end of
 * the object. The FailedIniWrite tests repeat a write under two disk faults and require the old
 * file to stay as it was. The write failure handler is shared by the class, so a test that
 * installs one restores the previous one.
 */
#include "platform/os/IniFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/text/Gbk.h"
#include "support/FileFaults.h"
#include "support/ProgramFolder.h"

namespace {

class IniFile : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder.File(name).string(); }

    // Turns the UTF-8 literals of this source into the GBK bytes the class expects. Binary mode
    // keeps each line ending as written.
    void WriteGbk(const std::string& name, const std::string& utf8) const {
        std::ofstream(Path(name), std::ios::binary) << qlk::gbk::FromUtf8(utf8);
    }

    // Gives the raw bytes, so that comparisons cover encoding and line endings too, not only the
    // values.
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
};

TEST_F(IniFile, ReadsGbkWithProfileRules) {
    WriteGbk("daviz.ini",
             "[secna]\r\n"
             "  Sender = 张三 \r\n"
             "pday=15\r\n"
             "count=abc\r\n"
             "empty=\r\n"
             "quoted=\"a b\"\r\n"
             "hex=0x1F\r\n"
             "[Other]\n"
             "sender=李四\n");
    // Names match without regard to case, spaces around names and values are dropped, and so is a
    // pair of quotes. An empty value counts as present for ReadString, which returns it instead of
    // the default, but ReadInteger gives the default 7 for it, as it does for "abc". "0x1F" is
    // read as hex: 16 + 15 = 31.
    TIniFile ini(Path("daviz.ini"));
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } strings[] = {
        {"secna", "sender", "张三"},  {"SECNA", "SENDER", "张三"}, {"secna", "empty", ""},
        {"secna", "quoted", "a b"},   {"other", "Sender", "李四"}, {"secna", "missing", "默认"},
        {"nosuch", "sender", "默认"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "默认"), c.expected) << c.section << "/" << c.key;
    const struct {
        const char* key;
        int expected;
    } integers[] = {{"pday", 15}, {"count", 7}, {"empty", 7}, {"missing", 7}, {"hex", 31}};
    for (const auto& c : integers) EXPECT_EQ(ini.ReadInteger("secna", c.key, 7), c.expected) << c.key;
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("none"));
    // Keys come in file order and with the file's own spelling, "Sender" included, although
    // lookups ignore case.
    EXPECT_EQ(ini.ReadSection("secna"),
              (std::vector<std::string>{"Sender", "pday", "count", "empty", "quoted", "hex"}));
}

// A file an editor saved as UTF-8 with its mark keeps its first section and its Chinese; a write
// stores it as the program's own files are, in GBK.
TEST_F(IniFile, AUtf8FileWithItsMarkIsReadAsUtf8) {
    // Written directly, not through WriteGbk, since these bytes must stay UTF-8 behind the mark EF
    // BB BF.
    std::ofstream(Path("deploy.ini"), std::ios::binary) << "\xEF\xBB\xBF[service]\r\nhost=maker.example\r\n"
                                                           "[shop]\r\nname=小铺\r\n";
    TIniFile ini(Path("deploy.ini"));
    EXPECT_EQ(ini.ReadString("service", "host", ""), "maker.example");
    EXPECT_EQ(ini.ReadString("shop", "name", ""), "小铺");
    ini.WriteString("shop", "count", "1");
    // One new key is enough to convert the whole file: the mark is gone and the old Chinese value
    // is GBK as well.
    EXPECT_EQ(ReadBytes("deploy.ini"),
              qlk::gbk::FromUtf8("[service]\r\nhost=maker.example\r\n[shop]\r\nname=小铺\r\ncount=1\r\n"));
}

TEST_F(IniFile, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    TIniFile ini(Path("new.ini"));
    EXPECT_EQ(ini.ReadString("a", "b", "d"), "d");
    EXPECT_FALSE(ini.SectionExists("a"));
    ini.WriteString("商店", "名称", "小铺");
    ini.WriteInteger("商店", "count", 3);
    ini.WriteString("other", "x", "1");
    // Finds "count" despite the capitals and replaces its value, keeping the old spelling. It also
    // changes an earlier section after another was added, so the new value must not end up in the
    // last one.
    ini.WriteInteger("商店", "COUNT", 4);

    EXPECT_EQ(ReadBytes("new.ini"), qlk::gbk::FromUtf8("[商店]\r\n名称=小铺\r\ncount=4\r\n[other]\r\nx=1\r\n"));
    // A second object has to read the disk, which shows the values were stored and not just
    // remembered by the first.
    TIniFile again(Path("new.ini"));
    EXPECT_EQ(again.ReadString("商店", "名称", ""), "小铺");
    EXPECT_EQ(again.ReadInteger("商店", "count", 0), 4);
}

TEST_F(IniFile, NewKeyGoesToTheEndOfItsSectionBeforeTheBlankLine) {
    WriteGbk("s.ini", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    TIniFile ini(Path("s.ini"));
    ini.WriteString("a", "z", "3");
    // Removes the header and its keys but leaves the blank line above, which belongs to the
    // section before.
    ini.EraseSection("b");
    EXPECT_EQ(ReadBytes("s.ini"), "[a]\r\nx=1\r\nz=3\r\n\r\n");
}

TEST_F(IniFile, ABatchOfWritesIsOneWriteOfTheFile) {
    WriteGbk("daviz.dba", "[secna]\r\nlcomi=admin\r\n");
    const std::string before = ReadBytes("daviz.dba");
    {
        TIniFile ini(Path("daviz.dba"));
        ini.BeginUpdate();
        // Writes col0=50 up to col39=89, the value read back below while the file on disk is still
        // the old one.
        for (int i = 0; i < 40; ++i) ini.WriteInteger("grid", "col" + std::to_string(i), 50 + i);
        ini.WriteString("secna", "lcomi", "小铺");
        EXPECT_EQ(ini.ReadInteger("grid", "col39", 0), 89) << "the batch reads its own writes";
        EXPECT_EQ(ReadBytes("daviz.dba"), before) << "nothing written before UpdateFile";
        ini.UpdateFile();
        // A separate object reads the file while the first is still open, so UpdateFile itself
        // must have written it.
        EXPECT_EQ(TIniFile(Path("daviz.dba")).ReadString("secna", "lcomi", ""), "小铺");
        // This second batch gets no UpdateFile; leaving the block destroys the object, which must
        // write it.
        ini.BeginUpdate();
        ini.WriteString("secna", "pday", "5");
    }
    EXPECT_EQ(TIniFile(Path("daviz.dba")).ReadString("secna", "pday", ""), "5")
        << "the end of the object writes the rest";
    EXPECT_EQ(TIniFile(Path("daviz.dba")).ReadInteger("grid", "col0", 0), 50);
}

// A failed write leaves the previous file whole and is reported, by raising or to the handler.
class FailedIniWrite : public IniFile, public ::testing::WithParamInterface<bool> {
protected:
    FailedIniWrite() {
        std::string big;
        // The 200 lines bring the file to 9712 bytes. A limit of half that, 4856, is then reached
        // in the middle of the new contents, not before or after them.
        for (int i = 0; i < 200; ++i) big += "key" + std::to_string(i) + "=" + std::string(40, 'x') + "\r\n";
        WriteGbk("daviz.dba", "[secna]\r\nlcomi=admin\r\n" + big);
        before_ = ReadBytes("daviz.dba");
    }
    // The parameter picks the fault: true for a read-only folder, false for a full disk. The fault
    // lasts only for this call, so the checks after it run on a normal folder.
    void WriteDuringFault(const std::function<void()>& write) {
        if (GetParam()) {
            qlktest::ReadOnlyFolder readOnly(folder.Path());
            write();
        } else {
            // The disk fills up half-way through the new contents.
            qlktest::FileSizeLimit full(before_.size() / 2);
            write();
        }
    }
    std::string before_;
};

TEST_P(FailedIniWrite, RaisesAndLeavesThePreviousFileWhole) {
    TIniFile ini(Path("daviz.dba"));
    WriteDuringFault([&] { EXPECT_THROW(ini.WriteString("secna", "lcomi", "小铺"), EIniFileError); });
    // Compared inside EXPECT_TRUE, so a failure does not print both contents of nearly ten
    // thousand bytes.
    EXPECT_TRUE(ReadBytes("daviz.dba") == before_) << "the previous file is whole";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary file left";
}

TEST_P(FailedIniWrite, GoesToTheHandlerWhenOneIsInstalled) {
    std::vector<std::string> failures;
    // The handler keeps a reference to the local list, so it must be taken out before this test
    // returns.
    auto previous = TIniFile::SetWriteFailureHandler(
        [&](const std::string& file, const std::string& error) { failures.push_back(file); });
    {
        TIniFile ini(Path("daviz.dba"));
        ini.BeginUpdate();
        ini.WriteString("secna", "lcomi", "小铺");
        ini.WriteString("secna", "pday", "5");
        // With a handler installed, UpdateFile reports the failure and does not throw. The object
        // ends after the fault is lifted, yet the file must still be the old one and the report
        // the only one: a failed batch is not tried again on destruction.
        WriteDuringFault([&] { EXPECT_NO_THROW(ini.UpdateFile()); });
    }
    TIniFile::SetWriteFailureHandler(previous);
    EXPECT_EQ(failures, std::vector<std::string>{Path("daviz.dba")}) << "one report for the whole batch";
    EXPECT_TRUE(ReadBytes("daviz.dba") == before_) << "the previous file is whole";
}

// Runs each FailedIniWrite test once per fault and names the runs after the fault instead of by
// number.
INSTANTIATE_TEST_SUITE_P(Faults, FailedIniWrite, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ReadOnlyFolder" : "DiskFullHalfWay"; });

}  // namespace
