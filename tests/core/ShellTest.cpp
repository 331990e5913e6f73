// The main window's shell in the started program: page buttons and marker, the two order
// views, save prompts, the layout at 1024 × 768, the side panel, help pages, the download mode,
// the ship prompt box, backup and restore, import and the first-use tour.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <memory>
#include <optional>

#include "LoginAs.h"
#include "contents/OrderRows.h"
#include "support/StartedProgram.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "core/Unit3.h"
#include "core/Unit33.h"
#include "download/Unit29.h"
#include "exchange/Unit18.h"
#include "exchange/Unit24.h"
#include "platform/os/IniFiles.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Buttons.h"
#include "platform/text/PasswordHash.h"
#include "platform/web/WebBrowser.h"
#include "support/EventLoop.h"
#include "support/TabStrip.h"
#include "shops/Unit31.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// Drives the main window the way a seller does, by pressing its controls in a started program, and
// reads the outcome from the windows, the recorded dialogs, the files and the requests to the test
// server. Start is a step of its own so that a test can first put users, orders or files into the
// folder. The folder is declared before the program because the program is built over it.
class Shell : public ::testing::Test {
protected:
    void Start() { program.Start(); }
    // The main window started, shown as a normal window and sized to width × height.
    void StartShownAt(int width, int height);
    // The colour of the marker strip's middle on a page picture.
    static bool StripIsWhite(TImage* picture) { return QColor(picture->Canvas()->Image()->pixel(88, 29)) == Qt::white; }

    ProgramFolder folder;
    StartedProgram program{folder};
};

TEST_F(Shell, PageButtonsShowTheirPagesAndMoveTheMarker) {
    Start();
    struct Page {
        TSpeedButton* button;
        TImage* picture;
        int page;
    };
    // Two buttons lead to page 0, so the page number alone cannot tell the order views apart; the
    // marker and the button's Tag do. The last row returns to the button that is marked at
    // start-up, so the marker also has to find its way back.
    const Page pages[] = {{Form1->SpeedButton3, Form1->Image3, 1},  {Form1->SpeedButton2, Form1->Image2, 2},
                          {Form1->SpeedButton44, Form1->Image4, 3}, {Form1->SpeedButton21, Form1->Image5, 4},
                          {Form1->SpeedButton78, Form1->Image8, 0}, {Form1->SpeedButton1, Form1->Image1, 0}};
    TImage* previous = Form1->Image1;
    EXPECT_TRUE(StripIsWhite(Form1->Image1));
    for (const Page& page : pages) {
        page.button->Click();
        EXPECT_EQ(Form1->PageControl1->ActivePageIndex(), page.page) << page.button->Name();
        EXPECT_EQ(page.button->Tag(), 1);
        EXPECT_TRUE(StripIsWhite(page.picture));
        if (previous != page.picture) {
            EXPECT_FALSE(StripIsWhite(previous)) << "the marker left " << previous->Name();
        }
        // The sum runs over all seven page buttons, including the help button, which is not
        // pressed here. Together with the pressed button's own Tag of 1, a sum of 1 proves that
        // every other button was released.
        int active = 0;
        for (TSpeedButton* b : {Form1->SpeedButton1, Form1->SpeedButton78, Form1->SpeedButton3, Form1->SpeedButton2,
                                Form1->SpeedButton44, Form1->SpeedButton21, Form1->SpeedButton26})
            active += b->Tag();
        EXPECT_EQ(active, 1);
        previous = page.picture;
    }
    EXPECT_TRUE(program.Dialogs().Messages().empty());
}

TEST_F(Shell, SettingsPageNeedsItsRight) {
    // The third entry of the rights is 0 and the others are 1, so the refusal can come from that
    // entry alone. The user must be in the database before the program starts, because the login
    // looks it up.
    coretest::AddUser(folder, {.user = "clerk", .pass = qlk::secure::HashPassword("c"), .rights = "1,1,0,1,1"});
    coretest::StartAs(program, "clerk", "c");
    program.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton2->Click();
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{"无此权限，请用主账号登录！"});
    // A refused press changes neither the page nor the marker: both must still be on the order
    // view the login ended on.
    EXPECT_EQ(Form1->PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(Form1->SpeedButton1->Tag(), 1);
}

TEST_F(Shell, LocalViewRemembersTheShopAndTheShopViewBringsItBack) {
    // One order belongs to shopA and one has no shop at all. The local view is recognised by the
    // condition it puts on that empty column, the shop view by comparing the column with a name.
    qlktest::Execute(
        folder.OrderDb(),
        "insert into tuser (用户名,密码,type,lb,sort,ver,sess) values ('shopA','1','TB','淘宝',1,1,'t');"
        "insert into shou (tid,店铺,statu,pay_time,outb,ordercount) values ('a1','shopA','等待发货',datetime('now','localtime'),0,1),"
        "('l1',null,'等待发货',datetime('now','localtime'),0,1)");
    Start();
    Form1->DBLookupComboboxEh1->SetKeyValue("shopA");

    Form1->SpeedButton78->Click();
    // Going to the local view keeps the shop in LastPlatformShop before both selectors move to
    // "admin"; otherwise the way back would have nothing to restore.
    EXPECT_EQ(Form1->LastPlatformShop, "shopA");
    EXPECT_EQ(Form1->DBLookupComboboxEh1->KeyValue().ToString(), "admin");
    EXPECT_EQ(Form1->DBLookupComboBox1->KeyValue().ToString(), "admin");
    EXPECT_NE(Form1->List.OrderSql.Text().find("店铺 is null"), std::string::npos) << Form1->List.OrderSql.Text();
    EXPECT_EQ(Form1->List.OrderSql.Text().rfind("select * from shou where ", 0), 0u);
    EXPECT_FALSE(Form1->SpeedButton10->Visible());
    EXPECT_FALSE(Form3->Visible());

    // Again on the local view: only the marker moves.
    const std::string local = Form1->List.OrderSql.Text();
    Form1->SpeedButton78->Click();
    EXPECT_EQ(Form1->List.OrderSql.Text(), local);

    Form1->SpeedButton1->Click();
    EXPECT_EQ(Form1->DBLookupComboboxEh1->KeyValue().ToString(), "shopA");
    EXPECT_EQ(Form1->DBLookupComboBox1->KeyValue().ToString(), "shopA");
    EXPECT_NE(Form1->List.OrderSql.Text().find("店铺="), std::string::npos) << Form1->List.OrderSql.Text();
    // The shop's name is looked for among the query's values, since the SQL text holds just the
    // comparison. A name with a quote in it therefore cannot change the statement.
    const auto values = Form1->List.OrderSql.Values();
    EXPECT_NE(std::find(values.begin(), values.end(), Variant("shopA")), values.end());
    EXPECT_TRUE(Form1->SpeedButton10->Visible());
}

TEST_F(Shell, ShopViewWithoutARememberedShopKeepsTheLocalShop) {
    qlktest::Execute(folder.OrderDb(),
                     "insert into tuser (用户名,密码,type,lb,sort,ver,sess) values ('shopA','1','TB','淘宝',1,1,'t')");
    Start();
    // The local shop is already chosen when the local view opens, so there is no platform shop to
    // remember. The shop view must then leave selector and query alone instead of switching to an
    // arbitrary shop, even though shopA exists.
    Form1->DBLookupComboboxEh1->SetKeyValue("admin");
    Form1->SpeedButton78->Click();
    const std::string list = Form1->List.OrderSql.Text();
    Form1->SpeedButton1->Click();
    EXPECT_EQ(Form1->DBLookupComboboxEh1->KeyValue().ToString(), "admin");
    EXPECT_EQ(Form1->List.OrderSql.Text(), list);
}

// The local shop hides its status box: the list drops the status the box held, so the shop's
// waiting orders are the ones it lists, whether the seller comes back to 订单管理 from another
// page or goes to 本地订单 from a shop.
TEST_F(Shell, TheLocalShopsListKeepsNoStatusItsHiddenBoxHeld) {
    qlktest::Execute(folder.OrderDb(),
                     "insert into tuser (用户名,密码,type,lb,sort,ver,sess) values ('shopA','1','TB','淘宝',1,1,'t')");
    qlktest::InsertOrderRow(folder.OrderDb(), qlktest::WaitingLine("w1", {}));
    qlktest::InsertOrderRow(folder.OrderDb(), qlktest::WaitingLine("s1", {{"statu", "已发货"}}));
    Start();
    // Both selectors and the shop query's current row are moved together, so the views find one
    // consistent shop. An ASSERT inside the lambda returns from the lambda only; the test itself
    // would go on.
    auto choose = [](const char* shop) {
        Form1->DBLookupComboboxEh1->SetKeyValue(shop);
        Form1->DBLookupComboBox1->SetKeyValue(shop);
        ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant(shop)));
    };
    const struct {
        const char* name;
        const char* listedShop;  // where the seller lists the shipped orders
        std::function<void()> toLocalList;
    } cases[] = {
        // The shop selector leaves the status box shown for the local shop.
        {"back to 订单管理 from 功能扩展", "admin",
         [] {
             Form1->SpeedButton21->Click();
             Form1->SpeedButton1->Click();
         }},
        {"本地订单 from a shop", "shopA", [] { Form1->SpeedButton78->Click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from shopA on the shop view, so the local list left by the case
        // before has no influence on the next one.
        choose("shopA");
        Form1->SpeedButton1->Click();
        choose(c.listedShop);
        ASSERT_TRUE(Form1->ComboBox5->Visible());
        // The status is chosen, its change handler run and the list button pressed while the box
        // is still visible. The list is thus really asked for shipped orders before the local view
        // takes over, which is the state that must not carry over.
        Form1->ComboBox5->SetItemIndex(1);  // 已发货
        Form1->ComboBox5Change(Form1->ComboBox5);
        Form1->SpeedButton22->Click();
        c.toLocalList();
        ASSERT_EQ(Form1->DBLookupComboboxEh1->KeyValue().ToString(), "admin");
        // The hidden box must be back at 等待发货 and the list must agree with it: the waiting order
        // w1 is found and the shipped s1 is not. Checking the box alone would miss a list still
        // filtered by the old status.
        EXPECT_FALSE(Form1->ComboBox5->Visible());
        EXPECT_EQ(Form1->ComboBox5->Text(), "等待发货");
        EXPECT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("w1")));
        EXPECT_FALSE(Form1->MemTableEh1->Locate("tid", Variant("s1")));
    }
}

TEST_F(Shell, ViewsAskToSaveChangedSenderDetailsAndGoods) {
    Start();
    int senderSaves = 0, goodsSaves = 0;
    // The two save buttons only count their presses here, so nothing is stored and the sender's
    // mark is not reset by a save. That makes it visible whether the prompt itself clears the
    // mark.
    Form1->SpeedButton9->OnClick = [&](TObject*) { ++senderSaves; };
    Form1->SpeedButton18->OnClick = [&](TObject*) { ++goodsSaves; };
    struct Case {
        int answer;
        int senderSaves;
        int senderEdited;
    };
    // The expected saves are running totals. Yes presses each save button once and leaves
    // SenderEdited at 1; No adds no press, so the total stays 1, and clears the mark.
    // GoodsListChanged ends at 0 either way.
    for (const Case& c : {Case{IDYES, 1, 1}, Case{IDNO, 1, 0}}) {
        Form1->SenderEdited = 1;
        Form1->GoodsListChanged = 1;
        // One press raises two prompts, sender first and goods second, so two answers are queued
        // for each round. Two rounds make the four messages counted below.
        program.Dialogs().AnswerMessage(c.answer).AnswerMessage(c.answer);
        Form1->SpeedButton78->Click();
        EXPECT_EQ(senderSaves, c.senderSaves);
        EXPECT_EQ(Form1->SenderEdited, c.senderEdited) << "the stand-in save leaves the mark; No clears it";
        EXPECT_EQ(Form1->GoodsListChanged, 0);
    }
    EXPECT_EQ(goodsSaves, 1);
    ASSERT_EQ(program.Dialogs().Messages().size(), 4u);
    EXPECT_EQ(program.Dialogs().Messages()[0].text, "寄件信息已更改，是否保存？");
    EXPECT_EQ(program.Dialogs().Messages()[0].caption, "提示");
    EXPECT_EQ(program.Dialogs().Messages()[1].text, "库存商品信息已更改，是否保存？");

    // The shop view asks about goods only when it comes from the settings page.
    Form1->SenderEdited = 0;
    // The window is on the local view at this point, not on the settings page, so the press must
    // leave the changed goods marked and the number of messages at four.
    Form1->GoodsListChanged = 1;
    Form1->SpeedButton1->Click();
    EXPECT_EQ(program.Dialogs().Messages().size(), 4u);
    EXPECT_EQ(Form1->GoodsListChanged, 1);
}

// The right edge of `control` in the window's client area.
int RightEdge(TControl* control) { return control->Widget()->mapTo(Form1->Widget(), QPoint(control->Width(), 0)).x(); }

// Sizes the shown window as the window system would, and lets the pages follow.
void SizeWindow(int width, int height) {
    // Handling a resize can itself post further layout events, so the queue is worked off several
    // times before a caller measures anything.
    Form1->SetBounds(0, 0, width, height);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void Shell::StartShownAt(int width, int height) {
    Start();
    // The window is set to the normal state before it is sized, so that the requested bounds are
    // the ones that count rather than those of a maximised window.
    Form1->SetWindowState(wsNormal);
    Form1->Show();
    SizeWindow(width, height);
}

// Every control the window shows lies inside it and over none of its shown neighbours (two
// controls stacked in one place on purpose excepted); a scroll box's content may run on.
void ExpectEveryShownControlInsideAndApart(const std::string& size) {
    const QRect window(0, 0, Form1->ClientWidth(), Form1->ClientHeight());
    // Tools are grouped by their parent, so overlap is tested among siblings only; a control
    // naturally lies on its own panel. Each new tool is compared with those met before it, which
    // covers every pair once.
    std::map<TWinControl*, std::vector<std::pair<TControl*, QRect>>> shownBy;
    for (int i = 0; i < Form1->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(Form1->Components(i));
        // Components without a picture on the screen are left out: those that are no controls,
        // those without a parent and those hidden at this size. A control that is hidden by
        // mistake therefore passes here and needs a check of its own in the test.
        if (!control || !control->Parent() || !control->Widget()->isVisible()) continue;
        // The whole chain of parents is searched, because a control may sit on a panel that in
        // turn sits in a scroll box. Such content may rightly extend beyond the window.
        bool scrolled = false;
        for (TWinControl* p = control->Parent(); p; p = p->Parent())
            scrolled = scrolled || dynamic_cast<TScrollBox*>(p);
        if (scrolled) continue;
        const QRect at(control->Widget()->mapTo(Form1->Widget(), QPoint()), control->Widget()->size());
        EXPECT_TRUE(window.contains(at)) << control->Name() << " outside the window at " << size;
        // Tools over tools: pictures and captions decorate, and a tick box may sit on a list.
        const bool tool = dynamic_cast<TSpeedButton*>(control) || dynamic_cast<TButton*>(control) ||
                          dynamic_cast<TEdit*>(control) || dynamic_cast<TComboBox*>(control) ||
                          dynamic_cast<TCheckBox*>(control) || dynamic_cast<TDateTimePicker*>(control);
        if (!tool) continue;
        auto& shown = shownBy[control->Parent()];
        for (const auto& [other, otherAt] : shown)
            if (at != otherAt) {
                EXPECT_FALSE(at.intersects(otherAt)) << control->Name() << " and " << other->Name() << " at " << size;
            }
        shown.emplace_back(control, at);
    }
}

TEST_F(Shell, EveryControlOfTheOrderPageIsInsideTheWindowAndOverNoOther) {
    Start();
    Form1->SetWindowState(wsNormal);
    Form1->Show();
    for (auto [width, height] : {std::pair{1024, 768}, std::pair{1280, 800}}) {
        SizeWindow(width, height);
        ExpectEveryShownControlInsideAndApart(std::to_string(width) + "x" + std::to_string(height));
    }
    // The helper skips hidden controls, so this line makes sure that the button was really shown
    // and did not pass merely by being absent.
    EXPECT_TRUE(Form1->SpeedButton23->Widget()->isVisible());
}

TEST_F(Shell, EveryToolOfTheOrderPageIsReachableAt1024By768) {
    StartShownAt(1024, 768);
    for (TControl* control : std::initializer_list<TControl*>{
             Form1->SpeedButton5, Form1->SpeedButton13, Form1->SpeedButton12, Form1->SpeedButton14,
             Form1->SpeedButton10, Form1->SpeedButton70, Form1->DateTimePicker1, Form1->DateTimePicker2,
             Form1->ComboBox3, Form1->ComboBox4, Form1->SpeedButton56})
        EXPECT_LE(RightEdge(control), Form1->ClientWidth()) << control->Name();
    // The download-mode button shows its arrow: dark pixels on its face.
    const QImage face = Form1->SpeedButton70->Widget()->grab().toImage();
    // The arrow is recognised by its darkness: pixels with a grey value below 128 are counted over
    // the whole face. More than four are asked for, so a stray pixel or two does not count as an
    // arrow.
    int dark = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) dark += qGray(face.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 4) << "the download-mode button is empty";
    EXPECT_GE(Form1->ScrollBox1->Width(), TCustomForm::s(150));
    EXPECT_EQ(Form1->TabControl1->Width(), Form1->ScrollBox1->Width() - TCustomForm::s(16));
    EXPECT_EQ(Form1->Panel22->Left(), Form1->Panel4->Left());
    EXPECT_EQ(Form1->Panel62->Left(), TCustomForm::s(10) + Form1->Panel4->Left() + Form1->Panel4->Width());
    EXPECT_TRUE(Form1->Edit22->ShowHint());

    // The same window is widened afterwards, which shows that the layout also finds its way from
    // the narrow arrangement to the wide one. The search box's hint is on while the window is
    // narrow and off once there is room.
    SizeWindow(1600, 900);
    EXPECT_EQ(RightEdge(Form1->Panel62),
              Form1->Panel1->Width() + Form1->Panel1->Widget()->mapTo(Form1->Widget(), QPoint()).x())
        << "a wide window puts the print and download buttons at its right";
    EXPECT_FALSE(Form1->Edit22->ShowHint());
}

// Eight templates of names short and long on the strip.
const std::vector<std::string>& ShowTemplateTabs() {
    // The list is static, so the returned reference stays valid after the call. The strip is
    // cleared first; tab index and position in the list then agree, which the tests use to turn an
    // index into a name.
    static const std::vector<std::string> names{"圆通电子面单一联", "中通", "韵达",        "拼多多圆通电子面单",
                                                "菜鸟申通电子面单", "顺丰", "EMS电子面单", "圆通多打"};
    Form1->TabControl1->Tabs()->Clear();
    for (const std::string& name : names) Form1->TabControl1->Tabs()->Add(name);
    return names;
}

// The strip shows the chosen row whole and no part of a neighbouring row, at 1024 × 768 and at
// 1366 × 768 (where fewer rows hold the tabs); its arrows move by one row.
TEST_F(Shell, TheTemplateStripAt1024By768ShowsTheChosenTemplateWholeAndEveryTabWithinReach) {
    StartShownAt(1024, 768);
    const std::vector<std::string>& names = ShowTemplateTabs();
    auto* area = qobject_cast<QScrollArea*>(Form1->ScrollBox1->Widget());
    QWidget* viewport = area->viewport();
    for (const int width : {1024, 1366}) {
        SCOPED_TRACE(width);
        SizeWindow(1000, 768);  // the strip's height follows its rows at a resize
        SizeWindow(width, 768);
        // With a single row there would be nothing to cut off or scroll, and the checks below
        // would pass without testing anything. The assertion stops the test in that case.
        ASSERT_GT(Form1->TabControl1->RowCount(), 1);
        for (int chosen = 0; chosen < static_cast<int>(names.size()); ++chosen) {
            qlktest::ClickTab(*Form1->TabControl1, chosen);
            QCoreApplication::processEvents();
            ASSERT_EQ(Form1->TabControl1->TabIndex(), chosen);
            // `first` is the strip-wide index of the current row's first tab, and chosen - first
            // is the position inside the row. If the first row held three tabs, chosen 4 would be
            // tab 1 of the second row, where first is 3.
            int first = 0;
            for (QTabBar* bar : qlktest::TabRows(*Form1->TabControl1)) {
                const QRect row(bar->mapTo(viewport, QPoint()), bar->size());
                // A row completely outside the viewport is fine. One that touches the viewport
                // must lie in it entirely, which is how a half-visible neighbour is caught.
                if (row.intersects(viewport->rect())) {
                    EXPECT_TRUE(viewport->rect().contains(row))
                        << "a row cut at the strip's edge, the one of " << names[first] << " with " << names[chosen]
                        << " chosen";
                }
                if (chosen >= first && chosen < first + bar->count()) {
                    const QRect tab = bar->tabRect(chosen - first);
                    // The tab has to be at least as wide as its text in the row's own font; a
                    // narrower tab would cut the name even when the tab itself is in sight.
                    EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(QString::fromStdString(names[chosen])))
                        << names[chosen] << " shows whole";
                    const QRect seen(tab.topLeft() + bar->mapTo(viewport, QPoint()), tab.size());
                    EXPECT_TRUE(viewport->rect().contains(seen)) << names[chosen] << " is scrolled into sight";
                }
                first += bar->count();
            }
        }
        // An arrow's click brings the next row whole.
        area->verticalScrollBar()->setValue(0);
        // Starting from the top, a single arrow step must land exactly on the second row's upper
        // edge. A step of any other length would leave parts of two rows showing.
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(area->verticalScrollBar()->value(), qlktest::TabRows(*Form1->TabControl1)[1]->y());
    }
}

// The strip's arrows choose as they scroll: the row they bring holds the template in use, the first
// of a row below, the last of a row above, and the template's change runs as for a click; so no
// label prints on a template out of sight.
TEST_F(Shell, TheTemplateStripsArrowsChooseTheTemplateTheyBringIntoSight) {
    StartShownAt(1024, 768);
    const std::vector<std::string>& names = ShowTemplateTabs();
    int changes = 0;
    // The program's own handler is kept and called from the counting one, so the change of
    // template still takes full effect while the test counts it.
    const TNotifyEvent change = Form1->TabControl1->OnChange;
    Form1->TabControl1->OnChange = [&](TObject* s) {
        ++changes;
        if (change) change(s);
    };
    auto* area = qobject_cast<QScrollArea*>(Form1->ScrollBox1->Widget());
    QScrollBar* arrows = area->verticalScrollBar();
    QWidget* viewport = area->viewport();
    // The chosen tab whole inside the box.
    auto chosenInSight = [&] {
        // The rows are walked as in the test above, with `first` as the index of each row's first
        // tab. When no row holds the chosen index, for instance when nothing is chosen, the answer
        // is false.
        int first = 0;
        for (QTabBar* bar : qlktest::TabRows(*Form1->TabControl1)) {
            const int chosen = Form1->TabControl1->TabIndex();
            if (chosen >= first && chosen < first + bar->count()) {
                const QRect tab = bar->tabRect(chosen - first);
                return viewport->rect().contains(QRect(tab.topLeft() + bar->mapTo(viewport, QPoint()), tab.size()));
            }
            first += bar->count();
        }
        return false;
    };
    for (const int width : {1024, 1366}) {
        SCOPED_TRACE(width);
        SizeWindow(1000, 768);
        SizeWindow(width, 768);
        // The rows are fetched again for each width, since a resize distributes the tabs anew and
        // bars from the earlier layout would be the wrong ones to measure.
        const QList<QTabBar*> rows = qlktest::TabRows(*Form1->TabControl1);
        ASSERT_GT(rows.size(), 1);
        qlktest::ClickTab(*Form1->TabControl1, 0);
        QCoreApplication::processEvents();
        int first = 0;
        for (int row = 1; row < rows.size(); ++row) {
            const int before = changes;
            // Adding the size of the row just left gives the index of the first tab in the row the
            // arrow brings. With rows of three tabs the expected choices would be 3, then 6.
            first += rows[row - 1]->count();
            arrows->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCoreApplication::processEvents();
            EXPECT_EQ(Form1->TabControl1->TabIndex(), first) << "▼ to row " << row;
            // Exactly one change per step: none would leave the old template in use under the new
            // row, and two would run the template's change twice.
            EXPECT_EQ(changes, before + 1);
            EXPECT_TRUE(chosenInSight()) << names[first];
            EXPECT_EQ(arrows->value(), rows[row]->y());
        }
        // `first` still belongs to the bottom row here, so the tab before it, first - 1, is the
        // last one of the row above.
        arrows->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCoreApplication::processEvents();
        EXPECT_EQ(Form1->TabControl1->TabIndex(), first - 1) << "▲ chooses the last tab of the row above";
        EXPECT_TRUE(chosenInSight());
        // Jumping straight to the top follows the same rule as a single step up: the last tab of
        // the first row becomes the chosen one, whatever number of rows was passed.
        arrows->triggerAction(QAbstractSlider::SliderToMinimum);
        QCoreApplication::processEvents();
        EXPECT_EQ(Form1->TabControl1->TabIndex(), rows[0]->count() - 1);
        EXPECT_TRUE(chosenInSight());
    }
    // A choice the strip refuses leaves the chosen row in sight.
    Form1->TabControl1->OnChanging = [](TObject*, bool& allow) { allow = false; };
    // The strip stands at its first row, so a step down would normally choose the next row's first
    // tab. With the change refused, the scroll position has to follow the unchanged choice back
    // instead of staying on the new row.
    const int chosen = Form1->TabControl1->TabIndex();
    arrows->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form1->TabControl1->TabIndex(), chosen);
    EXPECT_TRUE(chosenInSight());
    // Both handlers are put back before the test body ends. The counting one refers to local
    // variables, while the window belongs to the fixture and outlives them; a later change of tab
    // would otherwise reach variables that are gone.
    Form1->TabControl1->OnChanging = nullptr;
    Form1->TabControl1->OnChange = change;
}

TEST_F(Shell, EveryToolOfTheHistoryPageIsReachableAt1024By768) {
    StartShownAt(1024, 768);
    Form1->SpeedButton3->Click();
    ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet5);
    Form1->Panel31->Show();  // the number panel over the list
    for (TControl* control :
         std::initializer_list<TControl*>{Form1->DateTimePicker4, Form1->ComboBox15, Form1->ComboBox18,
                                          Form1->RadioGroup2, Form1->SpeedButton31, Form1->SpeedButton40})
        EXPECT_LE(RightEdge(control), Form1->ClientWidth()) << control->Name();
    // Geometry is relative to the parent, so the rectangles can be compared directly for the
    // controls on the same panel. Hidden ones are skipped because they take up no room on the
    // screen.
    const QRect exactness = Form1->RadioGroup2->Widget()->geometry();
    for (int i = 0; i < Form1->Panel21->ControlCount(); ++i) {
        TControl* other = Form1->Panel21->Controls(i);
        if (other != Form1->RadioGroup2 && other->Visible()) {
            EXPECT_FALSE(exactness.intersects(other->Widget()->geometry())) << other->Name() << " under 精确查询";
        }
    }
}

TEST_F(Shell, EveryControlOfTheSettingsPageCanBeScrolledIntoViewAt1024By768) {
    StartShownAt(1024, 768);
    Form1->SpeedButton2->Click();
    ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet2);
    const QRect window(0, 0, Form1->ClientWidth(), Form1->ClientHeight());
    for (TControl* control : std::initializer_list<TControl*>{
             Form1->SpeedButton9, Form1->SpeedButton19, Form1->Edit19, Form1->Edit12, Form1->CheckBox56,
             Form1->DBLookupComboBox1, Form1->SpeedButton62, Form1->Edit21, Form1->SpeedButton15, Form1->RadioGroup1}) {
        // The nearest scroll area around the control is found by climbing its parents. A control
        // without one could not be brought into view at all, so its absence fails the test before
        // any measuring.
        QScrollArea* area = nullptr;
        for (QWidget* p = control->Widget()->parentWidget(); p && !area; p = p->parentWidget())
            area = qobject_cast<QScrollArea*>(p);
        ASSERT_TRUE(area) << control->Name() << " is on no scrolled page";
        const QRect view(area->viewport()->mapTo(Form1->Widget(), QPoint()), area->viewport()->size());
        EXPECT_TRUE(window.contains(view));
        // The page is scrolled by the smallest amount that shows the control, with no margin. Its
        // rectangle is measured afterwards, in window coordinates like the view, and must fit
        // completely; a control larger than the view would fail.
        area->ensureWidgetVisible(control->Widget(), 0, 0);
        const QRect at(control->Widget()->mapTo(Form1->Widget(), QPoint()), control->Widget()->size());
        EXPECT_TRUE(view.contains(at)) << control->Name();
    }
}

// Where the settings do not stand side by side, the sender group goes under the others: no button
// of the page lies past the right edge, each is a scroll down away; a wide window keeps the group
// at the right of the others.
TEST_F(Shell, TheSettingsPageRunsDownwardWhereItsGroupsDoNotFitSideBySide) {
    StartShownAt(1024, 768);
    Form1->SpeedButton2->Click();
    ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet2);
    auto* scroll = dynamic_cast<TControl*>(Form1->FindComponent("SettingsScroll"));
    ASSERT_TRUE(scroll);
    auto* area = qobject_cast<QScrollArea*>(scroll->Widget());
    ASSERT_TRUE(area);
    for (const int width : {1024, 1366, 1600}) {
        SCOPED_TRACE(width);
        SizeWindow(width, 768);
        // Of the three widths, 1024 has to stack the groups, while 1366 and 1600 have to place the
        // sender group to the right of the goods group. Running them in turn on one window also
        // tests the change from one arrangement to the other.
        const bool sideBySide = width > 1300;
        EXPECT_EQ(Form1->GroupBoxSender->Left() > Form1->GroupBoxGoods->Left() + Form1->GroupBoxGoods->Width(),
                  sideBySide);
        const QRect view(area->viewport()->mapTo(Form1->Widget(), QPoint()), area->viewport()->size());
        // A maximum of 0 means that there is nothing to scroll sideways, so the buttons examined
        // below can be reached by scrolling down alone.
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "nothing of the page past its right edge";
        for (int i = 0; i < Form1->ComponentCount(); ++i) {
            auto* button = dynamic_cast<TControl*>(Form1->Components(i));
            // The conditions are tested from left to right: the null check must come first, as the
            // later ones use the pointer. What remains are the visible buttons inside the scrolled
            // page; those of other pages and of the header are passed over.
            if (!button || !(dynamic_cast<TSpeedButton*>(button) || dynamic_cast<TButton*>(button)) ||
                !button->Widget()->isVisible() || !area->widget()->isAncestorOf(button->Widget()))
                continue;
            area->ensureWidgetVisible(button->Widget(), 0, 0);
            const QRect at(button->Widget()->mapTo(Form1->Widget(), QPoint()), button->Widget()->size());
            EXPECT_TRUE(view.contains(at)) << button->Name();
        }
    }
}

// The keep-days line takes the mouse and stands clear of the goods box below it, whose frame
// and title it would otherwise cross.
TEST_F(Shell, TheKeepDaysBoxAndItsArrowsTakeTheMouseOnTheSettingsPage) {
    StartShownAt(1024, 768);
    Form1->SpeedButton2->Click();
    ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet2);
    for (const int width : {1024, 1366}) {
        SCOPED_TRACE(width);
        SizeWindow(width, 768);
        for (TWinControl* control : std::initializer_list<TWinControl*>{Form1->Edit20, Form1->UpDown1}) {
            // The parent is asked for its topmost child at the control's centre, which is where a
            // click would go. An edit or spin box may be built from inner widgets, so a hit on a
            // descendant counts as well.
            QWidget* widget = control->Widget();
            // What a click on the control's middle reaches.
            QWidget* hit = widget->parentWidget()->childAt(widget->geometry().center());
            EXPECT_TRUE(hit && (hit == widget || widget->isAncestorOf(hit)))
                << control->Name() << " lies under " << (hit ? hit->objectName().toStdString() : "nothing");
        }
        const QRect goods = Form1->GroupBoxGoods->Widget()->geometry();
        for (const char* name : {"Label22", "Edit20", "UpDown1", "Label23", "KeepDaysHelpButton"}) {
            auto* control = dynamic_cast<TControl*>(Form1->FindComponent(name));
            ASSERT_NE(control, nullptr) << name;
            // Geometry is measured from the parent, so comparing it with the goods box makes sense
            // only when both have the same parent. That is checked before the overlap test relies
            // on it.
            EXPECT_EQ(control->Widget()->parentWidget(), Form1->GroupBoxGoods->Widget()->parentWidget()) << name;
            EXPECT_FALSE(control->Widget()->geometry().intersects(goods)) << name << " on the goods box";
        }
    }
}

TEST_F(Shell, SidePanelFoldsToAStrip) {
    Start();
    for (int ppi : {96, 144}) {
        Screen->SetPixelsPerInch(ppi);
        // The unfolded width is set explicitly for each density, so that the second press has a
        // known width to return to. Folded and unfolded widths both scale: 8 and 210 at 96, 12 and
        // 315 at 144.
        Form1->Panel8->SetWidth(TCustomForm::s(210));
        Form1->SidePanelButton->Click();
        EXPECT_EQ(Form1->Panel8->Width(), ppi * 8 / 96);
        EXPECT_EQ(Form1->SidePanelButton->Caption(), " >");
        Form1->SidePanelButton->Click();
        EXPECT_EQ(Form1->Panel8->Width(), ppi * 210 / 96);
        EXPECT_EQ(Form1->SidePanelButton->Caption(), " <");
    }
    // The screen object outlives this test, so the density is put back to keep the tests that
    // follow from running at 144.
    Screen->SetPixelsPerInch(0);
}

// Serves a help file with its signature, as the maker's web site publishes them.
void ServeHelp(qlktest::FakeHttpServer& server, const std::string& name, const std::string& bytes,
               const std::string& signedBytes = "") {
    // Leaving signedBytes out signs what is served. Passing other bytes gives a genuine signature
    // over a different content, as if the file had been exchanged on its way.
    server.Script("/help/" + name, bytes);
    server.Script("/help/" + name + ".sig", qlktest::DevelopmentSignature(signedBytes.empty() ? bytes : signedBytes));
}

TEST_F(Shell, HelpPagesAreFetchedOnceAndUnpackedInsideTheHelpFolder) {
    Start();
    ServeHelp(program.Server(), "help.zip", "<html>帮助</html>");
    for (const char* demo : {"demo", "demo1", "demo2", "demo3", "demo4", "demo6", "demo7", "demo8"})
        ServeHelp(program.Server(), std::string(demo) + ".zip", std::string("PK-") + demo);
    std::filesystem::create_directories(folder.File("help"));
    // One of the demo pages exists beforehand, so of the eight only seven may be fetched and
    // unpacked; that is the number of program starts expected below.
    std::ofstream(folder.File("help/demo3.html")) << "kept";

    Form1->SpeedButton26->Click();
    // The page loads after the click has returned, so the browser is given time to finish before
    // its document and address are read.
    ASSERT_TRUE(program.Web().Settle());
    EXPECT_EQ(Form1->PageControl1->ActivePageIndex(), 5);
    EXPECT_EQ(Form1->CppWebBrowser1->DocumentHtml(), "<html>帮助</html>");
    EXPECT_NE(Form1->CppWebBrowser1->LocationURL().find("/help/help.html"), std::string::npos);
    EXPECT_FALSE(Form3->Visible());
    EXPECT_EQ(Form3->Caption(), "，请稍等...");
    EXPECT_TRUE(program.Server().RequestsTo("/help/demo3.zip").empty()) << "a page that is there is not fetched";
    ASSERT_EQ(program.Shell().Starts().size(), 7u);
    // The unpacker must run inside the help folder and get the bare file name, so that its output
    // lands there and not in the program folder. The download is served as demo.zip but stored as
    // demo.7z, with its bytes unchanged.
    const qlk::os::ProgramStart& start = program.Shell().Starts()[0];
    EXPECT_EQ(start.workingDir, folder.File("help").string() + "/");
    EXPECT_EQ(start.arguments.back(), "demo.7z");
    std::ifstream saved(folder.File("help/demo.7z"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "PK-demo");

    // With the help page there, nothing is fetched again.
    const auto requests = program.Server().Requests().size();
    Form1->SpeedButton26->Click();
    EXPECT_EQ(program.Server().Requests().size(), requests);
}

// The parameter tells whether the help file can be reached: false answers 404, true delivers a
// page whose signature belongs to other bytes. Both must end with the same message and leave no
// help.html behind.
class HelpRefusal : public Shell, public ::testing::WithParamInterface<bool> {};

TEST_P(HelpRefusal, TheHelpPageIsNotShownAndTheUserIsTold) {
    const bool reachable = GetParam();
    Start();
    if (reachable)
        ServeHelp(program.Server(), "help.zip", "<html>injected on the way</html>", "<html>帮助</html>");
    else
        program.Server().Script("/help/help.zip", qlktest::FakeReply{.status = 404});
    program.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton26->Click();
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{"帮助文件下载失败，请检查网络是否已连接？"});
    EXPECT_FALSE(Form3->Visible());
    EXPECT_FALSE(std::filesystem::exists(folder.File("help/help.html")));
    // Waiting first gives a page load that is still pending the chance to be recorded; checking
    // the list at once could miss it.
    ASSERT_TRUE(program.Web().Settle());
    EXPECT_TRUE(program.Web().Loads().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, HelpRefusal, ::testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "SignatureOfOtherBytes" : "NotFound");
});

// Whatever a help page from the network holds, in the real page engine it reads nothing of the
// computer's files: not by address, not through a link placed in the help folder, not in a frame.
TEST_F(Shell, AHelpPageCannotReadALocalFileInTheRealPageEngine) {
    std::ofstream(folder.File("secret.txt")) << "SECRET-4711";
    std::filesystem::create_directories(folder.File("help"));
    std::ofstream(folder.File("help/own.txt")) << "OWN-PAGE";
    // The link lies in the help folder, so its address looks as harmless as that of own.txt; only
    // following it reveals a target outside the folder.
    std::filesystem::create_symlink(folder.File("secret.txt"), folder.File("help/leak.txt"));
    const std::string secret = "file://" + folder.File("secret.txt").string();
    // The page tries each way in turn and writes the results into one element, joined by "|", as
    // name:text or name:refused, with "done" at the end. Each frame has both a load handler and a
    // timeout; the `ended` flag lets the first one count, so no result appears twice.
    const std::string page =
        "<html><head><meta charset=\"utf-8\"></head><body><pre id=\"out\"></pre><script>"
        "var out=[];function say(t){out.push(t);document.getElementById('out').textContent=out.join('|');}"
        "function frame(name,url,wait){return new Promise(function(done){var f=document.createElement('iframe');"
        "var ended=false;var end=function(){if(ended)return;ended=true;"
        "try{say(name+':'+f.contentDocument.body.innerText);}catch(e){say(name+':refused');}done();};"
        "f.onload=end;setTimeout(end,wait);f.src=url;document.body.appendChild(f);});}"
        "(async function(){await frame('own','own.txt',3000);await frame('link','leak.txt',3000);"
        "try{var r=await fetch('" +
        secret +
        "');say('fetch:'+(await r.text()));}catch(e){say('fetch:refused');}"
        "try{var x=new XMLHttpRequest();x.open('GET','" +
        secret +
        "',false);x.send();say('xhr:'+x.responseText);}"
        "catch(e){say('xhr:refused');}"
        "await frame('frame','" +
        secret +
        "',1000);say('done');})();"
        "</script></body></html>";
    // A frame the engine will not load never fires onload and is read when its wait ends. A local
    // file loads within milliseconds (the page's own one does), so a second is long enough for
    // the last frame, which only a fault would let load.
    Start();
    ServeHelp(program.Server(), "help.zip", page);
    qlk::web::SetEngineFactory({});  // the main window's browser makes its engine on first use
    Form1->SpeedButton26->Click();
    std::string seen;
    EXPECT_TRUE(qlktest::RunEventsUntil(
        [&] {
            // The answer is held by a shared pointer that the callback copies, because the
            // script's reply may arrive after the inner five-second wait has given up and this
            // lambda has returned. The outer wait then simply asks again until "done" appears or a
            // minute has passed.
            auto answer = std::make_shared<std::optional<std::string>>();
            Form1->CppWebBrowser1->ExecScript("var o=document.getElementById('out');o?o.textContent:''",
                                              [answer](const std::string& text) { *answer = text; });
            qlktest::RunEventsUntil([answer] { return answer->has_value(); }, 5000);
            seen = answer->value_or("");
            return seen.find("done") != std::string::npos;
        },
        60000))
        << seen;
    // Reading its own file proves that the page ran and that frames work. Without this check, a
    // blank page would pass the next one simply by showing nothing.
    EXPECT_NE(seen.find("own:OWN-PAGE"), std::string::npos) << "the page's own folder is served: " << seen;
    EXPECT_EQ(seen.find("SECRET-4711"), std::string::npos) << seen;
}

TEST_F(Shell, DownloadMode) {
    // The shop is added before start-up, because the download modes need one; the test below shows
    // the refusal without it.
    qlktest::Execute(folder.OrderDb(),
                     "insert into tuser (用户名,密码,type,lb,sort,ver,sess) values ('shopA','1','TB','淘宝',1,1,'t')");
    Start();
    ASSERT_EQ(Form1->Label65->Caption(), Form1->Label61->Caption());
    Form1->Show();
    program.Dialogs().AnswerMessage(IDOK);
    // Choosing index 0 is refused and falls back to index 2, with DownloadMode 1. Index 1 is
    // accepted and gives DownloadMode 0. The two numberings differ, so an index must not be stored
    // as the mode.
    Form1->RadioGroup1->SetItemIndex(0);
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{"普通抓取已停用！"});
    EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(Form1->Download.DownloadMode, 1);
    Form1->RadioGroup1->SetItemIndex(1);
    EXPECT_EQ(Form1->Download.DownloadMode, 0);
    EXPECT_EQ(Form1->SpeedButton10->Caption(), "下载");
    EXPECT_EQ(Form1->SpeedButton10->Hint(), "订单同步下载");
}

TEST_F(Shell, InterfaceDownloadWithoutAShopLeadsToShopManagement) {
    Start();
    ASSERT_NE(Form1->Label65->Caption(), Form1->Label61->Caption());
    Form1->Show();
    program.Dialogs().AnswerMessage(IDOK);
    const int before = Form1->Download.DownloadMode;
    // The index is moved to whichever of 1 and 2 is not selected, so the assignment is a real
    // change whatever mode start-up chose. The mode read beforehand must survive the refusal.
    Form1->RadioGroup1->SetItemIndex(Form1->RadioGroup1->ItemIndex() == 1 ? 2 : 1);
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{"用接口下载订单需在店铺管理中添加店铺！"});
    EXPECT_TRUE(Form31->Visible());
    EXPECT_EQ(Form1->Download.DownloadMode, before);
}

TEST_F(Shell, ShipPromptBoxesAlwaysShowOppositeStates) {
    Start();
    for (bool ticked : {true, false}) {
        Form1->CheckBox48->SetChecked(ticked);
        EXPECT_EQ(Form29->CheckBox1->Checked(), !ticked);
        // The default of -1 distinguishes a key that was never written from a stored 0, so the
        // unticked state has to be saved as well.
        EXPECT_EQ(TIniFile(folder.File("daviz.dba").string()).ReadInteger("pacid", "f1ck48", -1), ticked ? 1 : 0);
    }
    EXPECT_EQ(TIniFile(folder.File("daviz.dba").string()).ReadInteger("pacid", "f29ck1", -1), 1);
    // The loop drives the pair from the main window's side; this goes the other way, from the
    // dialog's box back to the main window. Each box sets the other, and neither may be left with
    // the same state as its partner.
    Form29->CheckBox1->SetChecked(false);
    EXPECT_TRUE(Form1->CheckBox48->Checked());
}

TEST_F(Shell, BackupAndRestoreOpenTheDialogInTheirMode) {
    Start();
    Form1->SpeedButton36->Click();
    Form1->SpeedButton43->Click();
    EXPECT_FALSE(Form1->Panel38->Visible());
    EXPECT_EQ(Form24->Label1->Caption(), "数据备份");
    EXPECT_TRUE(Form24->RadioButton1->Checked());
    EXPECT_NE(Form24->Edit1->Text().find("ordk.de"), std::string::npos);
    EXPECT_TRUE(Form24->Visible());
    Form24->Hide();
    // Restoring warns before it opens the dialog, so an answer has to be waiting. Only the
    // beginning of the warning is compared, since more text may follow it.
    program.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton45->Click();
    ASSERT_EQ(program.Dialogs().MessageTexts().size(), 1u);
    EXPECT_TRUE(program.Dialogs().MessageTexts()[0].starts_with(
        "请注意原数据库的备份时间，新数据库将完全被原数据库在备份之前的数据替换！"));
    EXPECT_EQ(Form24->Label1->Caption(), "数据恢复");
    EXPECT_TRUE(Form24->RadioButton2->Checked());
}

TEST_F(Shell, ImportNeedsBothRightsExceptForTheMainAccount) {
    struct Case {
        int bz;
        const char* rights;
        bool allowed;
    };
    // The rows vary the first and the last entry of the rights: either one at 0 refuses the
    // import, and both at 1 allow it. In the last row both are 0 and the import still opens, as it
    // does for the main account.
    for (const Case& c : {Case{0, "0,1,1,1,1", false}, Case{0, "1,1,1,1,0", false}, Case{0, "1,1,1,1,1", true},
                          Case{1, "0,1,1,1,0", true}}) {
        // Each case gets its own folder and program, because the user and the rights are read at
        // login and must not carry over. The fixture's own program is not started in this test.
        ProgramFolder own;
        coretest::AddUser(own, {.user = "u", .pass = qlk::secure::HashPassword("p"), .bz = c.bz, .rights = c.rights});
        StartedProgram run(own);
        coretest::StartAs(run, "u", "p");
        if (!c.allowed) run.Dialogs().AnswerMessage(IDOK);
        Form1->SpeedButton57->Click();
        EXPECT_EQ(Form18->Visible(), c.allowed) << c.rights << " bz " << c.bz;
    }
}

TEST_F(Shell, TourClosesAfterItsLastStep) {
    Start();
    for (int firstStep : {1, 2}) {
        Form33->TourStep = firstStep;
        Form33->Show();
        int presses = 0;
        // The limit of five presses ends the loop if the tour never closes. Started at step 1 it
        // must close after 4 - 1 = 3 presses, at step 2 after 2.
        while (Form33->Visible() && presses < 5) {
            Form33->Button1->Click();
            ++presses;
        }
        EXPECT_EQ(presses, 4 - firstStep) << firstStep;
    }
    EXPECT_EQ(Form33->Label1->Caption(), "在此进行快递单打印");
}

// Every button and menu item of every window either does something when pressed or is greyed.
std::string ControlLabel(const TComponent* owner, const std::string& name, const std::string& caption) {
    return owner->Name() + "." + name + " \"" + caption + "\"";
}

void CollectIdleItems(const TComponent* owner, TMenuItem* menu, std::vector<std::string>& idle) {
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items(i);
        // A greyed entry is skipped together with everything below it, since its submenu cannot be
        // opened. An entry with a submenu needs no handler itself and is searched instead; only an
        // enabled entry without either is reported.
        if (item->Caption() == "-" || !item->Enabled()) continue;
        if (item->Count() > 0)
            CollectIdleItems(owner, item, idle);
        else if (!item->OnClick)
            idle.push_back(ControlLabel(owner, item->Name(), item->Caption()));
    }
}

// A button does something when it has a click handler, closes its dialog with a result, belongs
// to a group of pressed states or opens a menu of its own.
bool PressDoesSomething(TComponent* component) {
    // Only the two button classes are judged; any other component counts as doing something, so
    // that labels, edits and the like are not reported.
    if (auto* speed = dynamic_cast<TSpeedButton*>(component)) return speed->OnClick || speed->GroupIndex() != 0;
    if (auto* button = dynamic_cast<TButton*>(component)) return button->OnClick || button->ModalResult() != mrNone;
    return true;
}

// `form` stays the same through the recursion and supplies the window's name for the report, while
// `owner` moves down through the nested components.
void CollectIdleControls(const TComponent* form, TComponent* owner, std::vector<std::string>& idle) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        if (auto* popup = dynamic_cast<TPopupMenu*>(component)) {
            // A menu greys what is not built as it opens.
            if (popup->OnPopup) popup->OnPopup(popup);
            CollectIdleItems(form, popup->Items(), idle);
        } else if (auto* control = dynamic_cast<TControl*>(component);
                   // A control hidden of its own (a colour holder) is never pressed; one in a hidden
                   // panel is, once the panel shows.
                   control && control->Visible() && control->Enabled() && !PressDoesSomething(component)) {
            std::string caption;
            if (auto* speed = dynamic_cast<TSpeedButton*>(component)) caption = speed->Caption();
            if (auto* button = dynamic_cast<TButton*>(component)) caption = button->Caption();
            idle.push_back(ControlLabel(form, component->Name(), caption));
        }
        // The descent happens for hidden and disabled components too, so buttons inside a panel
        // that is closed at the moment are still examined.
        CollectIdleControls(form, component, idle);
    }
}

TEST_F(Shell, AnEnabledButtonOrMenuItemOfAnyWindowHasSomethingToDo) {
    Start();
    std::vector<std::string> idle;
    // The search covers the windows that exist once the program has started. Comparing the
    // collected list with an empty one, rather than its size with zero, prints the name of every
    // idle control when the test fails.
    for (int i = 0; i < Screen->FormCount(); ++i) CollectIdleControls(Screen->Forms(i), Screen->Forms(i), idle);
    EXPECT_EQ(idle, std::vector<std::string>{});
}

}  // namespace
