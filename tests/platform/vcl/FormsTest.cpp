// Forms: modal runs, closing rules, scripted dialogs.
#include <gtest/gtest-spi.h>

#include <QCloseEvent>
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWindow>

#include <array>

#include "FormFixture.h"
#include "support/LogCapture.h"

namespace {

using Forms = FormFixture;

TEST_F(Forms, ScriptedModalFormIsFilledAndItsAnswerReturned) {
    auto* edit = Make<TEdit>();
    edit->SetName("Edit1");
    auto* ok = Make<TButton>();
    // A button with a modal result ends the modal run when clicked: its value becomes the form's
    // result, and so what ShowModal returns.
    ok->SetModalResult(mrOk);
    form->SetName("Form7");
    std::vector<std::string> events;
    form->OnShow = [&](TObject*) { events.push_back("show"); };
    form->OnClose = [&](TObject*, TCloseAction&) { events.push_back("close"); };
    // This callback plays the user. It runs inside ShowModal, after the form counts as visible,
    // and ShowModal returns once it has set a result through the button.
    dialogs.AnswerModal([&](TCustomForm& f) {
        EXPECT_TRUE(f.Visible());
        // FindComponent looks among the components the form owns, which is where Make puts them,
        // and returns a base type that has to be cast.
        static_cast<TEdit*>(f.FindComponent("Edit1"))->SetText("12");
        ok->Click();
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(edit->Text(), "12");
    EXPECT_FALSE(form->Visible());
    // Ending the run through a button must still fire OnClose, and each event comes once.
    EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
    EXPECT_EQ(dialogs.ModalForms(), std::vector<std::string>{"Form7"});
}

// The show handler runs while the window is still unseen: what it sets is how the window appears.
TEST_F(Forms, TheShowHandlerRunsBeforeTheWindowIsSeen) {
    std::vector<std::string> seenInHandler;
    form->OnShow = [&](TObject*) {
        // Inside the handler the two states differ: the form already counts as visible while its
        // widget is not yet on the screen.
        seenInHandler.push_back(form->Widget()->isVisible() ? "seen" : "unseen");
        EXPECT_TRUE(form->Visible());
        form->SetCaption("数据处理中");
        form->SetWidth(333);
    };
    form->Show();
    EXPECT_EQ(seenInHandler, std::vector<std::string>{"unseen"});
    EXPECT_TRUE(form->Widget()->isVisible());
    EXPECT_EQ(form->Widget()->windowTitle().toStdString(), "数据处理中");
    EXPECT_EQ(form->Widget()->width(), 333);
    form->Hide();
}

TEST_F(Forms, ModalFormClosedInAHandlerClosesAfterTheHandlerReturns) {
    auto* button = Make<TButton>();
    bool visibleAfterClose = false;
    button->OnClick = [&](TObject*) {
        form->Close();
        // During a modal run Close only ends the run; the form is hidden after the handler has
        // returned, so it must still be visible here.
        visibleAfterClose = form->Visible();
    };
    // The real modal loop: the press arrives as an event while the loop runs.
    qlk::vcl::SetDialogHost(nullptr);
    // ShowModal blocks until the form closes, so the press is queued beforehand and delivered by
    // the loop that ShowModal runs. A direct click here would come before the modal run.
    QMetaObject::invokeMethod(
        button->Widget(), [button] { static_cast<QAbstractButton*>(button->Widget())->click(); }, Qt::QueuedConnection);
    const int result = form->ShowModal();
    qlk::vcl::SetDialogHost(&dialogs);
    EXPECT_TRUE(visibleAfterClose);
    // Close gives no result of its own, so the run ends with mrCancel.
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(form->Visible());
}

TEST_F(Forms, CloseQueryCanRefuse) {
    form->Show();
    bool allow = false;
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    form->Close();
    EXPECT_TRUE(form->Visible());
    // The window's own close button reaches the form as a Qt close event instead of a call to
    // Close. Both ways must ask OnCloseQuery, and a refusal must keep the form open.
    QCloseEvent byWindowButton;
    QCoreApplication::sendEvent(form->Widget(), &byWindowButton);
    EXPECT_TRUE(form->Visible());
    allow = true;
    form->Close();
    EXPECT_FALSE(form->Visible());
}

TEST_F(Forms, AWindowShownDuringAModalRunStaysUsable) {
    // The scripted modal run does not set the window modality; the drive sets it as the real
    // run does, then shows a second window without waiting.
    TForm other(nullptr);
    // A form of width zero is not put on the screen, so this one needs a width to get a window.
    other.SetWidth(200);
    // Neither null nor a real window: if the callback never stores a parent, the comparison below
    // fails instead of passing by chance. The value is only compared, never followed.
    QWindow* otherParent = reinterpret_cast<QWindow*>(1);
    dialogs.AnswerModal([&](TCustomForm& f) {
        f.Widget()->setWindowModality(Qt::ApplicationModal);
        f.Widget()->show();
        ASSERT_EQ(QApplication::activeModalWidget(), f.Widget());
        other.Show();
        // Qt blocks other windows during a modal run, but not those whose transient parent is the
        // modal window. The parent has to be read now, while the run lasts.
        otherParent = other.Widget()->windowHandle()->transientParent();
        other.Hide();
        f.SetModalResult(mrOk);
    });
    form->ShowModal();
    EXPECT_EQ(otherParent, form->Widget()->windowHandle()) << "the modal window does not block it";
    other.Show();
    EXPECT_EQ(other.Widget()->windowHandle()->transientParent(), nullptr) << "shown later, it is on its own";
}

TEST_F(Forms, AFormOfWidthZeroStaysOutOfSight) {
    form->SetBounds(10, 10, 0, 0);
    form->Show();
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->Widget()->isVisible());
    // New bounds alone must bring the window up, without a second Show, because the form already
    // counted as visible.
    form->SetBounds(10, 10, 200, 100);
    EXPECT_TRUE(form->Widget()->isVisible());
}

// A window's place is where its inside lies: resizing it again and again (a progress box that
// widens with its line) leaves it where it was, under a frame too.
TEST_F(Forms, AWindowResizedAgainAndAgainStaysInPlace) {
    form->SetBorderStyle(bsDialog);
    form->SetBounds(200, 150, 280, 53);
    form->Show();
    QApplication::processEvents();
    // The starting place is read after the events have run, so a shift made by the window system
    // on the first showing is not blamed on the resizing.
    const QRect placed = form->Widget()->geometry();
    // Ten steps, from 290 to 380: an error of one frame width per step would add up and be plain
    // to see. Qt's geometry leaves the frame out, and Left and Top must agree with it.
    for (int width = 290; width < 390; width += 10) {
        form->SetWidth(width);
        QApplication::processEvents();
    }
    EXPECT_EQ(form->Widget()->geometry().topLeft(), placed.topLeft());
    EXPECT_EQ(std::make_pair(form->Left(), form->Top()), std::make_pair(placed.x(), placed.y()));
}

TEST_F(Forms, AWindowLargerThanTheScreenFitsItsWorkAreaAndASmallerOneKeepsItsDesign) {
    const int w = Screen->WorkAreaWidth(), h = Screen->WorkAreaHeight();
    using Bounds = std::array<int, 4>;  // left, top, width, height
    // Each direction is fitted on its own. A design one pixel too tall at (30, 20) loses that
    // pixel and moves to top 0 but keeps left 30; the centred one keeps its width, so its left is
    // (w - 300) / 2. The last case fits and must not change.
    const struct {
        TPosition position;
        Bounds design;
        Bounds shown;
    } cases[] = {
        {poDesigned, {40, 30, w + 200, h + 100}, {0, 0, w, h}},
        {poDesigned, {30, 20, 300, h + 1}, {30, 0, 300, h}},
        {poScreenCenter, {0, 0, 300, h + 50}, {(w - 300) / 2, 0, 300, h}},
        {poDesigned, {30, 20, 300, 200}, {30, 20, 300, 200}},
    };
    for (const auto& c : cases) {
        TForm window(nullptr);
        window.SetPosition(c.position);
        window.SetBounds(c.design[0], c.design[1], c.design[2], c.design[3]);
        // A button in the design's far corner, which a cut window alone would put out of reach.
        auto* corner = new TButton(&window);
        corner->SetParent(&window);
        // Leaves 5 pixels to the right and 15 below: in a 300 by 200 design the button covers 220
        // to 295 across and 160 to 185 down.
        corner->SetBounds(c.design[2] - 80, c.design[3] - 40, 75, 25);
        window.Show();
        SCOPED_TRACE(std::to_string(c.design[2]) + "x" + std::to_string(c.design[3]));
        EXPECT_EQ(window.Width(), c.shown[2]);
        EXPECT_EQ(window.Height(), c.shown[3]);
        // The offscreen screen may shift a window by its frame.
        const QRect client = window.Widget()->geometry();
        EXPECT_NEAR(client.x(), c.shown[0], 2);
        EXPECT_NEAR(client.y(), c.shown[1], 2);

        auto* scroller = window.Widget()->findChild<QScrollArea*>();
        const bool cut = c.shown[2] < c.design[2] || c.shown[3] < c.design[3];
        // The scroll area exists only where the design was cut. A window that fits must have none.
        ASSERT_EQ(scroller != nullptr, cut);
        // The client size stays that of the design even when the window is smaller, so code that
        // lays out controls by it still gets the full area.
        EXPECT_EQ(window.ClientWidth(), c.design[2]);
        EXPECT_EQ(window.ClientHeight(), c.design[3]);
        // Scrolls as a user would. The button's place is then mapped into window coordinates, so
        // the check shows that it can really be reached.
        if (scroller) scroller->ensureWidgetVisible(corner->Widget());
        const QRect button(corner->Widget()->mapTo(window.Widget(), QPoint(0, 0)), corner->Widget()->size());
        EXPECT_TRUE(QRect(0, 0, window.Width(), window.Height()).contains(button)) << button.x() << "," << button.y();
        EXPECT_TRUE(corner->Widget()->isVisible());
    }
}

// Each check passes only if the statement produces exactly one failure containing the given text.
// The inner EXPECT_EQ and EXPECT_FALSE must therefore hold, which also pins the answers an
// unscripted dialog gives: IDNO, false and mrCancel.
TEST_F(Forms, UnscriptedDialogsFailTheTestInsteadOfWaiting) {
    EXPECT_NONFATAL_FAILURE(ShowMessage("未预期的提示"), "unscripted message box: \"未预期的提示\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(Application->MessageBox("删除？", "确认", MB_YESNO), IDNO), "unscripted");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(TOpenDialog().Execute()), "unscripted open dialog");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(form->ShowModal(), mrCancel), "unscripted modal form");
}

TEST_F(Forms, AFormThatFailsToBuildIsReportedAndLogged) {
    struct Broken : TForm {
        explicit Broken(TComponent* owner) : TForm(owner) { throw EConvertError("控件数据不完整"); }
    };
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    // Declared after the folder it is given, so it is destroyed before the folder.
    qlktest::LogCapture log(folder.Path());
    Broken* broken = nullptr;
    dialogs.AnswerMessage();
    try {
        // The exception from the constructor must pass through CreateForm to the caller and leave
        // the pointer null, so that no half-built form can be used.
        Application->CreateForm(broken);
    } catch (const std::exception& e) {
        // Must do two things with the one exception: show a single message to the user and write
        // its text to the log.
        Application->HandleException(e);
    }
    EXPECT_EQ(broken, nullptr);
    EXPECT_EQ(dialogs.MessageTexts().size(), 1u);
    EXPECT_TRUE(log.Contains("控件数据不完整")) << log.Text();
}

TEST_F(Forms, MessagesCarryTheApplicationTitleAndReturnTheAnswer) {
    Application->SetTitle("快递助手");
    // Answers are used in the order they were queued: IDOK for ShowMessage, then IDYES for the
    // question.
    dialogs.AnswerMessage(IDOK).AnswerMessage(IDYES);
    ShowMessage("已保存");
    EXPECT_EQ(Application->MessageBox("继续吗？", "提示", MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_EQ(dialogs.Messages()[0].caption, "快递助手");
    // The low four bits of the flags hold the set of buttons, and the icon lies above them:
    // MB_YESNO | MB_ICONQUESTION is 0x24, and masking leaves 4, which is MB_YESNO.
    EXPECT_EQ(dialogs.Messages()[1].flags & 0xF, MB_YESNO);
}

TEST_F(Forms, FileDialogAddsTheDefaultExtension) {
    TSaveDialog save;
    save.SetFilter("Excel|*.xls");
    save.SetDefaultExt("xls");
    // The first answer has no extension, so the default one is added with its dot. The empty
    // second answer stands for a cancelled dialog, which makes Execute return false.
    dialogs.AnswerFile("/tmp/订单").AnswerFile(std::nullopt);
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), "/tmp/订单.xls");
    EXPECT_FALSE(save.Execute());
    EXPECT_TRUE(dialogs.FileDialogs()[0].save);
}

TEST_F(Forms, QtsOwnDialogTextsSpeakChinese) {
    Application->Initialize();
    Application->Initialize();  // a second start of the application must not stack translators
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("查找范围："));
    // translate returns the source text when it finds no translation, so any difference proves
    // that one is loaded, whatever its wording.
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Paste"), QString("&Paste"));
}

TEST_F(Forms, KeyPreviewLetsTheFormSeeKeysFirst) {
    auto* edit = Make<TEdit>();
    std::vector<std::string> order;
    form->SetKeyPreview(true);
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { order.push_back("form " + std::to_string(key)); };
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { order.push_back("edit " + std::to_string(key)); };
    form->Show();
    // A widget gets the keyboard focus only in the active window, so the form is made active
    // before the edit asks for it.
    QApplication::setActiveWindow(form->Widget());
    edit->SetFocus();
    ASSERT_TRUE(edit->Focused());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    // The key is sent to the edit, yet the form must see it first. Both handlers get 13, the
    // Windows code for Return, not Qt's own key number.
    QCoreApplication::sendEvent(edit->Widget(), &enter);
    EXPECT_EQ(order, (std::vector<std::string>{"form 13", "edit 13"}));
}

TEST_F(Forms, AlignedChildrenShareTheClientArea) {
    form->SetBounds(0, 0, 400, 300);
    auto* top = Make<TPanel>();
    top->SetHeight(50);
    top->SetAlign(alTop);
    auto* left = Make<TPanel>();
    left->SetWidth(100);
    left->SetAlign(alLeft);
    auto* rest = Make<TPanel>();
    rest->SetAlign(alClient);
    // Widening the form after the panels are aligned must lay them out again. The top panel takes
    // the full 500 by 50, the left one the remaining 300 - 50 = 250 in height, and the last one
    // the 500 - 100 = 400 beside it.
    form->SetBounds(0, 0, 500, 300);
    EXPECT_EQ(std::tuple(top->Left(), top->Top(), top->Width(), top->Height()), std::tuple(0, 0, 500, 50));
    EXPECT_EQ(std::tuple(left->Left(), left->Top(), left->Width(), left->Height()), std::tuple(0, 50, 100, 250));
    EXPECT_EQ(std::tuple(rest->Left(), rest->Top(), rest->Width(), rest->Height()), std::tuple(100, 50, 400, 250));
}

TEST_F(Forms, ADragOnTheDragAreaMovesTheWindowWhereTheWindowSystemDoesNot) {
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 80, 300, 200);
    form->SetDragArea(Rect(0, 0, 300, 30));
    form->Show();
    auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
        // Moves the real cursor too, so that code reading the cursor position and code reading the
        // event see the same point.
        QCursor::setPos(global);
        QMouseEvent event(type, QPointF(global - QPoint(form->Left(), form->Top())), QPointF(global), Qt::LeftButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(form->Widget(), &event);
    };
    mouse(QEvent::MouseButtonPress, {110, 90}, Qt::LeftButton);
    // The press was at (10, 10) inside the form, within the 30-pixel strip. The pointer then moves
    // by 40 and 30, taking the window from (100, 80) to (140, 110).
    mouse(QEvent::MouseMove, {150, 120}, Qt::LeftButton);
    EXPECT_EQ(std::tuple(form->Left(), form->Top()), std::tuple(140, 110));
    mouse(QEvent::MouseButtonRelease, {150, 120}, Qt::NoButton);
    mouse(QEvent::MouseMove, {200, 200}, Qt::NoButton);
    EXPECT_EQ(std::tuple(form->Left(), form->Top()), std::tuple(140, 110)) << "the release ends the drag";

    // With the window now at (140, 110), this press lies at height 40 inside it, so the move that
    // follows must leave it alone.
    mouse(QEvent::MouseButtonPress, {150, 150}, Qt::LeftButton);  // below the drag area
    mouse(QEvent::MouseMove, {180, 180}, Qt::LeftButton);
    EXPECT_EQ(std::tuple(form->Left(), form->Top()), std::tuple(140, 110));
}

// A window that keeps itself above the others (数据备份, the waybill dialog) would hide a file
// dialog it opens: the dialog goes in front of it, and starts at the file the request names.
TEST_F(Forms, AFileDialogStandsInFrontOfAWindowKeptAboveTheOthers) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    // The filter is a list of name and pattern pairs, and filterIndex counts the pairs from 1, so
    // 2 selects 所有文件.
    const qlk::vcl::FileRequest request{.save = true,
                                        .title = "另存为",
                                        .filter = "备份文件|*.de|所有文件|*.*",
                                        .filterIndex = 2,
                                        .fileName = "ordk.de",
                                        .initialDir = folder.Path().string()};
    // Built before the form is shown: with no window kept on top in sight, the dialog needs
    // neither a parent nor the flag.
    const std::unique_ptr<QFileDialog> plain = qlk::vcl::FileDialogFor(request);
    EXPECT_EQ(plain->parentWidget(), nullptr);
    EXPECT_FALSE(plain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(plain->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(plain->directory().absolutePath().toStdString(), folder.Path().string());
    EXPECT_EQ(plain->selectedNameFilter().toStdString(), "所有文件 (*.*)");

    form->SetFormStyle(fsStayOnTop);
    form->Show();
    // The dialog is a child of the form's widget but is held by a unique_ptr. It goes at the end
    // of the test body, before the fixture deletes the form, so Qt does not delete it a second
    // time.
    const std::unique_ptr<QFileDialog> above = qlk::vcl::FileDialogFor(request);
    EXPECT_EQ(above->parentWidget(), form->Widget());
    EXPECT_TRUE(above->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->Hide();
}

// A form waiting modally for the user goes in front of a window that keeps itself above the others
// (shop management opening 应用授权), and keeps its own place again once it is answered.
TEST_F(Forms, AModalFormStandsInFrontOfAWindowKeptAboveTheOthers) {
    form->SetFormStyle(fsStayOnTop);
    form->Show();
    TForm waiting(nullptr);
    bool inFront = false;
    dialogs.AnswerModal([&](TCustomForm& shown) {
        // The flag has to be read during the run, since it is taken away again once the form is
        // answered.
        inFront = shown.Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        shown.SetModalResult(mrOk);
    });
    EXPECT_EQ(waiting.ShowModal(), mrOk);
    EXPECT_TRUE(inFront);
    EXPECT_FALSE(waiting.Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->Hide();
}

TEST(Application, TerminateOnlyPostsTheQuitRequest) {
    TApplication app;
    struct Probe : TForm {
        explicit Probe(TComponent* owner) : TForm(owner) {
            // The handler is set in the constructor but can only run afterwards, so created shows
            // that CreateForm fires OnCreate once the form is built, even after Terminate.
            OnCreate = [this](TObject*) { created = true; };
        }
        bool created = false;
    };
    Probe* first = nullptr;
    Probe* second = nullptr;
    app.CreateForm(first);
    app.Terminate();
    app.CreateForm(second);
    EXPECT_TRUE(second->created);
    // The first form created becomes the main form, and a later one does not replace it.
    EXPECT_EQ(app.MainForm(), first);
    // The quit request is already waiting, so Run must end without showing the main form.
    app.Run();  // returns at once
    EXPECT_FALSE(first->Visible());
    // The forms are deleted while the local application object still exists.
    delete second;
    delete first;
}

}  // namespace
