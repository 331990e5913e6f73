// The contents options of the settings page: their interlocks, the filter words, what is saved
// and read back, and the rebuild that "保存" runs over the listed orders.
#include <gtest/gtest.h>

#include "OrderRows.h"
#include "contents/ContentsSettings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;
using qlktest::StartedProgram;
using qlktest::WaitingLine;

// Calls the handler by hand once the index is set, so that it sees the new choice and the
// interlocks and change marks follow as they would after a user's pick.
void ChooseStyle(int index) {
    Form1->ComboBox12->SetItemIndex(index);
    Form1->ComboBox12->OnSelect(Form1->ComboBox12);
}

// The result lists CheckBox40 to CheckBox43 in that order, so {true, true, false, true} means that
// only CheckBox42 is off.
std::vector<bool> DetailBoxes() {
    return {Form1->CheckBox40->Checked(), Form1->CheckBox41->Checked(), Form1->CheckBox42->Checked(),
            Form1->CheckBox43->Checked()};
}

TEST(ContentsOptions, FreshStartShowsTheBuiltInStatesAndNothingChanged) {
    ProgramFolder folder;
    StartedProgram program(folder);
    program.Start();
    EXPECT_EQ(DetailBoxes(), (std::vector<bool>{true, true, false, true}));
    EXPECT_FALSE(Form1->CheckBox44->Checked());
    EXPECT_TRUE(Form1->CheckBox45->Checked());
    EXPECT_FALSE(Form1->CheckBox84->Checked());
    EXPECT_EQ(Form1->ComboBox12->ItemIndex(), 0);
    EXPECT_EQ(Form1->ComboBox12->Items()->Strings(1), "后面加；");
    // Loading the settings must not count as a change. Both marks have to be 0 here, because a
    // rebuild with neither set leaves the orders alone.
    EXPECT_EQ(Form1->ContentsFormatChanged, 0);
    EXPECT_EQ(Form1->FilterWordsChanged, 0);
}

TEST(ContentsOptions, NamePlusDengKeepsOnlyTheTitleAndADetailTakesLineBreaksBack) {
    ProgramFolder folder;
    StartedProgram program(folder);
    program.Start();

    ChooseStyle(qlk::contents::kNamePlusDeng);
    EXPECT_EQ(Form1->ContentsFormatChanged, 1);
    EXPECT_EQ(DetailBoxes(), (std::vector<bool>{true, true, false, true})) << "choosing the style alone changes no box";

    // The box is already on after a fresh start, so it goes off first; otherwise setting it to
    // true would be no change. Turning it on is what clears CheckBox41 and CheckBox43 and leaves
    // CheckBox40 alone.
    Form1->CheckBox45->SetChecked(false);
    Form1->CheckBox45->SetChecked(true);
    EXPECT_EQ(DetailBoxes(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(Form1->ComboBox12->ItemIndex(), qlk::contents::kNamePlusDeng);

    // With CheckBox45 on and the style at kNamePlusDeng, turning a detail box back on moves the
    // style to kLineBreak.
    Form1->CheckBox43->SetChecked(true);
    EXPECT_EQ(Form1->ComboBox12->ItemIndex(), qlk::contents::kLineBreak);

    // Without 多项 the style stays.
    ChooseStyle(qlk::contents::kNamePlusDeng);
    Form1->CheckBox45->SetChecked(false);
    Form1->CheckBox42->SetChecked(true);
    EXPECT_EQ(Form1->ComboBox12->ItemIndex(), qlk::contents::kNamePlusDeng);
}

TEST(ContentsOptions, FilterWordsAreAddedHalfWidthDeletedAndSavedWithTheOptions) {
    ProgramFolder folder;
    {
        // The inner scope ends this program before its settings file is read and a second program
        // starts on the same folder.
        StartedProgram program(folder);
        program.Start();
        Form1->Edit15->SetText("颜色分类：");
        Form1->SpeedButton27->Click();
        // The full-width colon typed above comes back half-width, in the box as well as in the
        // list.
        EXPECT_EQ(Form1->Edit15->Text(), "颜色分类:");
        EXPECT_EQ(Form1->FilterWordsChanged, 1);
        EXPECT_EQ(Form1->ContentsFormatChanged, 0) << "adding a word marks only the list";
        Form1->Edit15->SetText("尺码:");
        Form1->SpeedButton27->Click();
        Form1->Edit15->SetText("多余");
        Form1->SpeedButton27->Click();

        Form1->ListBox2->SetItemIndex(1);
        // Selecting by code is followed by the click handler, which copies the chosen word into
        // the entry box.
        Form1->ListBox2->OnClick(Form1->ListBox2);
        EXPECT_EQ(Form1->Edit15->Text(), "尺码:");
        // Index 2 is the third word, 多余. Deleting it leaves two words, and unlike adding one it
        // also marks the contents format as changed.
        Form1->ListBox2->SetItemIndex(2);
        Form1->SpeedButton28->Click();
        EXPECT_EQ(Form1->ContentsFormatChanged, 1);

        Form1->CheckBox84->SetChecked(true);
        Form1->CheckBox42->SetChecked(true);
        ChooseStyle(qlk::contents::kSemicolon);
        // The rebuild also saves the options and the word list, then clears both marks.
        Form1->RebuildListContents();
        EXPECT_EQ(Form1->ContentsFormatChanged, 0);
        EXPECT_EQ(Form1->FilterWordsChanged, 0);
    }
    // The saved file reads as an ini file. Items count from 0, so item1 is the second of the two
    // words, and the empty default makes a missing key fail the comparison.
    TIniFile saved(folder.File("daviz.dba").string());
    EXPECT_EQ(saved.ReadString("secl2", "count", ""), "2");
    EXPECT_EQ(saved.ReadString("secl2", "item1", ""), "尺码:");
    EXPECT_EQ(saved.ReadString("secna", "item3", ""), "1");
    EXPECT_EQ(saved.ReadString("secna", "item7", ""), "1");
    EXPECT_EQ(saved.ReadString("secna", "item8", ""), "1");

    StartedProgram again(folder);
    again.Start();
    EXPECT_EQ(Form1->ListBox2->Items()->Count(), 2);
    EXPECT_EQ(Form1->ListBox2->Items()->Strings(0), "颜色分类:");
    EXPECT_TRUE(Form1->CheckBox84->Checked());
    EXPECT_TRUE(Form1->CheckBox42->Checked());
    EXPECT_EQ(Form1->ComboBox12->ItemIndex(), qlk::contents::kSemicolon);
}

// Starts the program over two waiting orders, A with two lines and B with one, and a goods
// catalogue kept in the archive file. The catalogue gives short names for both lines of A but has
// none for B, so a rebuild shows replaced and unreplaced titles side by side.
class ContentsRebuild : public ::testing::Test {
protected:
    void SetUp() override {
        const auto db = folder_.OrderDb();
        // Its num_iid 1001 matches the zid of the first catalogue row below, which later allows
        // the full title to be restored. The old contents text 旧 shows whether a rebuild wrote the
        // line.
        InsertOrderRow(db, WaitingLine("A", {{"ordercount", "2"},
                                             {"品名", "纯棉短袖T恤男夏季"},
                                             {"num_iid", "1001"},
                                             {"规格", "白色"},
                                             {"properties", "颜色分类：白色"},
                                             {"数量", "2"},
                                             {"内件信息", "旧"}}));
        InsertOrderRow(db, WaitingLine("A", {{"orderno", "2"},
                                             {"ordercount", "2"},
                                             {"gid", "3"},
                                             {"品名", "手工皂"},
                                             {"规格", ""},
                                             {"properties", ""},
                                             {"数量", "1"}}));
        InsertOrderRow(db, WaitingLine("B", {{"pay_time", qlktest::Today("09:00:00")},
                                             {"品名", "帽子"},
                                             {"规格", "红色"},
                                             {"properties", "颜色分类：红色"},
                                             {"数量", "3"},
                                             {"内件信息", "旧"}}));
        const auto goods = folder_.BackupDb();
        InsertOrderRow(goods,
                       {{"zid", "1001"},
                        {"品名", "纯棉短袖T恤男夏季"},
                        {"简称", "短袖"},
                        {"modi", "1"},
                        {"type", "0"},
                        {"shop", "admin"},
                        {"lb", ""}},
                       "jxc_citem");
        // Short name for A's second line, which is given no num_iid; the two rows share only the
        // title 手工皂.
        InsertOrderRow(goods,
                       {{"zid", ""},
                        {"品名", "手工皂"},
                        {"简称", "皂"},
                        {"modi", "1"},
                        {"type", "0"},
                        {"shop", "admin"},
                        {"lb", ""}},
                       "jxc_citem");
        // Starts only after all rows are written, so that the list loads them. The three records
        // are both lines of A and the one of B; if the count is off, the test body does not run.
        program_.Start();
        ASSERT_EQ(Form1->ADOQuery1->RecordCount(), 3) << "the waiting orders of the list's day are listed";
    }

    // Sorted so that index 0 is A's first line, 1 its second and 2 the line of B. The tests below
    // rely on these positions.
    Rows Stored() {
        return Query(folder_.OrderDb(), "select tid, orderno, 品名, 规格, 内件信息 from shou order by tid, orderno");
    }

    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

TEST_F(ContentsRebuild, AFilterWordAloneRewritesOnlyTheSpecFromTheProperties) {
    Form1->Edit15->SetText("颜色分类:");
    Form1->SpeedButton27->Click();
    Form1->RebuildListContents();
    // With only the word list marked, the contents text keeps 旧. The spec is what remains of
    // 颜色分类：白色 without the filter word, although the word has a half-width colon and the property a
    // full-width one.
    EXPECT_EQ(Stored(), (Rows{{"A", "1", "纯棉短袖T恤男夏季", "白色", "旧"},
                              {"A", "2", "手工皂", "", ""},
                              {"B", "1", "帽子", "红色", "旧"}}));
}

TEST_F(ContentsRebuild, ShortNamesGoInAndComeBackOut) {
    Form1->CheckBox84->SetChecked(true);
    Form1->CheckBox44->SetChecked(true);
    Form1->RebuildListContents();
    // Each line is title, spec and quantity, so the empty spec of the second leaves two blanks
    // before *1. An order with several lines gets them numbered and stores the whole text on each
    // of its rows; B has one line and goes without a number.
    const std::string both = "(1)短袖 白色 *2\r\n(2)皂  *1";
    EXPECT_EQ(Stored(), (Rows{{"A", "1", "短袖", "白色", both},
                              {"A", "2", "皂", "", both},
                              {"B", "1", "帽子", "红色", "帽子 红色 *3"}}));

    // The short name has overwritten the title in the order row itself, so switching back needs
    // the catalogue. Goods id 1001 leads to the full title there.
    Form1->CheckBox84->SetChecked(false);
    Form1->RebuildListContents();
    const Rows rows = Stored();
    EXPECT_EQ(rows[0][2], "纯棉短袖T恤男夏季") << "a line with a goods id gets the catalogue's title back";
    EXPECT_EQ(rows[1][2], "皂") << "a line without one keeps its short name";
}

TEST_F(ContentsRebuild, NothingChangedNothingWritten) {
    // With neither mark set the rebuild must return without writing, or 旧 would give way to a
    // newly built contents text.
    Form1->RebuildListContents();
    EXPECT_EQ(Stored()[0][4], "旧");
}

}  // namespace
