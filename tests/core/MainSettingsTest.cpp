// The main window's settings as values: what a settings file holds, key by key, what a missing
// or unreadable key gives, and the exit's values read back, without a window.
#include <gtest/gtest.h>

#include <functional>

#include "core/domain/MainSettings.h"
#include "core/domain/Settings.h"
#include "platform/os/IniFiles.h"
#include "support/ProgramFolder.h"

namespace {

using qlk::core::MainSettings;
using qlk::core::MainWindowDesign;
using qlk::core::ReadMainSettings;

constexpr MainWindowDesign kDesign{39, 3};

class MainSettingsFile : public ::testing::Test {
protected:
    std::string File() const { return folder_.File("daviz.dba").string(); }
    MainSettings Read() const { return ReadMainSettings(TIniFile(File()), kDesign); }
    // The defaults with the design's row height and one unsaved width per column.
    static MainSettings Defaults() {
        MainSettings settings;
        settings.rowHeight = kDesign.rowHeight;
        settings.columnWidths.assign(kDesign.columns, 0);
        return settings;
    }
    qlktest::ProgramFolder folder_{qlktest::ProgramFolder::Empty{}};
};

TEST_F(MainSettingsFile, EveryKeyAsAnEarlierVersionWroteItIsReadAndWrittenUnderTheSameKey) {
    const std::vector<std::tuple<const char*, const char*, const char*>> keys = {
        {"secna", "radiog", "3"},     {"secna", "pnumb", "37"}, {"secna", "lcomi", "shopA"},
        {"secna", "item56", "1"},     {"sec", "count", "2"},    {"sec", "item0", "中通热敏"},
        {"sec", "item1", "圆通热敏"}, {"secm", "count", "1"},   {"secm", "item0", "江浙沪"},
        {"secm", "days", "7"},        {"secms", "count", "1"},  {"secms", "item0", "偏远地区"},
        {"pacid", "icsv", "3"},       {"pacid", "f10rd", "4"},  {"pacid", "f10ck2", "1"},
        {"pacid", "f10ck3", "0"},     {"pacid", "f10m1", "1"},  {"pacid", "f2ck2", "1"},
        {"pacid", "tmod", "1"},       {"pacid", "jid", "0"},    {"grid", "rowheight", "44"},
        {"grid", "Pixels", "144"},    {"grid", "col0", "0"},    {"grid", "col1", "120"},
        {"grid", "col2", "60"}};
    {
        TIniFile earlier(File());
        for (const auto& [section, key, value] : keys) earlier.WriteString(section, key, value);
        earlier.WriteString("pacid", "f20rd", "2");
        earlier.WriteString("pacid", "f29ck1", "1");
        earlier.WriteString("pacid", "f1ck48", "1");
        earlier.WriteString("secst", "start", "1");
        earlier.WriteString("rname", "id", "SERVER1");
    }
    MainSettings expected;
    expected.downloadMode = 3;
    expected.printSerial = 37;
    expected.lastShop = "shopA";
    expected.senderPerShop = true;
    expected.templateTabs = {"中通热敏", "圆通热敏"};
    expected.regionLists = {"江浙沪"};
    expected.regionListsOther = {"偏远地区"};
    expected.keepDays = 7;
    expected.importMode = 3;
    expected.pasteFormat = 4;
    expected.entryItemSpec = 1;
    expected.entryRecognize = 0;
    expected.entryMoreShown = 1;
    expected.exportFormat = 2;
    expected.autoNumberOnPreview = 1;
    expected.noShipPrompt = 1;
    expected.shipPromptAfterPrint = true;
    expected.timeAscending = 1;
    expected.autoMerge = false;
    expected.firstRun = 1;
    expected.rowHeight = 44;
    expected.columnsPpi = 144;
    expected.columnWidths = {0, 120, 60};
    expected.lanServer = "SERVER1";
    const MainSettings read = Read();
    EXPECT_EQ(read, expected);

    // The exit's writes land under the keys they were read from, in a file of their own.
    qlktest::ProgramFolder other{qlktest::ProgramFolder::Empty{}};
    TIniFile written(other.File("daviz.dba").string());
    qlk::core::WriteMainSettings(written, read);
    for (const auto& [section, key, value] : keys)
        EXPECT_EQ(written.ReadString(section, key, "<missing>"), value) << section << " " << key;
    // What other windows write where it changes is not the exit's.
    MainSettings writtenBack = read;
    const MainSettings defaults;
    writtenBack.exportFormat = defaults.exportFormat;
    writtenBack.noShipPrompt = defaults.noShipPrompt;
    writtenBack.shipPromptAfterPrint = defaults.shipPromptAfterPrint;
    writtenBack.firstRun = defaults.firstRun;
    writtenBack.lanServer = defaults.lanServer;
    EXPECT_EQ(ReadMainSettings(written, kDesign), writtenBack);

    // Kept keys stay as the file holds them, absent ones too.
    qlktest::ProgramFolder kept{qlktest::ProgramFolder::Empty{}};
    TIniFile keeping(kept.File("daviz.dba").string());
    qlk::core::WriteMainSettings(keeping, read, {.lastShop = true, .importMode = true});
    EXPECT_FALSE(keeping.ValueExists("secna", "lcomi"));
    EXPECT_FALSE(keeping.ValueExists("pacid", "icsv"));
    EXPECT_EQ(keeping.ReadInteger("secna", "pnumb", 0), 37);
}

TEST_F(MainSettingsFile, AMissingFileGivesTheDefaults) { EXPECT_EQ(Read(), Defaults()); }

struct UnreadableCase {
    const char* section;
    const char* key;
    const char* text;
    std::function<void(MainSettings&)> expect;  // what changes from the defaults
};

TEST_F(MainSettingsFile, AnUnreadableOrEmptyValueGivesItsDefaultAndLeavesTheOthers) {
    const UnreadableCase cases[] = {
        {"pacid", "tmod", "abc", [](MainSettings&) {}},
        {"pacid", "f10ck3", "", [](MainSettings&) {}},
        {"grid", "rowheight", "tall", [](MainSettings&) {}},
        {"grid", "col1", "wide", [](MainSettings&) {}},
        {"secm", "days", "七", [](MainSettings&) {}},
        // Out of range, the start purges by the days the exit will store, not by the file's.
        {"secm", "days", "400", [](MainSettings& s) { s.keepDays = 365; }},
        {"secm", "days", "0", [](MainSettings& s) { s.keepDays = 1; }},
        {"secm", "days", "-3", [](MainSettings& s) { s.keepDays = 1; }},
        {"sec", "count", "many", [](MainSettings&) {}},
        // Only "1" ticks a box; any other number leaves it clear.
        {"pacid", "jid", "2", [](MainSettings& s) { s.autoMerge = false; }},
        {"pacid", "f1ck48", "2", [](MainSettings&) {}},
        {"secna", "item56", "yes", [](MainSettings&) {}},
        // A list shorter than its count reads the missing items as empty.
        {"secms", "count", "2",
         [](MainSettings& s) {
             s.regionListsOther = {"", ""};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key + "=" + c.text);
        std::filesystem::remove(File());
        TIniFile(File()).WriteString(c.section, c.key, c.text);
        MainSettings expected = Defaults();
        c.expect(expected);
        EXPECT_EQ(Read(), expected);
    }
}

TEST_F(MainSettingsFile, ThePrintSerialGoesOnWithinItsDayOfMonthAndRestartsOnAnother) {
    const std::string appDir = folder_.Path().string() + "/";
    const TDateTime eleventh = EncodeDate(2024, 3, 11);
    EXPECT_EQ(qlk::core::StartDailySerial(appDir, eleventh), 0) << "no day stored yet";
    qlk::core::StoreDailySerial(appDir, 17);
    EXPECT_EQ(qlk::core::StartDailySerial(appDir, eleventh), 17);
    EXPECT_EQ(qlk::core::StartDailySerial(appDir, EncodeDate(2024, 4, 11)), 17) << "the day of month counts";
    EXPECT_EQ(qlk::core::StartDailySerial(appDir, EncodeDate(2024, 4, 12)), 0);
    EXPECT_EQ(TIniFile(File()).ReadString("secna", "pday", ""), "12");
}

}  // namespace
