/*
 * Shows web pages in a borderless full-screen window and operates them by sending made-up Qt mouse
 * and key events to the browser's widgets. A lookup leaves a company in QueryText and a step in
 * PageStep; each completed document picks its clicks by that pair and moves the step on or back to
 * 0. Some input follows a second later from Timer1. Pasted text comes from the clipboard, which
 * has to be filled beforehand, except where a step fills it. Windows that pages open pass through
 * the second browser back into the first.
 */
#include "contents/Unit8.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "contents/CourierSites.h"
#include "contents/Unit7.h"
#include "core/FormBuild.h"
#include "platform/vcl/Clipbrd.h"

TForm8* Form8 = nullptr;
int SearchPageMode = 0;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

constexpr TColor kBarColor = 15856113;

// The widget of `browser` under screen point `global` (the page engine's innermost one), with
// the point in its coordinates.
QWidget* InputTarget(TCppWebBrowser& browser, const QPoint& global, QPoint& local) {
    // childAt wants the point in the browser's coordinates and the event wants it in the
    // receiver's, so it is mapped twice. With no child under the point the browser's own widget
    // takes the event.
    QWidget* target = browser.Widget();
    if (QWidget* child = target->childAt(target->mapFromGlobal(global))) target = child;
    local = target->mapFromGlobal(global);
    return target;
}

// Where the page engine takes keys.
QWidget* KeyTarget(TCppWebBrowser& browser) {
    // A focus proxy is the widget that receives the view's keyboard focus, so keys go there. While
    // the engine has no view the browser's widget stands in.
    QWidget* view = browser.PageEngine().View();
    if (!view) return browser.Widget();
    return view->focusProxy() ? view->focusProxy() : view;
}

void SendMouse(TCppWebBrowser& browser, QEvent::Type type, const QPoint& global) {
    QPoint local;
    QWidget* target = InputTarget(browser, global, local);
    // Pages follow the pointer (hover menus), so the pointer's moves must reach them.
    target->setMouseTracking(true);
    // Qt names in button the one that caused the event, so a move has none, and in buttons those
    // still down after it: left for a press, nothing for a release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void SendKey(TCppWebBrowser& browser, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(KeyTarget(browser), &event);
}

}  // namespace

TForm8::TForm8(TComponent* owner) : TForm(owner) {
    SetName("Form8");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetColor(kBarColor);
    qlk::core::SetDesignSize(this, 900, 600);

    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 0, 900, 34);
    Panel1->SetAlign(alTop);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetColor(kBarColor);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton1", "← 后退", 8, 4, 64, 26);
    SpeedButton7 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton7", "前进 →", 76, 4, 64, 26);
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton3", "首页", 144, 4, 56, 26);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton2", "百度搜索", 204, 4, 80, 26);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton4", "×", 852, 0, 48, 34);
    SpeedButton5 = PlaceHidden<TSpeedButton>(this, Panel1, "SpeedButton5", 0, 0, 48, 34);
    SpeedButton5->Font()->SetColor(clRed);
    SpeedButton6 = PlaceHidden<TSpeedButton>(this, Panel1, "SpeedButton6", 0, 0, 48, 34);
    for (TSpeedButton* button : {SpeedButton1, SpeedButton7, SpeedButton3, SpeedButton2, SpeedButton4})
        button->SetFlat(true);
    CppWebBrowser2 = Place<TCppWebBrowser>(this, this, "CppWebBrowser2", 0, 34, 900, 0);
    CppWebBrowser1 = Place<TCppWebBrowser>(this, this, "CppWebBrowser1", 0, 34, 900, 566);
    CppWebBrowser1->SetAlign(alClient);
    Timer1 = qlk::core::Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);

    OnShow = [this](TObject* s) { FormShow(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton4->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        SpeedButton4MouseMove(s, sh, x, y);
    };
    Panel1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { Panel1MouseMove(s, sh, x, y); };
    Panel1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel1MouseDown(s, b, sh, x, y);
    };
    Panel1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel1MouseUp(s, b, sh, x, y);
    };
    CppWebBrowser1->OnDocumentComplete = [this](TObject* s, const std::string& url) {
        CppWebBrowser1DocumentComplete(s, url);
    };
    CppWebBrowser1->OnNewWindow2 = [this](TObject* s, TCppWebBrowser*& target, bool& cancel) {
        CppWebBrowser1NewWindow2(s, target, cancel);
    };
    CppWebBrowser2->OnBeforeNavigate2 = [this](TObject* s, const std::string& url, bool& cancel) {
        CppWebBrowser2BeforeNavigate2(s, url, cancel);
    };
}

std::string TForm8::SearchAddress(const std::string& text) {
    return qlk::contents::CourierSite("search") + "s?wd=" + qlk::contents::CourierQueryEncoded(text);
}

void TForm8::FormShow(TObject*) {
    // Clears a search left from the last showing; otherwise the pages of a new lookup would get
    // the search page's corner click.
    SearchPageMode = 0;
    SetBounds(0, 0, Screen->Width(), Screen->Height());
    // Follows SetBounds because the top-aligned panel takes its width from the form. On an
    // unscaled 1920-pixel screen the button starts at 1872 and ends at the edge.
    SpeedButton4->SetLeft(Panel1->Width() - s(48));
    CppWebBrowser2->SetBounds(CppWebBrowser1->Left(), CppWebBrowser1->Top(), Screen->Width(), 0);
}

void TForm8::MovePointer(int dx, int y) {
    // Offsets count from the middle of the screen, which keeps their distance to a centred page's
    // middle at any width: dx -335 is x 625 on a 1920-pixel screen. y counts from the screen's
    // top, top bar included.
    pointer_ = {Screen->Width() / 2 + dx, y};
    SendMouse(*CppWebBrowser1, QEvent::MouseMove, QPoint(pointer_.X, pointer_.Y));
}

void TForm8::ClickAtScreen(int x, int y) {
    pointer_ = {x, y};
    const QPoint at(x, y);
    SendMouse(*CppWebBrowser1, QEvent::MouseMove, at);
    SendMouse(*CppWebBrowser1, QEvent::MouseButtonPress, at);
    SendMouse(*CppWebBrowser1, QEvent::MouseButtonRelease, at);
}

void TForm8::ClickAt(int dx, int y) { ClickAtScreen(Screen->Width() / 2 + dx, y); }

// Pastes into whatever has the page's focus, so a click on the field has to come first. The last
// release reports no modifier because Control is up by then.
void TForm8::Paste() {
    SendKey(*CppWebBrowser1, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    SendKey(*CppWebBrowser1, QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    SendKey(*CppWebBrowser1, QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
    SendKey(*CppWebBrowser1, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
}

void TForm8::PressKey(int key, int times) {
    for (int i = 0; i < times; ++i) {
        SendKey(*CppWebBrowser1, QEvent::KeyPress, key, Qt::NoModifier);
        SendKey(*CppWebBrowser1, QEvent::KeyRelease, key, Qt::NoModifier);
    }
}

bool TForm8::ShowsShentongSite(const std::string& html) const {
    // A document without a body has no marker.
    if (!Contains(html, "<body") && !Contains(html, "<BODY")) return false;
    return Contains(html, ("<img src=\"http://" + qlk::contents::ShentongImageHost() + "/wd").c_str());
}

void TForm8::CppWebBrowser1DocumentComplete(TObject*, const std::string&) {
    if (SearchPageMode == 1) {
        SavePointer();
        ClickAtScreen(Screen->Width() - 36, 56);
        RestorePointer();
    }
    // The 百世 site is the former 汇通 one: its page takes the same steps.
    const std::string& company = QueryText == "百世" ? std::string("汇通") : QueryText;
    // company is a temporary kept alive by the reference; QueryText keeps its own value, which is
    // why Timer1Timer tests both names.
    if (company == "申通" && PageStep == 2) {
        // ClickAt overwrites the recorded pointer position, so it is saved around the steps;
        // restoring it sends no event to the page.
        SavePointer();
        ClickAt(27, 521);
        Paste();
        ClickAt(150, 518);
        RestorePointer();
        // Back to idle, so a page loaded by the last click is not clicked through again.
        PageStep = 0;
    } else if (company == "申通" && PageStep == 1) {
        const bool found = ShowsShentongSite(CppWebBrowser1->DocumentHtml());
        // Set before Navigate, so the next completed document is taken as step 2. Without the
        // marker the lookup ends here.
        PageStep = found ? 2 : 0;
        if (found) CppWebBrowser1->Navigate(qlk::contents::CourierSite("sto") + "service_network.asp");
    } else if (company == "中通" && PageStep == 1) {
        SavePointer();
        ClickAt(116, 493);
        Paste();
        ClickAt(360, 500);
        RestorePointer();
        PageStep = 2;
    } else if (company == "中通" && PageStep == 2) {
        SavePointer();
        ClickAt(-240, 673);
        RestorePointer();
        PageStep = 0;
    } else if (company == "汇通" && (PageStep == 1 || PageStep == 2)) {
        SavePointer();
        MovePointer(-335, 365);
        // This page is given the region instead of the clipboard's present text, for example
        // 浙江省-杭州市-西湖区; empty boxes leave just the dashes. It must be set before Paste and replaces
        // what the clipboard held.
        Clipboard()->SetAsText(Form7->Edit6->Text() + "-" + Form7->Edit7->Text() + "-" + Form7->Edit8->Text());
        ClickAt(-335, 365);
        Paste();
        ClickAt(138, 365);
        RestorePointer();
        // Has to be read before the reset below. Steps 1 and 2 differ only here: 2 adds the
        // timer's pointer move a second later.
        if (PageStep == 2) Timer1->SetEnabled(true);
        PageStep = 0;
    } else if (company == "天天" && PageStep == 1) {
        SavePointer();
        ClickAt(-144, 489);
        RestorePointer();
        PageStep = 0;
    } else if (company == "韵达" && PageStep == 1) {
        SavePointer();
        ClickAt(261, 378);
        Paste();
        ClickAt(406, 373);
        RestorePointer();
        PageStep = 0;
    } else if (company == "优速" && PageStep == 1) {
        // Nothing is clicked yet. Timer1Timer does the input a second later and goes by QueryText,
        // so clearing the step does not stop it.
        Timer1->SetEnabled(true);
        PageStep = 0;
    } else if (company == "快捷" && PageStep == 1) {
        SavePointer();
        ClickAt(218, 265);
        // Clears up to five characters before the caret and six after it, so the paste does not
        // join on to old text.
        PressKey(Qt::Key_Backspace, 5);
        PressKey(Qt::Key_Delete, 6);
        Paste();
        ClickAt(338, 265);
        RestorePointer();
        PageStep = 0;
    }
}

void TForm8::Timer1Timer(TObject*) {
    // A TTimer repeats until disabled; switching it off first makes this a single run.
    Timer1->SetEnabled(false);
    SavePointer();
    if (QueryText == "汇通" || QueryText == "百世") {
        MovePointer(-430, 523);
    } else if (QueryText == "优速") {
        ClickAt(180, 401);
        Paste();
        ClickAt(68, 399);
        ClickAt(35, 433);
        MovePointer(312, 398);
    }
    RestorePointer();
}

void TForm8::SpeedButton2Click(TObject*) {
    SearchPageMode = 1;
    CppWebBrowser2->SetHeight(0);
    CppWebBrowser1->Navigate(SearchAddress(QueryText));
}

void TForm8::SpeedButton1Click(TObject*) { CppWebBrowser1->GoBack(); }

void TForm8::SpeedButton7Click(TObject*) { CppWebBrowser1->GoForward(); }

void TForm8::SpeedButton3Click(TObject*) {
    CppWebBrowser2->SetHeight(0);
    CppWebBrowser1->Navigate(PageUrl);
}

void TForm8::SpeedButton4Click(TObject*) {
    // The window is hidden, not destroyed, so the blank page replaces the old site in it. The
    // close button's colour is reset here because a hidden window gets no pointer move that would
    // do it.
    CppWebBrowser1->Navigate("about:blank");
    Hide();
    SpeedButton4->Font()->SetColor(SpeedButton6->Font()->Color());
    closeHover_ = 0;
}

void TForm8::SpeedButton4MouseMove(TObject*, TShiftState, int, int) {
    if (closeHover_ != 0) return;
    SpeedButton4->Font()->SetColor(SpeedButton5->Font()->Color());
    closeHover_ = 1;
}

void TForm8::Panel1MouseMove(TObject*, TShiftState, int, int) {
    // Leaving the close button is noticed only by a move over the panel beside it; the flag keeps
    // the colour from being set again on further moves.
    if (closeHover_ != 1) return;
    SpeedButton4->Font()->SetColor(SpeedButton6->Font()->Color());
    closeHover_ = 0;
}

void TForm8::Panel1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm8::Panel1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }

void TForm8::CppWebBrowser1NewWindow2(TObject*, TCppWebBrowser*& target, bool&) { target = CppWebBrowser2; }

void TForm8::CppWebBrowser2BeforeNavigate2(TObject*, const std::string& url, bool& cancel) {
    // Without the cancel the page would also load in the zero-height browser.
    cancel = true;
    CppWebBrowser1->Navigate(url);
}
