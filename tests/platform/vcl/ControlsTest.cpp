// Behaviour of single controls that forms count on.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

#include "FormFixture.h"
#include "support/TabStrip.h"

namespace {

using Controls = FormFixture;

// The log is compared whole, so it also shows that attaching the later sheets and hiding the tab
// of sheet 1 reach none of the handlers already set.
TEST_F(Controls, PageControlTellsSheetsWhenTheyHideAndShow) {
    auto* pages = Make<TPageControl>();
    std::vector<std::string> seen;
    TTabSheet* sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(form);
        sheets[i]->SetCaption("页" + std::to_string(i));
        sheets[i]->SetPageControl(pages);
        // The index is captured by value because the loop variable is gone when the handlers run,
        // while the log is captured by reference so that all six write to one list. They are set
        // after the sheet is attached, so whatever its own attaching fires is not recorded.
        sheets[i]->OnHide = [&seen, i](TObject*) { seen.push_back("hide " + std::to_string(i)); };
        sheets[i]->OnShow = [&seen, i](TObject*) { seen.push_back("show " + std::to_string(i)); };
    }
    sheets[1]->SetTabVisible(false);
    // The two indexes part once a tab is hidden: TabIndex counts visible tabs and PageIndex counts
    // all sheets, so with sheet 1 hidden the third sheet is tab 1 but still page 2.
    EXPECT_EQ(sheets[2]->TabIndex(), 1);
    EXPECT_EQ(sheets[2]->PageIndex(), 2);
    pages->SetActivePageIndex(2);
    EXPECT_EQ(pages->ActivePage(), sheets[2]);
    EXPECT_EQ(seen, (std::vector<std::string>{"hide 0", "show 2"}));
}

TEST_F(Controls, ScrollBoxAreaFollowsItsChildrenBothWays) {
    auto* box = Make<TScrollBox>();
    // The box is 200 wide. The 480 wide child stretches the client widget past it, and at 180 the
    // client widget is expected to shrink to the child's width, not to stop at 480 or at 200.
    box->SetBounds(0, 0, 200, 40);
    auto* tabs = Make<TTabControl>(box);
    tabs->SetBounds(0, 0, 480, 30);
    EXPECT_EQ(box->ClientWidget()->width(), 480);
    tabs->SetWidth(180);
    EXPECT_EQ(box->ClientWidget()->width(), 180) << "a narrower child leaves nothing to scroll";
}

TEST_F(Controls, TabControlKeepsItsIndexAcrossTabEdits) {
    auto* tabs = Make<TTabControl>();
    EXPECT_EQ(tabs->RowCount(), 0);
    tabs->Tabs()->SetText("全部\r\n待打印\r\n已打印");
    tabs->SetTabIndex(2);
    // Four tabs now stand in the strip, and index 2 names 待打印 where it named 已打印 before.
    tabs->Tabs()->Insert(0, "新");
    EXPECT_EQ(tabs->TabIndex(), 2) << "the index stays a number, as in the classic control";
    // Deleting from the back keeps the second position valid. Removing tab 3 leaves index 2 in
    // range; removing tab 2 takes the chosen one and leaves two tabs, so the index falls to 1, the
    // last of them.
    tabs->Tabs()->Delete(3);
    tabs->Tabs()->Delete(2);
    EXPECT_EQ(tabs->TabIndex(), 1);
    tabs->SetTabIndex(-1);
    EXPECT_EQ(tabs->TabIndex(), -1);
    EXPECT_EQ(tabs->RowCount(), 1);
    tabs->SetMultiLine(true);
    // With the two tabs left from above this makes fourteen, too many for one row at 200. The row
    // count is stored before widening because it follows the current width.
    for (int i = 0; i < 12; ++i) tabs->Tabs()->Add("圆通速递模板" + std::to_string(i));
    tabs->SetWidth(200);
    const int narrow = tabs->RowCount();
    tabs->SetWidth(2000);
    EXPECT_GT(narrow, tabs->RowCount());
    EXPECT_EQ(tabs->RowCount(), 1);
}

TEST_F(Controls, TabsAddedToAnEmptyStripOfUnchangedSizeAreShown) {
    auto* tabs = Make<TTabControl>();
    // The size is set while the strip is empty and no resize follows, so adding the tab must
    // itself lay out the bar.
    tabs->SetBounds(0, 0, 230, 23);
    tabs->Tabs()->Add("中通电子面单");
    QTabBar* bar = tabs->Widget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(bar->width(), 230);
}

TEST_F(Controls, ATabControlWithNoneSelectedDrawsNoTabChosenAndTakesAClickOnAnyTab) {
    auto* tabs = Make<TTabControl>();
    tabs->SetBounds(0, 0, 230, 26);
    tabs->Tabs()->SetText("未打印\r\n已打印");
    int changes = 0;
    tabs->OnChange = [&changes](TObject*) { ++changes; };
    QTabBar* bar = tabs->Widget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    auto picture = [bar] { return bar->grab().toImage(); };
    tabs->SetTabIndex(0);
    const QImage first = picture();
    tabs->SetTabIndex(-1);
    const QImage none = picture();
    EXPECT_NE(none, first);
    // Tab 1 is chosen in between so that the second cleared state is reached from another tab than
    // the first; equal pictures then mean nothing of the earlier choice is left in the drawing.
    tabs->SetTabIndex(1);
    tabs->SetTabIndex(-1);
    EXPECT_EQ(picture(), none) << "no tab looks chosen, whichever was before";
    // QRect::right() is the last column inside the rectangle, hence the +1 and -1: a tab ending at
    // column 99 in a bar 230 wide gives a strip from column 100 that is 130 wide.
    const QRect pastTheTabs(bar->tabRect(1).right() + 1, 0, bar->width() - bar->tabRect(1).right() - 1, bar->height());
    EXPECT_EQ(none.copy(pastTheTabs), first.copy(pastTheTabs)) << "the line the tabs stand on runs on";

    const QPoint at = bar->tabRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    EXPECT_EQ(tabs->TabIndex(), 1) << "the tab Qt still holds as current is chosen again";
    // One change is counted although the index was set four times above: setting it from code does
    // not fire OnChange, the click does.
    EXPECT_EQ(changes, 1);
}

TEST_F(Controls, AMultiLineTabControlWrapsItsTabsIntoRowsAndShowsEveryNameWhole) {
    auto* tabs = Make<TTabControl>();
    tabs->SetMultiLine(true);
    tabs->SetBounds(0, 0, 150, 120);
    const std::vector<std::string> names{"圆通电子面单一联", "中通", "韵达", "拼多多圆通电子面单", "申通", "极兔"};
    for (const std::string& name : names) tabs->Tabs()->Add(name);
    int changes = 0;
    tabs->OnChange = [&changes](TObject*) { ++changes; };

    const QList<QTabBar*> rows = qlktest::TabRows(*tabs);
    EXPECT_EQ(static_cast<int>(rows.size()), tabs->RowCount());
    ASSERT_GE(rows.size(), 3);
    // The counter runs on across the rows, so comparing with names[shown] checks that wrapping
    // keeps the tabs in the order they were added.
    int shown = 0, sharedRows = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QTabBar* bar = rows[r];
        if (r > 0) {
            EXPECT_GE(bar->y(), rows[r - 1]->geometry().bottom() + 1) << "rows do not overlap";
        }
        EXPECT_LE(bar->tabRect(bar->count() - 1).right(), 150) << "row " << r << " stays within the strip";
        sharedRows += bar->count() > 1;
        for (int i = 0; i < bar->count(); ++i, ++shown) {
            EXPECT_EQ(bar->tabText(i).toStdString(), names[shown]);
            // A tab at least as wide as its measured text has no need to shorten it.
            EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
                << names[shown] << " shows whole";
        }
    }
    EXPECT_EQ(shown, static_cast<int>(names.size()));
    EXPECT_GT(sharedRows, 0) << "short names share a row";

    const int last = static_cast<int>(names.size()) - 1;
    qlktest::ClickTab(*tabs, last);
    EXPECT_EQ(tabs->TabIndex(), last);
    EXPECT_EQ(changes, 1);
    QTabBar* lastRow = qlktest::TabRows(*tabs).back();
    EXPECT_EQ(lastRow->currentIndex(), lastRow->count() - 1);
    // Tab 0 sits in the first row, so the last row holds no chosen tab here, and its picture
    // serves as the reference for the state with no tab chosen at all.
    tabs->SetTabIndex(0);
    const QImage chosenFirst = lastRow->grab().toImage();
    tabs->SetTabIndex(-1);
    EXPECT_EQ(lastRow->grab().toImage(), chosenFirst) << "a row without the chosen tab shows none chosen";

    tabs->SetWidth(2000);
    EXPECT_EQ(tabs->RowCount(), 1);
    EXPECT_EQ(qlktest::TabRows(*tabs).front()->count(), static_cast<int>(names.size()));
    tabs->SetWidth(60);
    // The rows are fetched again after each width change, since the tabs are then spread over a
    // different number of bars.
    for (QTabBar* bar : qlktest::TabRows(*tabs)) {
        EXPECT_EQ(bar->count(), 1) << "a name wider than the strip stands alone";
        EXPECT_EQ(bar->tabToolTip(0), bar->tabText(0)) << "and its tip names it whole";
    }
}

TEST_F(Controls, UpDownAsksBeforeMovingAndNamesTheDirection) {
    auto* updown = Make<TUpDown>();
    updown->SetMin(1);
    updown->SetMax(3);
    updown->SetPosition(3);
    std::vector<std::pair<short, TUpDownDirection>> asked;
    bool allow = true;
    // The handler gets the proposed position before the move and answers through allowChange. From
    // 3, btNext proposes 3 because Max holds it there, yet the question is still asked; btPrev
    // proposes 2 and is allowed; the last proposes 1, is refused, and the position stays 2.
    updown->OnChangingEx = [&](TObject*, bool& allowChange, short value, TUpDownDirection d) {
        asked.push_back({value, d});
        allowChange = allow;
    };
    updown->Press(btNext);
    updown->Press(btPrev);
    allow = false;
    updown->Press(btPrev);
    EXPECT_EQ(updown->Position(), 2);
    EXPECT_EQ(asked, (std::vector<std::pair<short, TUpDownDirection>>{{3, updUp}, {2, updDown}, {1, updDown}}));
}

TEST_F(Controls, ImageLoadsPicturesAndDrawsOnItsCanvas) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const std::string file = folder.File("商品.png").string();
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    // PNG is lossless, so the exact colour comparisons below hold after saving and loading.
    ASSERT_TRUE(red.save(QString::fromStdString(file), "PNG"));

    auto* source = Make<TImage>();
    source->Picture()->LoadFromFile(file);
    EXPECT_EQ(source->Picture()->Width(), 4);
    auto* copy = Make<TImage>();
    copy->Picture()->Assign(source->Picture());
    EXPECT_EQ(copy->Picture()->Bitmap()->Image().pixel(3, 1), qRgb(255, 0, 0));
    EXPECT_THROW(copy->Picture()->LoadFromFile(folder.File("none.jpg").string()), Exception);

    auto* canvasImage = Make<TImage>();
    canvasImage->SetBounds(0, 0, 8, 8);
    TCanvas* canvas = canvasImage->Canvas();
    canvas->Brush()->Color = clBlue;
    canvas->FillRect(Rect(0, 0, 8, 8));
    canvas->CopyRect(Rect(0, 0, 2, 2), source->Picture()->Bitmap()->Canvas(), Rect(0, 0, 2, 2));
    // The right and bottom edges of a Rect lie outside it, so the 4 by 2 picture is stretched over
    // pixels 4 to 7 and (7, 7) is the last one covered. Pixel (3, 0) lies outside both red areas
    // and keeps the blue fill.
    canvas->StretchDraw(Rect(4, 4, 8, 8), source->Picture()->Graphic());
    const QImage& drawn = canvasImage->Picture()->Bitmap()->Image();
    EXPECT_EQ(drawn.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(3, 0), qRgb(0, 0, 255));
    EXPECT_EQ(drawn.pixel(7, 7), qRgb(255, 0, 0));
}

TEST_F(Controls, MemoLinesAndClipboardSpeakCrLf) {
    auto* memo = Make<TMemo>();
    memo->Lines()->Add("第一行");
    memo->Lines()->Add("second");
    // The break stands between lines, with none after the last.
    EXPECT_EQ(memo->Text(), "第一行\r\nsecond");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    Clipboard()->SetAsText("粘贴");
    memo->Clear();
    memo->PasteFromClipboard();
    EXPECT_EQ(memo->Text(), "粘贴");
    auto* edit = Make<TEdit>();
    edit->SetText("复制我");
    // The copy takes the selection, so the whole text is selected first. The clipboard still holds
    // the pasted word until then, which makes the final check meaningful.
    edit->SelectAll();
    edit->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "复制我");
}

TEST_F(Controls, FreeingAControlTakesItOffItsParent) {
    auto* panel = Make<TPanel>();
    auto* label = Make<TLabel>(panel);
    auto* aligned = Make<TPanel>(panel);
    aligned->SetAlign(alClient);
    EXPECT_EQ(panel->ControlCount(), 2);
    delete label;
    EXPECT_EQ(panel->ControlCount(), 1);
    delete panel;  // its child, owned by the form, survives without a parent
    EXPECT_EQ(aligned->Parent(), nullptr);
    // Label and panel have left the form's component list on deletion, so the aligned panel is the
    // one component remaining.
    EXPECT_EQ(form->ComponentCount(), 1);
}

}  // namespace

namespace {

TEST_F(Controls, AnEditShowsAProgramSetTextFromItsStartAndTypingGoesOnAtTheUsersCursor) {
    auto* edit = Make<TEdit>();
    edit->SetBounds(0, 0, 60, 21);
    edit->SetText("E20261213210455123456789");
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 0);

    // Typing at 3 puts the x after "E20" and moves the cursor to 4, a place that differs from both
    // the start and the end, so a reset by the next SetText would show.
    edit->SetSelStart(3);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(edit->Widget(), &press);
    EXPECT_EQ(edit->Text(), "E20x261213210455123456789");
    EXPECT_EQ(edit->SelStart(), 4);
    edit->SetText(edit->Text());
    EXPECT_EQ(edit->SelStart(), 4) << "the same text again keeps the user's place";

    QApplication::clipboard()->setText("AB");
    edit->SetText("12");
    edit->SetSelStart(1);
    edit->PasteFromClipboard();
    EXPECT_EQ(edit->Text(), "1AB2");
    EXPECT_EQ(edit->SelStart(), 3) << "a paste leaves the cursor after what came in";
}

TEST_F(Controls, AComboBoxGivenItsOwnTextAgainKeepsTheUsersPlace) {
    auto* combo = Make<TComboBox>();
    combo->Items()->SetText("甲\r\n乙丙");
    combo->SetText("乙丙");
    QLineEdit* line = static_cast<QComboBox*>(combo->Widget())->lineEdit();
    // A QComboBox has a line edit just while it is editable, so the pointer is checked before use.
    ASSERT_NE(line, nullptr);
    // Position 1 lies between the two characters, so a jump to either end would be noticed.
    line->setCursorPosition(1);
    combo->SetText("乙丙");
    EXPECT_EQ(line->cursorPosition(), 1);
    EXPECT_EQ(combo->ItemIndex(), 1);
    combo->SetText("甲");
    EXPECT_EQ(combo->ItemIndex(), 0) << "another text still takes its item";
}

TEST_F(Controls, KeyPressHandlerCanSwallowOrChangeTheKey) {
    auto* edit = Make<TEdit>();
    // The key comes by reference: a changed value is what gets typed, and 0 drops it. Here "a"
    // becomes "A", "-" is dropped and "1" passes, giving "A1".
    edit->OnKeyPress = [](TObject*, wchar_t& key) {
        if (key >= L'a' && key <= L'z') key = key - L'a' + L'A';
        if (key == L'-') key = 0;
    };
    for (const char* typed : {"a", "-", "1"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(edit->Widget(), &press);
    }
    EXPECT_EQ(edit->Text(), "A1");
}

}  // namespace

namespace {

TEST_F(Controls, SimulatedEnterReachesTheFocusedControl) {
    auto* edit = Make<TEdit>();
    form->Show();
    // SendKeyPress names no target, so the form must be shown and active and the edit focused
    // before the key is sent. Processing messages afterwards lets a queued key arrive before the
    // check.
    QApplication::setActiveWindow(form->Widget());
    edit->SetFocus();
    WORD seen = 0;
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { seen = key; };
    qlk::vcl::SendKeyPress(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(seen, VK_RETURN);
}

}  // namespace

namespace {

TEST_F(Controls, MenuDashIsAPlainSeparatorLine) {
    auto* menu = new TPopupMenu(form);
    auto* separator = new TMenuItem(form);
    separator->SetCaption("-");
    menu->Items()->Add(separator);
    QAction* action = menu->Menu()->actions().at(0);
    EXPECT_TRUE(action->isSeparator());
    // The dash marks the item as a separator and is kept as its Caption, but it must not reach the
    // Qt action as text, where a style could draw it as a section title.
    EXPECT_TRUE(action->text().isEmpty());
    EXPECT_EQ(separator->Caption(), "-");
}

}  // namespace
