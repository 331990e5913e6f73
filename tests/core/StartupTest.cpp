// Start-up of the whole window sequence, the single-instance rule and the splash hand-over.
#include <gtest/gtest.h>

#include <QImage>

#include <set>

#include "support/StartedProgram.h"
#include "support/SqliteProbe.h"
#include "app/Program.h"
#include "core/Unit1.h"
#include "core/Unit15.h"
#include "core/Unit16.h"
#include "core/Unit22.h"
#include "shops/Unit26.h"
#include "core/Unit33.h"
#include "download/Unit29.h"
#include "exchange/Unit20.h"
#include "platform/os/System.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::StartedProgram;

TEST(Startup, FreshFolderCreatesEveryWindowAndOpensTheMainWindowMaximised) {
    ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(),
                     "insert into shou (tid, gid) values ('t1', 1); insert into shou (tid, gid) values ('t2', 3);");
    StartedProgram program(folder);
    program.Start();

    EXPECT_EQ(program.Dialogs().ModalForms(), std::vector<std::string>{"Form15"});
    EXPECT_TRUE(program.Dialogs().Messages().empty());
    EXPECT_EQ(Form15->LoginState, 2);
    EXPECT_EQ(Form22, nullptr) << "the splash comes with the program entry, not with the windows";
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_EQ(Form1->WindowState(), wsMaximized);
    EXPECT_EQ(Form1->PageControl1->ActivePageIndex(), 0);
    for (int i = 0; i < Form1->PageControl1->PageCount(); ++i)
        EXPECT_FALSE(Form1->PageControl1->Pages(i)->TabVisible()) << i;
    EXPECT_EQ(Form1->TabControl5->TabIndex(), -1);
    EXPECT_EQ(Form1->DbOpenFailed, 0);
    EXPECT_EQ(Form1->UpdaterStarted, 0);
    EXPECT_EQ(Form1->AppDir, folder.Path().string() + "/");
    EXPECT_EQ(Form1->DeviceCode.size(), 12u);
    EXPECT_EQ(Form1->ADOConnection2->DatabaseFile(), folder.OrderDb());
    EXPECT_EQ(Form1->ADOConnection1->DatabaseFile(), folder.BackupDb());
    EXPECT_TRUE(Form1->ADOQuery4->Active());
    EXPECT_EQ(Form1->NoticeUserName, "admin");
    EXPECT_EQ(Form1->DBLookupComboboxEh1->KeyValue().ToString(), "admin");
    EXPECT_EQ(Query(folder.OrderDb(), "select tid, gid from shou order by tid"),
              (qlktest::Rows{{"t1", "0"}, {"t2", "3"}}));

    // The windows after the login exist and ran their create handlers.
    EXPECT_EQ(Form33->TourStep, 1);
    EXPECT_EQ(Form29->CheckLinked, 1);
    EXPECT_EQ(Form20->RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(Form5->Edit8->Text(), "纸箱");
    EXPECT_EQ(Form2->MemTableEh1->Active(), true);
    EXPECT_EQ(Form1->ProviderMode, 2) << "the local shop without a template tab uses the link gateway";

    auto& engine = dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine);
    ASSERT_EQ(engine.Calls().size(), 1u);
    EXPECT_EQ(engine.Calls()[0].code, tkAttach);
    EXPECT_EQ(engine.Calls()[0].args.id, "0");
    EXPECT_EQ(engine.Calls()[0].args.text, "");
}

TEST(Startup, DateFormatsAreTheProgramsOwn) {
    ProgramFolder folder;
    FormatSettings.ShortDateFormat = "dddd d/M/yyyy";
    StartedProgram program(folder);
    program.Start();
    EXPECT_EQ(FormatSettings.ShortDateFormat, "yyyy-MM-dd");
    EXPECT_EQ(FormatSettings.DateSeparator, '-');
    EXPECT_EQ(FormatSettings.LongTimeFormat, "HH:mm:ss");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5) + 0.5), "2024-03-05 12:00:00");
}

class SingleInstance : public ::testing::Test {
protected:
    SingleInstance() {
        qlk::os::InstanceLock::SetLockFolder(folder_.Path().string());
        qlk::os::SetProgramFile(folder_.File("qlkdesk").string());
    }
    ~SingleInstance() override {
        qlk::app::DestroyForms();
        qlk::os::SetArguments({});
        qlk::os::SetProgramFile("");
    }
    ProgramFolder folder_;
    qlktest::ScriptedDialogs dialogs_;
};

TEST_F(SingleInstance, SecondStartWithoutArgumentIsRefused) {
    qlk::os::InstanceLock first(qlk::app::kInstanceName);
    ASSERT_TRUE(first.Acquired());
    qlk::os::SetArguments({});
    dialogs_.AnswerMessage(IDOK);
    bool loopRan = false;
    EXPECT_EQ(qlk::app::RunProgram([&] { loopRan = true; }), 0);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text, "软件在此之前已经启动，请点击屏幕下方任务栏中的图标恢复显示！");
    EXPECT_EQ(dialogs_.Messages()[0].caption, "Quillark打印");
    EXPECT_EQ(Form1, nullptr);
    EXPECT_FALSE(loopRan);
}

TEST_F(SingleInstance, SecondStartWithAnArgumentRuns) {
    qlktest::FakeServices services(folder_.Path());
    qlktest::ScriptStartupExchange(services.Server());
    qlk::os::InstanceLock first(qlk::app::kInstanceName);
    qlk::os::SetArguments({"-h"});
    dialogs_.AnswerModal(qlktest::LogIn);
    bool loopRan = false;
    EXPECT_EQ(qlk::app::RunProgram([&] {
                  loopRan = true;
                  ASSERT_NE(Form1, nullptr);
                  EXPECT_EQ(Application->Title(), "Quillark订单管理系统");
                  ASSERT_NE(Form22, nullptr);
                  EXPECT_TRUE(Form22->Timer1->Enabled()) << "the bar grows once messages are processed";
              }),
              0);
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(Form1, nullptr) << "the run ends with its windows";
}

// The splash bar and its hand-over to the login dialog.
class Splash : public ::testing::TestWithParam<int> {
protected:
    Splash() {
        Screen->SetPixelsPerInch(GetParam());
        login_ = new TForm15(Application);
        login_->AfterConstruction();
        Form15 = login_;
        Form22 = splash_ = new TForm22(Application);
        splash_->Show();
    }
    ~Splash() override {
        delete splash_;
        delete login_;
        Form22 = nullptr;
        Form15 = nullptr;
        Screen->SetPixelsPerInch(0);
    }
    std::vector<int> GrowUntilFull() {
        std::vector<int> widths{splash_->Image2->Width()};
        for (int tick = 0; tick < 20 && splash_->Image2->Width() < TCustomForm::s(139); ++tick) {
            splash_->Timer1Timer(splash_->Timer1);
            widths.push_back(splash_->Image2->Width());
        }
        return widths;
    }
    TForm15* login_;
    TForm22* splash_;
};

TEST_P(Splash, BarGrowsToItsLimitAndThenHandsOverToTheLogin) {
    const int ppi = GetParam();
    const std::vector<int> expected = ppi == 96 ? std::vector<int>{6, 26, 46, 66, 86, 106, 126, 146}
                                                : std::vector<int>{7, 32, 57, 82, 107, 132, 157, 182};
    EXPECT_EQ(GrowUntilFull(), expected);
    EXPECT_EQ(login_->Width(), 0) << "the login waits for LoginReady";
    EXPECT_TRUE(splash_->Visible());

    splash_->LoginReady = 1;
    splash_->Timer1Timer(splash_->Timer1);
    EXPECT_FALSE(splash_->Visible());
    EXPECT_FALSE(splash_->Timer1->Enabled());
    EXPECT_EQ(login_->Width(), login_->LoginFullWidth);
    EXPECT_EQ(login_->LoginFullWidth, TCustomForm::s(401));
}

TEST_P(Splash, ShowsItsPicture) {
    const QImage* picture = splash_->Image1->Canvas()->Image();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(splash_->Image1->Width(), splash_->Image1->Height()));
    std::set<QRgb> colours;
    for (int y = 0; y < picture->height(); y += 4)
        for (int x = 0; x < picture->width(); x += 4) colours.insert(picture->pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << "not a blank field";
}

TEST_P(Splash, ABarExactlyAtTheLimitIsFull) {
    splash_->Image2->SetWidth(TCustomForm::s(139));
    splash_->LoginReady = 1;
    splash_->Timer1Timer(splash_->Timer1);
    EXPECT_FALSE(splash_->Visible());
    EXPECT_EQ(splash_->Image2->Width(), TCustomForm::s(139));
}

TEST_P(Splash, PendingUpdateKeepsTheLoginAtZeroWidth) {
    GrowUntilFull();
    splash_->LoginReady = 1;
    splash_->UpdatePending = 1;
    splash_->Timer1Timer(splash_->Timer1);
    EXPECT_FALSE(splash_->Visible());
    EXPECT_EQ(login_->Width(), 0);
}

INSTANTIATE_TEST_SUITE_P(Densities, Splash, ::testing::Values(96, 120));

}  // namespace

namespace {

class DpiIndex : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(DpiIndex, NamesTheScreenDensity) {
    const auto [ppi, index] = GetParam();
    Screen->SetPixelsPerInch(ppi);
    {
        qlktest::ProgramFolder folder;
        qlktest::StartedProgram program(folder);
        program.Start();
        EXPECT_EQ(Form1->DpiIndex, index);
    }
    Screen->SetPixelsPerInch(0);
}

INSTANTIATE_TEST_SUITE_P(Densities, DpiIndex,
                         ::testing::Values(std::pair{96, 0}, std::pair{120, 1}, std::pair{168, 3},
                                           std::pair{110, 110}));

}  // namespace
