// Shut-down in the started program: the exit question, every setting the exit keeps (read back
// by a second start), a kill during the writes, the 24-hour exit, the keep-days arrows and the
// sender-detail mark.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ChildTest.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/domain/MainSettings.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/Unit18.h"
#include "exchange/Unit20.h"
#include "platform/os/IniFiles.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// Reads the bytes unchanged so that two states of a file can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives every setting the exit keeps a value other than its default.
void ChangeEverySetting() {
    TForm1& f = *Form1;
    f.RadioGroup1->SetItemIndex(2);
    f.PrintSerial = 37;
    // Selects the row inserted by the fixture. A failed ASSERT leaves only this function, so the
    // settings below would stay unchanged while the calling test goes on.
    ASSERT_TRUE(f.ADOQuerya->Locate("用户名", Variant("shopA")));
    f.TabControl1->Tabs()->Assign(std::vector<std::string>{"中通热敏", "圆通热敏"});
    f.ComboBox10->Items()->Assign(std::vector<std::string>{"江浙沪"});
    f.ComboBox22->Items()->Assign(std::vector<std::string>{"偏远地区", "港澳台"});
    f.Edit20->SetText("7");
    Form2->UpDown1->SetPosition(9);
    f.PasteFormat = 4;
    f.EntryItemSpec = 1;
    f.EntryRecognize = 0;
    f.EntryMoreShown = 1;
    f.AutoNumberOnPreview = 1;
    f.TimeAscending = 1;
    f.DBGridEh1->SetRowHeight(44);
    f.DBGridEh1->Columns()->Items(3)->SetWidth(120);
    f.CheckBox47->SetChecked(false);
    // Comes back after the restart in two places: as the checked button and as ImportMode 3.
    Form18->RadioButton3->SetChecked(true);
    Form20->RadioGroup1->SetItemIndex(2);
    Form5->Edit5->SetText("1.5");
    Form5->Edit9->SetText("12");
    // Takes the last entry whatever the list's length; the check after the restart computes it the
    // same way.
    Form5->ComboBox2->SetItemIndex(Form5->ComboBox2->Items()->Count() - 1);
    Form5->ComboBox6->SetText("服装");
    f.CheckBox56->SetChecked(true);
}

// The folder belongs to the fixture and the program to each test, so one test can start twice on
// the same files.
class Exit : public ::testing::Test {
protected:
    // The shop has to be in the database before a start, because ChangeEverySetting selects it and
    // the next start must find it again.
    Exit() {
        qlktest::Execute(
            folder.OrderDb(),
            "insert into tuser (用户名,密码,type,lb,sort,ver,sess) values ('shopA','1','TB','淘宝',1,1,'t')");
    }
    // Closes the main window as the user does, answering the exit question with `answer`.
    void CloseAnswering(StartedProgram& program, int answer) {
        // Queued first, since Close() asks the question before it returns.
        program.Dialogs().AnswerMessage(answer);
        Form1->Close();
    }
    ProgramFolder folder;
};

// The first program changes everything and closes; a second one in the same folder must come up
// with those values. The inner scope matters: it destroys the first program before the second is
// built, so the values can only have come from disk.
TEST_F(Exit, EverySettingOfTheExitIsThereAtTheNextStart) {
    {
        StartedProgram program(folder);
        program.Start();
        ChangeEverySetting();
        CloseAnswering(program, IDYES);
        ASSERT_EQ(program.Dialogs().Messages().size(), 1u);
        EXPECT_EQ(program.Dialogs().Messages()[0].text, "确定要退出程序吗？");
        EXPECT_EQ(program.Dialogs().Messages()[0].caption, "提示信息");
        EXPECT_FALSE(Form1->Visible());
        EXPECT_FALSE(Form1->ADOConnection1->Connected());
        auto& engine = dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine);
        // Releasing the print engine must be the last call it receives.
        EXPECT_EQ(engine.Calls().back().code, tkRelease);
    }
    StartedProgram again(folder);
    again.Start();
    // Taken after the second start, so it refers to the new main window.
    TForm1& f = *Form1;
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(f.PrintSerial, 37) << "the day's print serial goes on";
    EXPECT_EQ(f.DBLookupComboboxEh1->KeyValue().ToString(), "shopA");
    EXPECT_EQ(f.TabControl1->Tabs()->Count(), 2);
    EXPECT_EQ(f.TabControl1->Tabs()->Strings(1), "圆通热敏");
    EXPECT_EQ(f.ComboBox10->Items()->Count(), 1);
    EXPECT_EQ(f.ComboBox22->Items()->Count(), 2);
    EXPECT_EQ(f.Edit20->Text(), "7");
    EXPECT_EQ(Form2->UpDown1->Position(), 9);
    EXPECT_EQ(f.PasteFormat, 4);
    EXPECT_EQ(f.EntryItemSpec, 1);
    EXPECT_EQ(f.EntryRecognize, 0);
    EXPECT_EQ(f.EntryMoreShown, 1);
    EXPECT_EQ(f.AutoNumberOnPreview, 1);
    EXPECT_EQ(f.TimeAscending, 1);
    EXPECT_EQ(f.DBGridEh1->RowHeight(), 44);
    EXPECT_EQ(f.DBGridEh1->Columns()->Items(3)->Width(), 120);
    EXPECT_FALSE(f.CheckBox47->Checked());
    EXPECT_EQ(f.ImportMode, 3);
    EXPECT_TRUE(Form18->RadioButton3->Checked());
    EXPECT_EQ(Form20->RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(Form5->Edit5->Text(), "1.5");
    EXPECT_EQ(Form5->Edit9->Text(), "12");
    EXPECT_EQ(Form5->ComboBox2->ItemIndex(), Form5->ComboBox2->Items()->Count() - 1);
    EXPECT_EQ(Form5->ComboBox6->Text(), "服装");
    EXPECT_TRUE(f.CheckBox56->Checked());
}

// Answering no must leave the databases connected and the settings file identical byte for byte,
// although the settings on screen have changed.
TEST_F(Exit, NoKeepsTheWindowOpenAndWritesNothing) {
    StartedProgram program(folder);
    program.Start();
    // Read after Start(), so whatever the start itself writes is not mistaken for a write by the
    // refused exit.
    const std::string before = FileText(folder.File("daviz.dba"));
    ChangeEverySetting();
    CloseAnswering(program, IDNO);
    EXPECT_TRUE(Form1->ADOConnection1->Connected());
    EXPECT_EQ(FileText(folder.File("daviz.dba")), before);
}

// With UpdateMode set the window closes without a question, so no reply is queued. The other
// settings are written, but the import and export choices are left out.
TEST_F(Exit, AnUpdateRunningFromTheStartAsksNothingAndKeepsTheImportAndExportChoices) {
    StartedProgram program(folder);
    program.Start();
    ChangeEverySetting();
    Form3->UpdateMode = 1;
    Form1->Close();
    EXPECT_TRUE(program.Dialogs().Messages().empty());
    TIniFile settings(folder.File("daviz.dba").string());
    EXPECT_EQ(settings.ReadInteger("secna", "pnumb", 0), 37);
    // The folder is new and holds neither key, so their absence shows that this exit did not write
    // them, even though both choices were changed.
    EXPECT_FALSE(settings.ValueExists("pacid", "icsv"));
    EXPECT_FALSE(settings.ValueExists("pacid", "f20rd"));
    EXPECT_TRUE(settings.ValueExists("kyset", "payv"));
}

// Numbers are limited to the range, so "400" becomes 365 and "0" becomes 1. Text that is no
// number, or is empty, gives the second argument, here 4.
TEST_F(Exit, KeepDaysAreStoredAsAWholeNumberOfOneTo365) {
    struct Case {
        const char* text;
        int stored;
    };
    for (const Case& c : {Case{"30", 30}, Case{"400", 365}, Case{"0", 1}, Case{"三天", 4}, Case{"", 4}})
        EXPECT_EQ(qlk::core::KeepDaysToStore(c.text, 4), c.stored) << c.text;
}

// At 365 the upper arrow and at 1 the lower arrow change nothing; from 7 they lead to 8 and 6.
TEST_F(Exit, KeepDaysArrowsStayWithinOneTo365) {
    StartedProgram program(folder);
    program.Start();
    struct Case {
        const char* days;
        TUDBtnType arrow;
        const char* after;
    };
    for (const Case& c :
         {Case{"365", btNext, "365"}, Case{"1", btPrev, "1"}, Case{"7", btNext, "8"}, Case{"7", btPrev, "6"}}) {
        Form1->Edit20->SetText(c.days);
        Form1->UpDown1->Press(c.arrow);
        EXPECT_EQ(Form1->Edit20->Text(), c.after) << c.days;
    }
}

TEST_F(Exit, ATypedKeyMarksTheSenderDetailsEdited) {
    StartedProgram program(folder);
    program.Start();
    for (TEdit* box : {Form1->Edit1, Form1->Edit29, Form1->Edit19}) {
        // Reset for each box, or the mark left by the first one would let the others pass.
        Form1->SenderEdited = 0;
        // Sent to the widget as a real key press, so it takes the route of typing; the mark is not
        // set by hand anywhere.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(box->Widget(), &press);
        EXPECT_EQ(Form1->SenderEdited, 1) << box->Name();
    }
}

class DayExit : public Exit {
protected:
    // Starts at 500,000,000 ms so that going back almost a day (86,340,000 ms) still leaves a
    // positive tick. As a fixture member it is in place before the program starts.
    qlktest::FakeTicks ticks{500'000'000};
};

// The timer handler is called directly with the clock moved by hand, so a day passes without
// waiting.
TEST_F(DayExit, AfterADayTheWindowClosesWithoutAsking) {
    StartedProgram program(folder);
    program.Start();
    // A day is 86,400,000 ms; one minute less puts the last server clock 23 h 59 min back.
    Form1->Link.ServerClockTick = ticks.Now() - (24 * 3600'000 - 60'000);
    Form1->Timer1Timer(Form1->Timer1);
    EXPECT_TRUE(program.Dialogs().Messages().empty()) << "23 h 59 min: nothing yet";
    // Brings the total to 24 h 29 min, past the limit.
    ticks.Advance(30 * 60'000);
    program.Dialogs().AnswerMessage(IDOK);
    Form1->Timer1Timer(Form1->Timer1);
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              std::vector<std::string>{"您已经连续工作24个小时，点OK后将退出软件，如有必要请重新打开。"});
    // Only the notice may appear: a confirmation at closing would add a second message to the list
    // above.
    EXPECT_EQ(Form1->QuietExit, 1);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_FALSE(Form1->Visible());
    // The quiet exit still stores the settings.
    EXPECT_TRUE(TIniFile(folder.File("daviz.dba").string()).ValueExists("secna", "lcomi"));
}

// With a ServerClockTick of 0 the start of the program is the reference. Exactly 86,400,000 ms is
// not yet over the limit; one more millisecond is.
TEST_F(DayExit, WithoutAServerClockTheDayCountsFromTheStart) {
    StartedProgram program(folder);
    program.Start();
    Form1->Link.ServerClockTick = 0;
    ticks.Advance(24 * 3600'000);
    Form1->Timer1Timer(Form1->Timer1);
    EXPECT_TRUE(program.Dialogs().Messages().empty());
    ticks.Advance(1);
    program.Dialogs().AnswerMessage(IDOK);
    Form1->Timer1Timer(Form1->Timer1);
    EXPECT_EQ(Form1->QuietExit, 1);
}

// The writer of the kill test: started as a child of this test program, it writes the exit's
// settings over and over until it is killed.
TEST(ExitWriter, WritesUntilKilled) {
    // In a normal run this test must skip, because the loop below has no end.
    if (!std::getenv("QLK_EXIT_WRITER")) GTEST_SKIP() << "runs only as the child of the kill test";
    ProgramFolder folder;
    StartedProgram program(folder);
    program.Start();
    std::printf("%s\n", folder.Path().c_str());
    // Output to a pipe is buffered and the loop never returns, so without the flush the parent
    // would wait for the path in vain.
    std::fflush(stdout);
    for (int round = 1;; ++round) {
        Form1->PrintSerial = round;
        // The number of tabs runs from 1 to 7 and starts over (round 6 gives 7, round 7 gives 1),
        // so the file's length keeps changing but the count is never 0.
        Form1->TabControl1->Tabs()->Assign(std::vector<std::string>(round % 7 + 1, "模板"));
        Form1->WriteExitSettings();
    }
}

// Starts the writer above as a child, kills it during its writes and checks that the file left
// behind is complete. The three delays make the kill fall at different points.
TEST(ExitKill, AKillWhileTheExitWritesLeavesAWholeSettingsFile) {
    for (int delayMs : {1, 7, 23}) {
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const pid_t child = qlktest::StartChildTest("ExitWriter.WritesUntilKilled", {"QLK_EXIT_WRITER=1"}, out[1]);
        ASSERT_NE(child, 0);
        // The parent must give up its copy of the write end, or fgets would never see the end of
        // the output if the child died early.
        close(out[1]);
        // Its gtest banner comes first; the folder is the line that is a path.
        FILE* reader = fdopen(out[0], "r");
        std::filesystem::path folder;
        char line[4096];
        while (folder.empty() && std::fgets(line, sizeof line, reader)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (!text.empty() && text[0] == '/') folder = text;
        }
        ASSERT_FALSE(folder.empty()) << "the writer did not start";
        const auto settings = folder / "daviz.dba";
        // Wait for the writing to be under way, then kill the writer in the middle of it.
        for (int i = 0; i < 2000 && TIniFile(settings.string()).ReadInteger("secna", "pnumb", 0) < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // SIGKILL cannot be caught, so the child gets no chance to finish a write or clean up.
        kill(child, SIGKILL);
        // Makes sure the child is gone before its file is read.
        waitpid(child, nullptr, 0);
        std::fclose(reader);

        TIniFile file(settings.string());
        // Also catches a wait above that ran out of its 2000 tries before round 3 was stored.
        EXPECT_GE(file.ReadInteger("secna", "pnumb", 0), 3) << delayMs;
        // The default -1 shows up a missing key; the writer always stores at least one tab.
        const int tabs = file.ReadInteger("sec", "count", -1);
        EXPECT_GE(tabs, 1) << delayMs;
        for (const char* key : {"radiog", "lcomi", "item56"}) EXPECT_TRUE(file.ValueExists("secna", key)) << key;
        for (const char* key : {"upd", "tmod", "jid", "icsv", "f20rd"})
            EXPECT_TRUE(file.ValueExists("pacid", key)) << key;
        EXPECT_TRUE(file.ValueExists("kyset", "gotype")) << "the file ends with its last section";
        std::error_code ignored;
        // The killed child never ran its destructors, so its folder is removed here.
        std::filesystem::remove_all(folder, ignored);
    }
}

}  // namespace
