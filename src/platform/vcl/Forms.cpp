#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/os/Threads.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"

TApplication* Application = new TApplication();
TScreen* Screen = new TScreen();

namespace {

QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }

// The forms placing themselves and running their show handlers: unseen until both are done.
std::set<const TCustomForm*>& FormsLayingOut() {
    static std::set<const TCustomForm*> forms;
    return forms;
}

struct LayingOut {
    explicit LayingOut(const TCustomForm* form) : form(form) { FormsLayingOut().insert(form); }
    ~LayingOut() { FormsLayingOut().erase(form); }
    const TCustomForm* form;
};

// A display without a window manager leaves a maximised window as large as it was: it takes the
// work area itself, which a window manager then maximises as usual.
void ShowMaximizedOnWorkArea(QWidget& window) {
    if (QScreen* screen = PrimaryScreen(); screen && !window.isMaximized())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
}

// The kinds of entry Qt's file dialogs name, which its Chinese texts leave in English.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!context || !source || std::string_view(context) != "QAbstractFileIconProvider") return {};
        static const std::pair<std::string_view, const char*> kTexts[] = {
            {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"}, {"Unknown", "未知"}};
        for (const auto& [english, chinese] : kTexts)
            if (english == source) return QString::fromUtf8(chinese);
        return {};
    }
};

}  // namespace

void ShowWithinWorkArea(QWidget& window) {
    const QScreen* screen = PrimaryScreen();
    if (!window.isVisible() && screen) {
        const QSize work = screen->availableGeometry().size();
        if (window.width() > work.width() || window.height() > work.height()) {
            ShowMaximizedOnWorkArea(window);
            return;
        }
    }
    window.show();
}

// ---- TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner, new QWidget(nullptr, Qt::Window)) {
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
    Screen->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
    destroying_ = true;
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (const std::exception& e) {
            Application->HandleException(e);
        }
    }
    auto& forms = Screen->forms_;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
    // Every new widget asks to be polished once the event loop runs, and each widget deleted with
    // such a request still pending searches the whole queue for it. Widgets polish anyway when
    // they are shown, so the pending requests go in one pass instead.
    QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
    // Controls go before the window, so none of them sees it half gone.
    DestroyComponents();
}

std::string TCustomForm::Caption() const { return widget_->windowTitle().toStdString(); }

int TCustomForm::TitleBarWidth() const { return TitleBarWidthFor(widget_->windowTitle().toStdString()); }

int TitleBarWidthFor(const std::string& title) {
    const QString shown = title.empty() ? QGuiApplication::applicationDisplayName() : QString::fromStdString(title);
    // Title bars draw in bold, and the window manager's font runs a little wider than ours; the
    // icon, the three buttons and the bar's margins take the rest.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(shown) + TCustomForm::s(112);
}

void TCustomForm::SetCaption(const std::string& caption) {
    TWinControl::SetCaption(caption);
    widget_->setWindowTitle(QString::fromStdString(caption));
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    ShowWindowIfVisible();
}

void TCustomForm::SetVisible(bool visible) {
    if (visible == Visible()) {
        if (visible) BringToFront();
        return;
    }
    TControl::SetVisible(visible);
    if (visible) {
        // The form lays itself out before it is seen, as the classic platform has it: shown first,
        // it would appear as it was left, unpainted where its show handler grows it while a job
        // holds the window's thread.
        const LayingOut unseen(this);
        if (!placed_) PlaceOnScreen();
        if (OnShow) OnShow(this);
    }
    ShowWindowIfVisible();
    if (!visible && OnHide) OnHide(this);
}

// A form of width 0 stays out of sight while it counts as visible.
void TCustomForm::ShowWindowIfVisible() {
    const bool show = Visible() && Width() > 0 && !FormsLayingOut().count(this);
    if (show == widget_->isVisible()) return;
    if (show) {
        KeepUsableBesideModal();
        if (windowState_ == wsMaximized)
            ShowMaximizedOnWorkArea(*widget_);
        else if (windowState_ == wsMinimized)
            widget_->showMinimized();
        else
            widget_->show();
    } else {
        widget_->hide();
    }
}

// A window shown without waiting while a modal one runs stays usable, as the classic platform
// has it: it becomes a transient of the modal window, which the modality then does not block.
void TCustomForm::KeepUsableBesideModal() {
    QWidget* modal = QApplication::activeModalWidget();
    const bool beside = !modal_ && modal && modal != widget_;
    if (!beside && !widget_->windowHandle()) return;
    widget_->winId();  // the native window, to hang it on the modal one
    if (QWindow* window = widget_->windowHandle())
        window->setTransientParent(beside && modal->windowHandle() ? modal->windowHandle() : nullptr);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
    formStyle_ = style;
    ApplyWindowFlags();
}

void TCustomForm::ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Window;
    switch (borderStyle_) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog:
    case bsSingle: flags |= Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case bsToolWindow:
    case bsSizeToolWin: flags |= Qt::Tool; break;
    default: break;
    }
    if (formStyle_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    const bool shown = widget_->isVisible();
    widget_->setWindowFlags(flags);
    widget_->setGeometry(Left(), Top(), Width(), Height());
    if (shown) widget_->show();
}

void TCustomForm::SetWindowState(TWindowState state) {
    windowState_ = state;
    if (!widget_->isVisible()) return;
    if (state == wsMaximized)
        ShowMaximizedOnWorkArea(*widget_);
    else if (state == wsMinimized)
        widget_->showMinimized();
    else
        widget_->showNormal();
}

void TCustomForm::PlaceOnScreen() {
    placed_ = true;
    QScreen* screen = PrimaryScreen();
    if (!screen) return;
    // A window designed larger than the screen's work area gets the work area's size and lies
    // within it, so its title and edges stay in reach; on larger screens the design holds.
    const QRect work = screen->availableGeometry();
    if (Width() > work.width() || Height() > work.height()) {
        // The main window lays itself out for a smaller size.
        if (windowState_ != wsMaximized && widget_->isWindow() && Application->MainForm() != this) ScrollTheDesign();
        const int width = std::min(Width(), work.width());
        const int height = std::min(Height(), work.height());
        SetBounds(std::clamp(Left(), work.left(), work.left() + work.width() - width),
                  std::clamp(Top(), work.top(), work.top() + work.height() - height), width, height);
    }
    if (position_ != poScreenCenter && position_ != poDesktopCenter && position_ != poMainFormCenter &&
        position_ != poOwnerFormCenter)
        return;
    const QRect area = position_ == poDesktopCenter ? screen->availableGeometry() : screen->geometry();
    SetBounds(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2, Width(), Height());
}

QWidget* TCustomForm::ClientWidget() const { return client_ ? client_ : widget_.data(); }

// The controls move, in their stacking order, onto a client area of the design's size that
// scrolls within the window, so every one of them stays in reach however small the window gets.
void TCustomForm::ScrollTheDesign() {
    designSize_ = QSize(ClientWidth(), ClientHeight());
    scroller_ = new QScrollArea(widget_);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);  // the form's colour shows through
    client_ = new QWidget;
    client_->resize(designSize_);
    for (QObject* child : widget_->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control == scroller_ || control->isWindow()) continue;
        const bool hidden = control->isHidden();
        const QRect at = control->geometry();
        control->setParent(client_);
        control->setGeometry(at);
        control->setVisible(!hidden);
    }
    scroller_->setWidget(client_);
    scroller_->show();
}

// The client area is the design's size, or larger where a control was placed beyond it or the
// window grew past it.
void TCustomForm::FitScroller() {
    scroller_->setGeometry(0, 0, Width(), Height());
    QSize need = designSize_;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        if (control->Align() == alNone)
            need = need.expandedTo(QSize(control->Left() + control->Width(), control->Top() + control->Height()));
    }
    // One scroll bar takes room from the other direction.
    QSize room = scroller_->maximumViewportSize();
    const int bar = scroller_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (need.height() > room.height()) room.rwidth() -= bar;
    if (need.width() > room.width()) room.rheight() -= bar;
    need = need.expandedTo(room);
    if (need == client_->size()) return;
    client_->resize(need);
    Realign();
}

void TCustomForm::Resized() {
    if (scroller_) FitScroller();
    TWinControl::Resized();
}

void TCustomForm::ChildBoundsChanged(TControl* child) {
    if (scroller_ && child->Align() == alNone) FitScroller();
}

void TCustomForm::SetClientWidth(int w) {
    if (!scroller_) return SetWidth(w);
    designSize_.setWidth(w);
    SetWidth(std::min(w, Screen->WorkAreaWidth()));
    FitScroller();
}

void TCustomForm::SetClientHeight(int h) {
    if (!scroller_) return SetHeight(h);
    designSize_.setHeight(h);
    SetHeight(std::min(h, Screen->WorkAreaHeight()));
    FitScroller();
}

TControl* TCustomForm::ActiveControl() const {
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; focus && i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)); c && c->Widget() == focus) return c;
    return nullptr;
}

void TCustomForm::SetActiveControl(TControl* control) {
    if (control) control->SetFocus();
}

void TCustomForm::AfterConstruction() {
    if (OnCreate) OnCreate(this);
}

int TCustomForm::s(int n) { return n * Screen->PixelsPerInch() / 96; }

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

bool TCustomForm::DoClose() {
    TCloseAction action = Application->MainForm() == this ? caFree : caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return false;
    if (action == caMinimize) {
        SetWindowState(wsMinimized);
        return true;
    }
    SetVisible(false);
    if (Application->MainForm() == this && action == caFree) Application->Terminate();
    return true;
}

void TCustomForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;  // the modal loop closes the form once this handler returns
        return;
    }
    if (CloseQuery()) DoClose();
}

void TCustomForm::Release() { SetVisible(false); }

void TCustomForm::BringToFront() {
    widget_->raise();
    widget_->activateWindow();
}

namespace {

// Moves a window with the pointer until the left button is released, for window systems that do
// not move windows themselves (no window manager under Xvfb, some Wayland set-ups).
class PointerMove : public QObject {
public:
    PointerMove(TCustomForm* form, QPoint offset) : form_(form), window_(form->Widget()), offset_(offset) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (!(me->buttons() & Qt::LeftButton)) return Finish();
            const QPoint to = me->globalPosition().toPoint() - offset_;
            if (window_ && (to.x() != form_->Left() || to.y() != form_->Top()))
                form_->SetBounds(to.x(), to.y(), form_->Width(), form_->Height());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            return Finish();
        }
        return false;
    }

private:
    bool Finish() {
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }
    TCustomForm* form_;
    QPointer<QWidget> window_;  // gone with the form
    QPoint offset_;
};

}  // namespace

void TCustomForm::StartSystemMove() {
    QWindow* w = widget_->windowHandle();
    if (!w || w->startSystemMove()) return;
    new PointerMove(this, QCursor::pos() - QPoint(Left(), Top()));
}

int TCustomForm::ShowModal() {
    modalResult_ = mrNone;
    modal_ = true;
    widget_->setWindowModality(Qt::ApplicationModal);
    // A window that keeps itself above the others would hide the one that waits for the user.
    const bool raisedAbove = formStyle_ != fsStayOnTop && !Visible() && qlk::vcl::StayOnTopWindow(widget_);
    if (raisedAbove) widget_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SetVisible(true);
    const bool scripted = qlk::vcl::Dialogs().RunModal(*this);
    while (true) {
        while (!scripted && modalResult_ == mrNone) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            TThread::CheckSynchronize();
            if (Application->Terminated()) modalResult_ = mrCancel;
        }
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        if (CloseQuery() && DoClose()) break;
        if (scripted) break;
        modalResult_ = mrNone;
    }
    SetVisible(false);
    modal_ = false;
    widget_->setWindowModality(Qt::NonModal);
    if (raisedAbove) widget_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    return modalResult_;
}

bool TCustomForm::WidgetEvent(QObject* watched, QEvent* event) {
    if (watched == widget_ && !Quiet()) {
        switch (event->type()) {
        case QEvent::Close:
            // The window's close button asks the form, which may refuse.
            event->ignore();
            Guarded([this] { Close(); });
            return true;
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint at = me->position().toPoint();
            if (me->button() == Qt::LeftButton && InDragArea(at.x(), at.y())) StartSystemMove();
            break;
        }
        case QEvent::WindowActivate:
            if (OnActivate) Guarded([this] { OnActivate(this); });
            break;
        case QEvent::WindowDeactivate:
            if (OnDeactivate) Guarded([this] { OnDeactivate(this); });
            break;
        default: break;
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}

// ---- TApplication

void TApplication::Initialize() {
    // Dates, sizes and names that Qt's widgets show (calendars, file dialogs) are Chinese. Nothing
    // the program writes goes through the locale: its texts are made in its own fixed forms.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator* qtTexts = nullptr;
    if (qtTexts) return;
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        // Searched before the file it completes.
        QCoreApplication::installTranslator(new MissingQtTexts(qApp));
        qtTexts = translator;
        return;
    }
    delete translator;
    qlk::os::Log("Qt's Chinese texts (qtbase_zh_CN) were not found: file dialogs show Qt's own language");
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (QCoreApplication::instance()) QCoreApplication::setApplicationName(QString::fromStdString(title));
}

std::string TApplication::ExeName() const { return qlk::os::ProgramFile(); }

void TApplication::SetExeName(const std::string& path) { qlk::os::SetProgramFile(path); }

void TApplication::Run() {
    if (terminated_) return;
    if (mainForm_ && showMainForm_) mainForm_->Show();
    running_ = true;
    TThread::UiLoopStarted();
    while (!terminated_) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        TThread::CheckSynchronize();
    }
    // Workers still waiting for the window side get an error instead of waiting for ever.
    TThread::UiLoopEnded();
    running_ = false;
}

void TApplication::Terminate() {
    terminated_ = true;
    // Wakes the loop in Run, which then sees the flag.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] {}, Qt::QueuedConnection);
}

void TApplication::ProcessMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    TThread::CheckSynchronize();
}

void TApplication::HandleException(const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;
    qlk::os::Log(std::string("error reached the application: ") + e.what());
    if (OnException) {
        OnException(this, e);
        return;
    }
    MessageBox(e.what(), title_, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return qlk::vcl::Dialogs().Message({text, caption, flags});
}

void TApplication::Minimize() {
    if (mainForm_) mainForm_->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
    if (mainForm_) mainForm_->SetWindowState(wsNormal);
}

void TApplication::BringToFront() {
    if (mainForm_) mainForm_->BringToFront();
}

// ---- TScreen

int TScreen::PixelsPerInch() const {
    if (pixelsPerInch_ > 0) return pixelsPerInch_;
    QScreen* s = PrimaryScreen();
    return s ? qRound(s->logicalDotsPerInch()) : 96;
}

int TScreen::Width() const { return PrimaryScreen() ? PrimaryScreen()->geometry().width() : 0; }
int TScreen::Height() const { return PrimaryScreen() ? PrimaryScreen()->geometry().height() : 0; }
int TScreen::WorkAreaLeft() const { return PrimaryScreen() ? PrimaryScreen()->availableGeometry().x() : 0; }
int TScreen::WorkAreaTop() const { return PrimaryScreen() ? PrimaryScreen()->availableGeometry().y() : 0; }
int TScreen::WorkAreaWidth() const { return PrimaryScreen() ? PrimaryScreen()->availableGeometry().width() : 0; }
int TScreen::WorkAreaHeight() const { return PrimaryScreen() ? PrimaryScreen()->availableGeometry().height() : 0; }

void TScreen::SetCursor(TCursor cursor) {
    if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
    cursor_ = cursor;
    if (cursor != crDefault)
        QApplication::setOverrideCursor(cursor == crHourGlass || cursor == crSQLWait ? Qt::WaitCursor
                                                                                     : Qt::ArrowCursor);
}

TCustomForm* TScreen::ActiveForm() const {
    QWidget* active = QApplication::activeWindow();
    for (TCustomForm* f : forms_)
        if (f->Widget() == active) return f;
    return nullptr;
}

// ---- TScrollBox

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner, new QScrollArea), content_(new QWidget) {
    auto* area = static_cast<QScrollArea*>(widget_.data());
    area->setWidget(content_);
    area->setWidgetResizable(false);
    content_->resize(0, 0);
    SetBounds(0, 0, 185, 41);
}

QWidget* TScrollBox::ClientWidget() const { return content_; }

// The scrolled area is as large as its children need: it grows with them and shrinks with them.
void TScrollBox::ChildBoundsChanged(TControl*) {
    QSize need(0, 0);
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        need = need.expandedTo(QSize(control->Left() + control->Width(), control->Top() + control->Height()));
    }
    if (need != content_->size()) content_->resize(need);
}

void TScrollBox::SetBorderStyle(TBorderStyle style) {
    border_ = style;
    static_cast<QScrollArea*>(widget_.data())->setFrameShape(style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

// ---- process

int ParamCount() { return static_cast<int>(qlk::os::Arguments().size()); }

std::string ParamStr(int index) {
    if (index == 0) return qlk::os::ProgramFile();
    const auto& args = qlk::os::Arguments();
    return index > 0 && index <= static_cast<int>(args.size()) ? args[index - 1] : std::string();
}

void ReleaseCapture() {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}
