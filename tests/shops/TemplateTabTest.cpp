// The current template tab and the waybill provider it selects with the current account.
#include <gtest/gtest.h>

#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "support/TabStrip.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "shops/Unit2.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

const std::string kPairA = "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6";
const std::string kPairB = "b0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5";
const std::string kKept = "earlier";

struct RuleCase {
    std::string type;
    std::string numbo;
    int previous;
    int mode;
    std::string clientId;  // after the rule: kPairA, kPairB or kKept
};

void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << "type \"" << c.type << "\", numbo \"" << c.numbo << "\", previous " << c.previous;
}

class ProviderRule : public ::testing::TestWithParam<RuleCase> {
protected:
    ProgramFolder folder_;
};

TEST_P(ProviderRule, TypeAndNumboGiveTheProviderAndPair) {
    const RuleCase& c = GetParam();
    StartedProgram program(folder_);
    program.Start();
    Form1->ProviderMode = c.previous;
    Form1->Link.PddClientId = kKept;
    Form1->Link.PddClientSecret = kKept;
    Form1->ApplyProviderRule(c.type, c.numbo, true);
    EXPECT_EQ(Form1->ProviderMode, c.mode);
    EXPECT_EQ(Form1->Link.PddClientId, c.clientId);
    if (c.clientId == kPairB) {
        EXPECT_EQ(Form1->Link.PddClientSecret, "e1d2c3b4a5f6e7d8c9b0a1f2e3d4c5b6a7f8e9d0");
    }

    // Writers that keep the pair in force get the same provider and leave the pair alone.
    Form1->ProviderMode = c.previous;
    Form1->Link.PddClientId = kKept;
    Form1->ApplyProviderRule(c.type, c.numbo, false);
    EXPECT_EQ(Form1->ProviderMode, c.mode);
    EXPECT_EQ(Form1->Link.PddClientId, kKept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProviderRule,
    ::testing::Values(RuleCase{"TB", "KT", 0, 3, kKept}, RuleCase{"TB", "PD", 0, 1, kKept},
                      RuleCase{"TB", "", 4, 1, kKept}, RuleCase{"TB", "OT", 2, 1, kKept},
                      RuleCase{"PIN_DUO_DUO", "KT", 0, 3, kPairA}, RuleCase{"PIN_DUO_DUO", "PD", 1, 4, kPairA},
                      RuleCase{"PIN_DUO_DUO", "", 1, 4, kPairA}, RuleCase{"OTHERS", "KT", 1, 3, kKept},
                      RuleCase{"OTHERS", "PD", 1, 4, kPairB}, RuleCase{"OTHERS", "OT", 1, 2, kKept},
                      RuleCase{"", "", 1, 2, kKept}, RuleCase{"", "PD", 2, 4, kPairB},
                      RuleCase{"TM", "KT", 1, 3, kKept}, RuleCase{"TM", "PD", 1, 1, kKept},
                      RuleCase{"TM", "", 2, 2, kKept}, RuleCase{"tb", "", 4, 4, kKept}));

TEST(StartupProviderRule, OfflineAccountFollowsItsCainiaoCode) {
    ProgramFolder folder;
    StartedProgram program(folder);
    program.Start();
    struct Case {
        std::string type, sesst;
        int previous, mode;
    };
    for (const Case& c : {Case{"OTHERS", "cp123", 0, 2}, Case{"OTHERS", "", 0, 4}, Case{"", "cp", 3, 2},
                          Case{"TB", "", 0, 1}, Case{"PIN_DUO_DUO", "", 0, 4}, Case{"TM", "", 3, 3}}) {
        Form1->ProviderMode = c.previous;
        Form1->ApplyStartupProviderRule(c.type, c.sesst);
        EXPECT_EQ(Form1->ProviderMode, c.mode) << c.type << "/" << c.sesst;
    }
}

// The main window's tabs over a catalogue with one template of each kind.
class TemplateTab : public ::testing::Test {
protected:
    void SetUp() override {
        qlktest::Execute(folder_.OrderDb(),
                         "delete from report;"
                         "insert into report (name, \"group\", id, numbo, sort, visible) values"
                         " ('测试淘宝', '热敏', 'tst0', '', 1, 1),"
                         " ('测试拼多多', '热敏', 'pddtst0', 'PD', 2, 1),"
                         " ('测试直营', '热敏', 'tstky0', 'KT', 3, 1),"
                         " ('测试多打', '多打', 'tstmd', '', 4, 1);");
        TIniFile ini(folder_.File("daviz.dba").string());
        const char* tabs[] = {"测试淘宝", "测试拼多多", "测试直营", "测试多打", "已删模板"};
        for (int i = 0; i < 5; ++i) ini.WriteString("sec", "item" + std::to_string(i), tabs[i]);
        ini.WriteInteger("sec", "count", 5);
        program_.Start();
    }
    void SetAccountType(const std::string& type) {
        Form1->ADOTable1->Edit();
        Form1->ADOTable1->FieldByName("type")->SetAsString(type);
        Form1->ADOTable1->Post();
    }
    std::string CurrentTemplate() const { return Form2->MemTableEh1->FieldByName("name")->AsString(); }

    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

TEST_F(TemplateTab, ChoosingATabSelectsItsTemplateAndProvider) {
    SetAccountType("OTHERS");
    qlktest::ClickTab(*Form1->TabControl1, 1);
    EXPECT_EQ(CurrentTemplate(), "测试拼多多");
    EXPECT_EQ(Form2->ADOQuery1->RecNo(), Form2->MemTableEh1->RecNo());
    EXPECT_EQ(Form2->Edit1->Text(), "测试拼多多");
    EXPECT_EQ(Form1->ProviderMode, 4);
    EXPECT_EQ(Form1->Link.PddClientId, kPairB);

    qlktest::ClickTab(*Form1->TabControl1, 2);
    EXPECT_EQ(Form1->ProviderMode, 3);
    EXPECT_EQ(Form1->Link.PddClientId, kPairB) << "a direct-courier template keeps the pair";

    // Calling the handler again, as the commands do before they start, changes nothing.
    Form1->TabControl1Change(nullptr);
    Form1->TabControl1Change(nullptr);
    EXPECT_EQ(CurrentTemplate(), "测试直营");
    EXPECT_EQ(Form1->ProviderMode, 3);
}

TEST_F(TemplateTab, ATabNamingNoTemplateChangesNothing) {
    SetAccountType("PIN_DUO_DUO");
    qlktest::ClickTab(*Form1->TabControl1, 0);
    ASSERT_EQ(Form1->ProviderMode, 4);
    Form1->ManualEntryMode = 1;
    Form1->DBGridEh1->SetReadOnly(false);
    Form1->Link.PddClientId = kKept;
    Form1->ProviderMode = 1;

    qlktest::ClickTab(*Form1->TabControl1, 4);
    EXPECT_EQ(CurrentTemplate(), "测试淘宝");
    EXPECT_EQ(Form2->ADOQuery1->RecNo(), 1);
    EXPECT_EQ(Form2->Edit1->Text(), "测试淘宝");
    EXPECT_EQ(Form1->ProviderMode, 1);
    EXPECT_EQ(Form1->Link.PddClientId, kKept);
    EXPECT_EQ(Form1->ManualEntryMode, 1);
    EXPECT_FALSE(Form1->DBGridEh1->ReadOnly());
}

TEST_F(TemplateTab, AThermalTemplateEndsHandEntryAPlainOneDoesNot) {
    SetAccountType("TB");
    Form1->ManualEntryMode = 1;
    Form1->DBGridEh1->SetReadOnly(false);
    qlktest::ClickTab(*Form1->TabControl1, 3);
    EXPECT_EQ(Form1->ManualEntryMode, 1);
    EXPECT_FALSE(Form1->DBGridEh1->ReadOnly());
    EXPECT_EQ(Form1->ProviderMode, 1);

    qlktest::ClickTab(*Form1->TabControl1, 0);
    EXPECT_EQ(Form1->ProviderMode, 1) << "the provider stays as it was";
    EXPECT_EQ(Form1->ManualEntryMode, 0);
    EXPECT_TRUE(Form1->DBGridEh1->ReadOnly());
}

}  // namespace
