// The busy, progress and notice windows and the feedback panel, in the started program.
#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "support/StartedProgram.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/Unit17.h"
#include "core/Unit3.h"
#include "platform/os/IniFiles.h"
#include "platform/text/Gbk.h"
#include "shops/Unit31.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// Each test gets a freshly started program, because the forms are globals whose captions, sizes
// and states would otherwise carry over from one test to the next.
class BusyWindows : public ::testing::Test {
protected:
    BusyWindows() { program.Start(); }
    ProgramFolder folder;
    StartedProgram program{folder};
};

TEST_F(BusyWindows, ProgressWindowKeepsAPatientCaptionAndEndsWithOk) {
    struct Case {
        const char* caption;
        const char* shown;
    };
    // The first caption is shown as given, while the order processing one is replaced by a general
    // text without its leading spaces.
    for (const Case& c : {Case{"正在下载，请耐心等待...", "正在下载，请耐心等待..."},
                          Case{"   订单处理中，请稍等...", "数据处理中，请稍等..."}}) {
        Form14->SetCaption(c.caption);
        Form14->Show();
        EXPECT_EQ(Form14->Caption(), c.shown);
        EXPECT_FALSE(Form14->Button1->Visible());
        Form14->Progress("正在下载第1页订单...");
        // The window follows its text, with a scaled 100 added to the label's width, but never
        // gets narrower than its title bar needs.
        EXPECT_EQ(Form14->Width(), std::max(TCustomForm::s(100) + Form14->Label1->Width(), Form14->TitleBarWidth()));
        Form14->Hide();
    }

    Form1->ComboBox5->SetEnabled(false);  // the download disables it while it runs
    Form14->Show();
    Form14->Finish("下载完成，共3个订单");
    EXPECT_EQ(Form14->Caption(), "");
    EXPECT_TRUE(Form14->Button1->Visible());
    // Centred; the window system may shift a framed window by its frame.
    EXPECT_NEAR(Form14->Left(), (Screen->Width() - Form14->Width()) / 2, 4);
    EXPECT_EQ(Form14->Button1->Left(), Form14->Width() / 2 - TCustomForm::s(38));
    // A short line leaves the program's title, shown for the empty caption, whole above it.
    Form14->Finish("完成");
    EXPECT_GE(Form14->Width(), Form14->TitleBarWidth());
    // Halving whole pixels can lose one, hence the tolerance.
    EXPECT_NEAR(Form14->Label1->Left() + Form14->Label1->Width() / 2, Form14->Width() / 2, 1);
    Form14->Button1->Click();
    EXPECT_FALSE(Form14->Visible());
    // OK does more than hide the window: it also gives back the box that was disabled for the
    // download.
    EXPECT_TRUE(Form1->ComboBox5->Enabled());
}

// The progress window appears already in the size and with the title it shows in: never first as
// it was left (wider after a long line, or under the last job's title) to be laid out once seen,
// when a busy window thread leaves the rest of it unpainted.
TEST_F(BusyWindows, TheProgressWindowAppearsInTheShapeItShowsIn) {
    struct Appearance {
        std::string title;
        int width = 0;
    };
    std::vector<Appearance> seen;
    // Notes title and width at the moment of the Show event. Checks made after Show() returns
    // would also pass if the window were laid out late. Returning false lets the event go on to
    // the window.
    struct Watch : QObject {
        std::vector<Appearance>* seen;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                auto* window = static_cast<QWidget*>(watched);
                seen->push_back({window->windowTitle().toStdString(), window->width()});
            }
            return false;
        }
    } watch;
    watch.seen = &seen;
    Form14->Widget()->installEventFilter(&watch);
    for (const char* caption : {"   订单处理中，请稍等...", "正在下载，请耐心等待..."}) {
        SCOPED_TRACE(caption);
        Form14->SetCaption(caption);
        Form14->Show();
        // Guards the back() calls below, which need at least one entry.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().title, Form14->Caption());
        EXPECT_EQ(seen.back().width, Form14->Width());
        EXPECT_EQ(Form14->Width(), TCustomForm::s(290));
        // A long line widens it; the next job's window starts narrow again.
        Form14->Progress(std::string(40, '8') + "个订单已处理，请稍等");
        // Without a window that really grew, the second round could not prove that the width is
        // set back to 290.
        ASSERT_GT(Form14->Width(), TCustomForm::s(290));
        Form14->Hide();
    }
    // The window outlives the locals of this test, so the filter is taken off before they go.
    Form14->Widget()->removeEventFilter(&watch);
}

// The buttons of the result and busy boxes speak the program's words and show whole, a margin
// below them.
TEST_F(BusyWindows, TheResultAndBusyBoxesShowTheirButtonsWholeInChinese) {
    // Whole means inside the client area on all four sides, with a scaled margin of 4 below the
    // button.
    auto wholeInside = [](TCustomForm& box, TControl& button) {
        return button.Top() >= 0 && button.Top() + button.Height() + TCustomForm::s(4) <= box.ClientHeight() &&
               button.Left() >= 0 && button.Left() + button.Width() <= box.ClientWidth();
    };
    Form14->Show();
    Form14->Progress("正在读取文件...");
    // The callback is empty because only the button's text and place matter here; it is not
    // pressed.
    Form14->OfferCancel([] {});
    EXPECT_EQ(Form14->Button2->Caption(), "取消");
    EXPECT_TRUE(wholeInside(*Form14, *Form14->Button2));
    Form14->Finish("导入完成，已导入3条订单");
    EXPECT_EQ(Form14->Button1->Caption(), "确定");
    EXPECT_TRUE(wholeInside(*Form14, *Form14->Button1));
    Form14->Button1->Click();

    Form3->ShowResult("已提交！");
    EXPECT_EQ(Form3->Button1->Caption(), "确定");
    EXPECT_TRUE(wholeInside(*Form3, *Form3->Button1));
    Form3->Button1->Click();
}

TEST_F(BusyWindows, OkAfterAnAuthorisationFailureOpensTheReauthorisation) {
    int reauthorised = 0;
    // Replaces the real handler with a counter, so the test sees the press without starting an
    // authorisation.
    Form31->SpeedButton5->OnClick = [&](TObject*) { ++reauthorised; };
    Form14->Show();
    // Finish is given no error code, only this text about the expired authorisation, and the OK
    // press has to act on it.
    Form14->Finish("店铺授权已过期，请重新获取授权！");
    Form14->Button1->Click();
    EXPECT_EQ(reauthorised, 1);
    EXPECT_FALSE(Form14->Visible());
}

// Equal versions open the plain notice page. When the latest is 771 and the program's own is 770,
// the page is asked for with the program's own number, id=770.
TEST_F(BusyWindows, BellOpensTheNoticePageOfTheVersion) {
    struct Case {
        const char* latest;
        const char* page;
    };
    for (const Case& c : {Case{"770", "notice.html"}, Case{"771", "notice.jsp?id=770"}}) {
        Form3->OwnVersion = "770";
        Form3->LatestVersion = c.latest;
        // Set back for each case, because the bell must bring it to 1 itself, the state in which a
        // single press closes the window.
        Form17->CloseState = 0;
        Form1->SpeedButton56->Click();
        // The address can be compared only once the page has finished loading.
        ASSERT_TRUE(program.Web().Settle());
        EXPECT_EQ(Form17->CppWebBrowser1->LocationURL(), Form1->Label65->Caption() + c.page);
        EXPECT_EQ(Form17->CloseState, 1);
        EXPECT_TRUE(Form17->Visible());
        // The latest version is what gets noted, not the program's own, in both cases.
        EXPECT_EQ(TIniFile(folder.File("notice.ini").string()).ReadString("news", "item", ""), c.latest);
        Form17->SpeedButton1->Click();
        EXPECT_FALSE(Form17->Visible());
    }
}

// A notice that opened with CloseState 0 can't be closed until its timer has fired. Two early
// presses bring one message between them, leave the state at 2 and keep the timer running at 3000
// ms.
TEST_F(BusyWindows, NoticeClosesOnlyOnceItsCountdownEnded) {
    Form3->LatestVersion = "771";
    Form17->CloseState = 0;
    Form17->Timer1->SetEnabled(true);
    Form17->Show();
    program.Dialogs().AnswerMessage(IDOK);
    Form17->SpeedButton1->Click();
    Form17->SpeedButton1->Click();
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{"请稍等几秒待关闭按钮生效后再关闭！"});
    EXPECT_TRUE(Form17->Visible());
    EXPECT_EQ(Form17->CloseState, 2);
    EXPECT_EQ(Form17->Timer1->Interval(), 3000u);
    EXPECT_TRUE(Form17->Timer1->Enabled());

    // The tick is called directly, so the test needn't wait three seconds. It switches the timer
    // off, and the next press closes the window.
    Form17->Timer1Timer(Form17->Timer1);
    EXPECT_FALSE(Form17->Timer1->Enabled());
    Form17->SpeedButton1->Click();
    EXPECT_FALSE(Form17->Visible());
    EXPECT_EQ(TIniFile(folder.File("notice.ini").string()).ReadString("news", "item", ""), "771");
}

TEST_F(BusyWindows, FeedbackNeedsTextAndContactAndArrivesAsOneLine) {
    Form1->SpeedButton36->Click();
    EXPECT_TRUE(Form1->Panel38->Visible());
    // Two answers for two refused presses: the first lacks the text, the second the contact.
    program.Dialogs().AnswerMessage(IDOK).AnswerMessage(IDOK);
    Form1->SpeedButton42->Click();
    Form1->Memo1->SetText("打印机\r\n不出纸\r\n请看看");
    Form1->SpeedButton42->Click();
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              (std::vector<std::string>{"这里空空如也，请输入内容!", "请输入旺旺、QQ、手机号或电子邮箱!"}));
    EXPECT_TRUE(program.Server().RequestsTo("/notebsv.php").empty());

    program.Server().Script("/notebsv.php", "ok");
    Form1->Edit18->SetText("qq&12345");
    Form1->SpeedButton42->Click();
    const auto posts = program.Server().RequestsTo("/notebsv.php");
    ASSERT_EQ(posts.size(), 1u);
    // The line breaks are taken out, and the ampersand becomes its full-width form ＆, since a
    // plain one would end the username field in the middle of the contact.
    EXPECT_EQ(qlk::gbk::ToUtf8(posts[0].body), "val=5&username=qq＆12345&textarea=打印机不出纸请看看");
    EXPECT_EQ(Form3->Caption(), "已提交！");
    EXPECT_TRUE(Form3->Button1->Visible());
    Form3->Button1->Click();
    EXPECT_FALSE(Form3->Visible());
}

TEST_F(BusyWindows, FailedFeedbackLeavesNoBusyWindowAndKeepsTheText) {
    program.Server().Script("/notebsv.php", qlktest::FakeReply{.status = 500});
    Form1->Memo1->SetText("建议");
    Form1->Edit18->SetText("13800000000");
    program.Dialogs().AnswerMessage(IDOK);
    // After a failed post the busy window must be gone and the text still there, so that the user
    // can send it again without retyping.
    Form1->SpeedButton42->Click();
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{"网络连接失败！"});
    EXPECT_FALSE(Form3->Visible());
    EXPECT_EQ(Form1->Memo1->Text(), "建议");
}

}  // namespace
