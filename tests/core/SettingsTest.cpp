// The settings of daviz.dba as start-up reads them into the windows.
#include <gtest/gtest.h>

#include "support/StartedProgram.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "download/Unit29.h"
#include "exchange/Unit18.h"
#include "exchange/Unit20.h"
#include "platform/os/IniFiles.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// Puts keys into daviz.dba, starts the program over the same folder and compares the controls and
// fields of its windows with what was stored, or with the defaults where nothing was. The file has
// to be written before Start, because the windows take their values during start-up. File() opens
// the settings anew at each call, so a check after start-up sees what the program wrote.
class Settings : public ::testing::Test {
protected:
    TIniFile File() { return TIniFile(folder_.File("daviz.dba").string()); }
    ProgramFolder folder_;
};

TEST_F(Settings, MissingFileGivesTheDefaults) {
    StartedProgram program(folder_);
    program.Start();
    TForm1& f = *Form1;
    EXPECT_EQ(f.ImportMode, 0);
    EXPECT_EQ(f.PasteFormat, 3) << "the default 1 chooses 格式1 in the order form, which stores 3";
    EXPECT_EQ(f.EntryItemSpec, 0);
    EXPECT_EQ(f.EntryRecognize, 1);
    EXPECT_EQ(f.EntryMoreShown, 0);
    EXPECT_EQ(f.ExportFormat, 0);
    EXPECT_EQ(f.AutoNumberOnPreview, 0);
    EXPECT_EQ(f.FirstRun, 0);
    EXPECT_EQ(f.NoShipPrompt, 0);
    EXPECT_EQ(f.TimeAscending, 0);
    EXPECT_EQ(f.DBLookupComboboxEh1->KeyValue().ToString(), "admin");
    EXPECT_FALSE(f.CheckBox48->Checked());
    EXPECT_TRUE(f.CheckBox47->Checked());
    EXPECT_EQ(f.Edit20->Text(), "1");
    EXPECT_EQ(f.Edit21->Text(), "");
    // Sizes are compared through s(), which scales a design size to the screen's density, so the
    // expectation does not depend on the machine the test runs on.
    EXPECT_EQ(f.DBGridEh1->RowHeight(), TCustomForm::s(39));
    EXPECT_EQ(f.DBGridEh1->Columns()->Count(), 24);
    EXPECT_EQ(f.DBGridEh1->Columns()->Items(5)->Width(), TCustomForm::s(188)) << "the design width";
    // The template window's share.
    EXPECT_EQ(Form2->UpDown1->Position(), 5);
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 2);
    // The six content boxes do not share one default: the third and the fifth start unticked.
    // Boxes and states are paired by position, so the two arrays must keep the same order.
    const bool contents[] = {true, true, false, true, false, true};
    TCheckBox* boxes[] = {f.CheckBox40, f.CheckBox41, f.CheckBox42, f.CheckBox43, f.CheckBox44, f.CheckBox45};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(boxes[i]->Checked(), contents[i]) << "item" << i + 1;
    EXPECT_EQ(f.ComboBox12->ItemIndex(), 0);
    EXPECT_FALSE(f.CheckBox84->Checked());
    EXPECT_FALSE(f.CheckBox56->Checked());
    EXPECT_EQ(f.TabControl1->Tabs()->Count(), 0);
    EXPECT_EQ(f.ComboBox10->Items()->Count(), 0);
    // The print dialog's freight defaults.
    EXPECT_EQ(Form5->Edit5->Text(), "0");
    EXPECT_EQ(Form5->Edit8->Text(), "纸箱");
    EXPECT_EQ(Form5->Edit9->Text(), "0");
    EXPECT_EQ(Form5->ComboBox6->Text(), "");
    EXPECT_TRUE(Form18->RadioButton1->Checked());
    EXPECT_FALSE(Form29->CheckBox1->Checked());
    // Start-up writes none of the main window's keys, only the template window's mark.
    for (const char* section : {"pacid", "secst", "grid", "secm", "rname", "kyset"})
        EXPECT_FALSE(File().SectionExists(section)) << section;
    EXPECT_EQ(File().ReadString("sec", "reg", ""), "1");
}

TEST_F(Settings, StoredValuesReachTheirWindows) {
    TIniFile ini = File();
    // The stored values differ from the defaults checked in the test above, so a key that is not
    // read shows up. Import mode, for example, is 3 here and 0 without a file, and it must reach
    // both the main window's field and the import dialog's button.
    ini.WriteInteger("pacid", "icsv", 3);
    ini.WriteInteger("pacid", "f20rd", 2);
    ini.WriteInteger("pacid", "jid", 0);
    ini.WriteInteger("pacid", "f1ck48", 1);
    ini.WriteInteger("pacid", "f29ck1", 1);
    ini.WriteInteger("secst", "start", 1);
    ini.WriteInteger("secm", "days", 7);
    ini.WriteString("secna", "item3", "1");
    ini.WriteString("secna", "item1", "0");
    ini.WriteString("secna", "radiog", "1");
    ini.WriteString("kyset", "payv", "12.5");
    ini.WriteString("kyset", "gotype", "服装");
    StartedProgram program(folder_);
    program.Start();
    EXPECT_EQ(Form1->ImportMode, 3);
    EXPECT_TRUE(Form18->RadioButton3->Checked());
    EXPECT_EQ(Form20->RadioGroup1->ItemIndex(), 2);
    EXPECT_FALSE(Form1->CheckBox47->Checked());
    EXPECT_EQ(Form1->FirstRun, 1);
    EXPECT_EQ(File().ReadInteger("secst", "start", -1), 0) << "the first run is marked done at once";
    EXPECT_EQ(Form1->Edit20->Text(), "7");
    EXPECT_FALSE(Form1->CheckBox40->Checked());
    EXPECT_TRUE(Form1->CheckBox42->Checked());
    EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 2) << "retired download modes become the third";
    EXPECT_EQ(Form5->Edit9->Text(), "12.5");
    EXPECT_EQ(Form5->ComboBox6->Text(), "服装");
    EXPECT_TRUE(Form29->CheckBox1->Checked());
    EXPECT_TRUE(Form1->CheckBox48->Checked());
}

// A width saved at one density is converted to the density of the screen: 100 saved at 120 and
// shown at 96 gives 100 × 96 / 120 = 80, and 100 saved at 96 and shown at 144 gives 150.
struct ColumnCase {
    int savedPpi;
    int savedWidth;
    int ppi;
    int shown;  // 0: the design width at that density
};

class GridColumns : public Settings, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(GridColumns, SavedWidthsFollowTheScreenDensity) {
    const ColumnCase c = GetParam();
    TIniFile ini = File();
    ini.WriteInteger("grid", "Pixels", c.savedPpi);
    ini.WriteInteger("grid", "col3", c.savedWidth);
    ini.WriteInteger("grid", "rowheight", 45);
    // The density is set before the program is created, because the saved widths are converted
    // while the windows are being set up. The inner block ends the program before the density is
    // put back, so no window of this case lives through that change.
    Screen->SetPixelsPerInch(c.ppi);
    {
        StartedProgram program(folder_);
        program.Start();
        EXPECT_EQ(Form1->DBGridEh1->RowHeight(), 45);
        const int width = Form1->DBGridEh1->Columns()->Items(3)->Width();
        // Without a stored width the exact result depends on how wide a time is drawn, so only the
        // lower bound, the scaled design width, is checked.
        if (c.shown)
            EXPECT_EQ(width, c.shown);
        else
            EXPECT_GE(width, TCustomForm::s(76)) << "the design width, widened to a whole time";
        // Column 2 has no saved width in any case of the table, so it must show its scaled design
        // width whatever was stored for column 3.
        EXPECT_EQ(Form1->DBGridEh1->Columns()->Items(2)->Width(), TCustomForm::s(52));
    }
    Screen->SetPixelsPerInch(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridColumns,
                         ::testing::Values(ColumnCase{120, 100, 96, 80},   // saved at 120, shown at 96
                                           ColumnCase{96, 100, 144, 150},  // saved at 96, shown at 144
                                           ColumnCase{0, 100, 120, 100},   // 0 = saved at this density
                                           ColumnCase{120, 0, 96, 0}));    // 0 keeps the design width

TEST_F(Settings, ShortenedListIsReadUpToItsCount) {
    TIniFile ini = File();
    TStringList three({"圆通", "中通", "韵达"});
    // Writing a list of one over a list of three lowers the count to 1 but leaves item2 behind. A
    // reader that went on until a key is missing could pick up stale names, so start-up has to
    // stop at the count and show a single tab.
    qlk::core::WriteList(ini, "sec", three);
    TStringList one({"申通"});
    qlk::core::WriteList(ini, "sec", one);
    EXPECT_EQ(ini.ReadInteger("sec", "count", 0), 1);
    EXPECT_EQ(ini.ReadString("sec", "item0", ""), "申通");
    EXPECT_EQ(ini.ReadString("sec", "item2", ""), "韵达") << "keys above the count stay in the file";

    StartedProgram program(folder_);
    program.Start();
    ASSERT_EQ(Form1->TabControl1->Tabs()->Count(), 1);
    EXPECT_EQ(Form1->TabControl1->Tabs()->Strings(0), "申通");
    EXPECT_EQ(Form1->TabControl1->TabIndex(), 0);
}

}  // namespace
