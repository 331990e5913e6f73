/*
 * Builds the component tree and wraps one QWidget per control, carrying calls out to Qt and events
 * back in. A setter stores its value in the control and then applies it to the widget; an event
 * comes in through the bridge's filter to WidgetEvent, which runs the handlers before the widget
 * acts on it. Ownership decides who deletes a component, while the parent decides where its widget
 * sits, and the two may differ. Work put off during a form build waits in one shared list that
 * FormBuild empties. Once destruction begins, Quiet stops the delivery of events.
 */
#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

#include "platform/text/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace qlk::vcl::detail {

// Stands for the control wherever Qt wants a QObject: as the event filter and as the context of
// signal connections. Destroying it ends both at once.
class EventBridge : public QObject {
public:
    explicit EventBridge(TControl* control) : control_(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return control_->WidgetEvent(watched, event); }

private:
    // Not owned: the control holds the bridge and so outlives it.
    TControl* control_;
};

}  // namespace qlk::vcl::detail

namespace qlk::vcl {

// Digits and capital letters have the same code in both sets and pass through unchanged. A key
// without a counterpart gives 0, which callers take as "no key to report".
WORD VirtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<WORD>(qtKey);
    // F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; handlers see VK_TAB with ssShift set.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

// Adds up independent bits: Shift and Ctrl held with the left button give 1 + 4 + 8 = 13. ssDouble
// is not set here.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Unlisted values, crArrow and crDefault among them, end as the arrow. SetCursor handles crDefault
// itself and does not ask here.
Qt::CursorShape CursorShapeOf(TCursor c) {
    switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS:
    case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE:
    case crHSplit: return Qt::SizeHorCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace qlk::vcl

using namespace qlk::vcl;

// ---- building a form

namespace {
// Components whose Loaded waits for the end of the form builds under way, oldest first.
std::vector<TComponent*>& AwaitingLoaded() {
    // Created on first use. An entry turns null when its component is loaded early or destroyed,
    // so that the positions of the others stay valid.
    static std::vector<TComponent*> waiting;
    return waiting;
}
// Builds may nest; DeferUntilLoaded puts work off as long as this is above zero.
int buildsUnderWay = 0;
}  // namespace

// The list's length at the start marks where this build's own entries begin. With three components
// already waiting, a nested build finishes entries from index 3 on and leaves the first three to
// the outer build.
FormBuild::FormBuild() : mark_(AwaitingLoaded().size()) { ++buildsUnderWay; }

// A build cut short by an exception still finishes the components that outlive it.
FormBuild::~FormBuild() {
    // finished_ is set only at the end of Finish. If a Loaded threw out of it, this runs Finish
    // again for the entries that are left.
    if (finished_) return;
    try {
        // A destructor must not let an exception out, so one thrown by a Loaded ends here.
        Finish();
    } catch (...) {
        // The components still waiting are dropped without their Loaded. Their flags are cleared
        // so that none believes it is still in the list.
        auto& waiting = AwaitingLoaded();
        for (std::size_t i = mark_; i < waiting.size(); ++i)
            if (waiting[i]) waiting[i]->loadPending_ = false;
        // The minimum keeps resize from lengthening a list that is already shorter than the mark.
        waiting.resize(std::min(mark_, waiting.size()));
    }
}

void FormBuild::Finish() {
    // Finish can run twice, by hand and from the destructor, but the build may be counted down
    // only once.
    if (!ended_) {
        ended_ = true;
        // Counted down before the Loaded calls: in the outermost build, a component that asks to
        // wait from now on is told to do its work at once. Inside an outer build it still waits.
        --buildsUnderWay;
    }
    auto& waiting = AwaitingLoaded();
    // Loaded may create components that wait as well: they come last in the same list.
    for (std::size_t i = mark_; i < waiting.size(); ++i) {
        // Read by index on each round, because a Loaded may append to the list and move its
        // storage.
        TComponent* c = waiting[i];
        if (!c) continue;
        // Slot and flag are cleared before the call, so a Loaded that throws is not tried again,
        // and one that deletes its component leaves no pointer behind.
        waiting[i] = nullptr;
        c->loadPending_ = false;
        c->Loaded();
    }
    waiting.resize(std::min(mark_, waiting.size()));
    finished_ = true;
}

// Called by a component before work that depends on several properties: on true it returns and
// leaves the work to Loaded, on false it does the work now. Repeated calls queue it once.
bool TComponent::DeferUntilLoaded() {
    if (buildsUnderWay == 0) return false;
    if (!loadPending_) {
        loadPending_ = true;
        AwaitingLoaded().push_back(this);
    }
    return true;
}

// Does nothing for a component that is not waiting. The flag falls before Loaded runs, so a call
// back into LoadNow from there ends at the first line.
void TComponent::LoadNow() {
    if (!loadPending_) return;
    loadPending_ = false;
    auto& waiting = AwaitingLoaded();
    // Replaced by null rather than erased: the marks of the builds and the loop in Finish count
    // positions in this list.
    std::replace(waiting.begin(), waiting.end(), this, static_cast<TComponent*>(nullptr));
    Loaded();
}

// ---- TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Raised before anything is torn down, so Destroying is true for this component and for those
    // it still owns.
    destroying_ = true;
    if (loadPending_) {
        auto& waiting = AwaitingLoaded();
        std::replace(waiting.begin(), waiting.end(), this, static_cast<TComponent*>(nullptr));
    }
    // Finds an empty list when a derived destructor has already deleted the owned components, as
    // ~TControl does.
    DestroyComponents();
    // The owner is null here when the owner itself is doing the deleting; only a component deleted
    // on its own has to leave the list.
    if (owner_) {
        auto& list = owner_->components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TComponent::DestroyComponents() {
    destroying_ = true;
    // Takes the last entry afresh each time instead of iterating, since deleting one component may
    // delete others and shorten the list.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // Already off the list, so the child's destructor must not look for itself there.
        c->owner_ = nullptr;
        delete c;
    }
}

// Looks only at components owned directly, compares names exactly and returns the first match in
// creation order.
TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : components_)
        if (c->Name() == name) return c;
    return nullptr;
}

// Follows the owners, not the parents: a control falls silent as soon as the form that owns it
// begins to go.
bool TComponent::Destroying() const {
    for (const TComponent* c = this; c; c = c->owner_)
        if (c->destroying_) return true;
    return false;
}

// ---- TControl

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner), widget_(widget), bridge_(std::make_unique<qlk::vcl::detail::EventBridge>(this)) {
    // From here on the widget's events pass through WidgetEvent first.
    widget_->installEventFilter(bridge_.get());
    // Without tracking Qt reports mouse moves only while a button is held.
    widget_->setMouseTracking(true);
    // A press belongs to the control under the mouse, not to its parents as well.
    widget_->setAttribute(Qt::WA_NoMousePropagation);
    font_.OnChange = [this] { ApplyFont(); };
    // Takes over the size the widget came with; the position stays at 0, 0 until SetBounds or a
    // move event.
    QRect g = widget_->geometry();
    width_ = g.width();
    height_ = g.height();
}

TControl::~TControl() {
    destroying_ = true;
    // Done here and not left to ~TComponent, which runs when this control's widget and bridge are
    // already gone.
    DestroyComponents();
    if (parent_) parent_->RemoveControl(this);
    bridge_.reset();  // ends every signal connection made with it as context
    // The QPointer is null if Qt or DeleteWidget has deleted the widget before, and deleting null
    // does nothing.
    delete widget_.data();
}

void TControl::SetName(const std::string& name) {
    TComponent::SetName(name);
    widget_->setObjectName(QString::fromStdString(name));
}

// For inner objects such as a viewport, which get their own events. WidgetEvent then receives the
// part as watched and maps its positions to the widget.
void TControl::Watch(QObject* part) {
    part->installEventFilter(bridge_.get());
    if (auto* w = qobject_cast<QWidget*>(part)) w->setMouseTracking(true);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    // Qt hides a widget given a new parent and moves it to 0, 0, which is why geometry and
    // visibility are applied again below.
    widget_->setParent(parent ? parent->ClientWidget() : nullptr);
    if (parent_) parent_->InsertControl(this);
    ApplyGeometry();
    ApplyVisibility();
    if (parent_ && align_ != alNone) parent_->Realign();
}

// Starts with the control itself, so a form gets itself back; callers that want the form above
// compare the result with this.
TCustomForm* TControl::ParentForm() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (auto* f = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(f);
    return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // The fields are already set, so the resize event that this causes finds the same size in
    // WidgetEvent and does not call Resized a second time.
    ApplyGeometry();
    if (resized) Resized();
    // An aligned control cannot keep arbitrary bounds: the parent lays it out again. When the call
    // comes from Realign itself, aligning_ ends the recursion.
    if (parent_ && align_ != alNone) parent_->Realign();
    if (parent_) parent_->ChildBoundsChanged(this);
}

void TControl::ApplyGeometry() { widget_->setGeometry(left_, top_, width_, height_); }

void TControl::Resized() {
    if (!Quiet() && OnResize) OnResize(this);
}

TPoint TControl::ClientToScreen(TPoint p) const {
    QPoint g = widget_->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    QPoint l = widget_->mapFromGlobal(QPoint(p.X, p.Y));
    return {l.x(), l.y()};
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    ApplyVisibility();
    // Realign skips hidden controls, so the neighbours take over the space or give it back.
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::ApplyVisibility() {
    // A control without parent stays hidden: showing it would open a window of its own.
    if (parent_) widget_->setVisible(visible_);
}

bool TControl::Showing() const { return widget_ && widget_->isVisible(); }

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    SetShowHint(showHint_);
}

void TControl::SetShowHint(bool show) {
    showHint_ = show;
    widget_->setToolTip(show ? QString::fromStdString(hint_) : QString());
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    if (parent_) parent_->Realign();
}

void TControl::SetColor(TColor color) {
    color_ = color;
    ApplyColor();
}

void TControl::ApplyColor() {
    if (color_ == clDefault) return;
    QPalette p = widget_->palette();
    // The one colour goes into three roles because widgets paint their background from different
    // ones: plain areas from Window, edits from Base, buttons from Button.
    const QColor c = ToQColor(color_);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
}

void TControl::ApplyFont() {
    widget_->setFont(font_.ToQFont(QApplication::font()));
    QPalette p = widget_->palette();
    // The default text colour is read from the application's palette, so such a control follows
    // its theme.
    const QColor c =
        font_.Color() == clWindowText ? QApplication::palette().color(QPalette::WindowText) : ToQColor(font_.Color());
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, c);
    widget_->setPalette(p);
}

void TControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (cursor == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(CursorShapeOf(cursor));
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    popupMenu_ = menu;
    widget_->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // Drops the earlier connection first; otherwise setting a menu twice would pop it up twice for
    // one click.
    QObject::disconnect(widget_, &QWidget::customContextMenuRequested, bridge_.get(), nullptr);
    if (menu)
        QObject::connect(widget_, &QWidget::customContextMenuRequested, bridge_.get(), [this](const QPoint& at) {
            QPoint g = widget_->mapToGlobal(at);
            if (popupMenu_) popupMenu_->Popup(g.x(), g.y());
        });
}

void TControl::BringToFront() { widget_->raise(); }
void TControl::SendToBack() { widget_->lower(); }
// Repaint paints before it returns. Invalidate and Update only queue a paint, and Qt merges
// several of them into one.
void TControl::Repaint() { widget_->repaint(); }
void TControl::Invalidate() { widget_->update(); }
void TControl::Update() { widget_->update(); }

bool TControl::Focused() const { return widget_->hasFocus(); }

// Judges by the controls' own flags up the parent chain, not by the widgets, so the answer does
// not depend on the form being on screen.
bool TControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_ || !c->enabled_) return false;
    return true;
}

void TControl::SetFocus() {
    if (CanFocus()) widget_->setFocus(Qt::OtherFocusReason);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

bool TControl::Quiet() const { return Destroying(); }

// Does nothing during destruction. Because exceptions end here, code after the call still runs,
// which callers rely on to restore their state.
void TControl::Guarded(const std::function<void()>& fn) {
    if (Quiet()) return;
    try {
        fn();
    } catch (const std::exception& e) {
        if (Application) Application->HandleException(e);
    } catch (...) {
        if (Application) Application->HandleException(Exception("Unknown exception"));
    }
}

namespace {
// Shared by all controls, since a replayed key can pass the filters of several of them.
bool replayingKey = false;

bool ReceivesKeys(QObject* watched) {
    QWidget* focus = QApplication::focusWidget();
    return !focus || focus == watched;
}
}  // namespace

// The filter runs ahead of the widget, so handlers see the state before the widget reacts. Most
// branches end in false and let the event through.
bool TControl::WidgetEvent(QObject* watched, QEvent* event) {
    if (Quiet()) return false;
    // Handlers expect positions relative to the control, while an event of a watched part is
    // relative to that part.
    auto local = [&](QPointF p) {
        QPoint at = p.toPoint();
        if (watched != widget_) at = static_cast<QWidget*>(watched)->mapTo(widget_, at);
        return at;
    };
    auto button = [](Qt::MouseButton b) {
        return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Remembered for the release: a click needs a left press and a left release on the same
        // control.
        pressed_ = me->button() == Qt::LeftButton;
        if (OnMouseDown) {
            QPoint at = local(me->position());
            Guarded([&] {
                OnMouseDown(this, button(me->button()), ShiftOf(me->modifiers(), me->buttons() | me->button()), at.x(),
                            at.y());
            });
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        QPoint at = local(me->position());
        if (OnMouseUp)
            Guarded([&] {
                // Qt no longer counts the released button among buttons(), so a left release comes
                // as mbLeft without ssLeft.
                OnMouseUp(this, button(me->button()), ShiftOf(me->modifiers(), me->buttons()), at.x(), at.y());
            });
        // Letting go outside the widget is no click, which lets the user cancel one by dragging
        // off.
        const bool click = pressed_ && me->button() == Qt::LeftButton && widget_->rect().contains(at);
        pressed_ = false;
        if (click && ClicksOnRelease()) Guarded([&] { Click(); });
        break;
    }
    // Qt sends press, release, double click, release. pressed_ is not set here, so the last
    // release does not make a second click.
    case QEvent::MouseButtonDblClick:
        if (OnDblClick) Guarded([&] { OnDblClick(this); });
        break;
    case QEvent::MouseMove:
        if (OnMouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            QPoint at = local(me->position());
            Guarded([&] { OnMouseMove(this, ShiftOf(me->modifiers(), me->buttons()), at.x(), at.y()); });
        }
        break;
    case QEvent::KeyPress: {
        // A key the focused widget ignored travels on to its parents, which must not see it again.
        if (!ReceivesKeys(watched) || replayingKey) break;
        auto* ke = static_cast<QKeyEvent*>(event);
        WORD key = VirtualKeyOf(ke->key());
        const TShiftState shift = ShiftOf(ke->modifiers(), {});
        TCustomForm* form = ParentForm();
        // The form looks first, and by setting the key to 0 keeps it from the control too. The
        // comparison with this spares a form from being asked twice.
        if (form && form != this && form->KeyPreview() && form->OnKeyDown && key)
            Guarded([&] { form->OnKeyDown(form, key, shift); });
        if (key && OnKeyDown) Guarded([&] { OnKeyDown(this, key, shift); });
        // Only 0 has an effect: another value written by a handler does not change what the widget
        // gets. Keys without a virtual code go on to the text part.
        if (key == 0 && VirtualKeyOf(ke->key()) != 0) return true;  // a handler took the key
        const QString text = ke->text();
        if (!text.isEmpty()) {
            const auto typed = static_cast<wchar_t>(text.toUcs4().value(0));
            wchar_t ch = typed;
            if (form && form != this && form->KeyPreview() && form->OnKeyPress)
                Guarded([&] { form->OnKeyPress(form, ch); });
            if (OnKeyPress) Guarded([&] { OnKeyPress(this, ch); });
            // A character set to 0 is taken, and the widget does not see the key.
            if (ch == 0) return true;
            if (ch != typed) {
                // The handler changed the key: the widget gets the new one instead.
                const char32_t replaced = static_cast<char32_t>(ch);
                QKeyEvent changed(QEvent::KeyPress, 0, ke->modifiers(), QString::fromUcs4(&replaced, 1));
                // Lets the replacement pass the filter untouched, or the handlers would be asked
                // about their own character again. If a comma was turned into a full stop, the
                // widget gets one key press with the text ".".
                replayingKey = true;
                QCoreApplication::sendEvent(watched, &changed);
                replayingKey = false;
                return true;
            }
        }
        break;
    }
    case QEvent::KeyRelease:
        if (OnKeyUp && ReceivesKeys(watched)) {
            auto* ke = static_cast<QKeyEvent*>(event);
            WORD key = VirtualKeyOf(ke->key());
            if (key) Guarded([&] { OnKeyUp(this, key, ShiftOf(ke->modifiers(), {})); });
        }
        break;
    case QEvent::FocusIn:
        if (OnEnter) Guarded([&] { OnEnter(this); });
        break;
    case QEvent::Resize:
        // Sizes set by Qt (a window resized by the user, a page sized by its page control).
        if (watched == widget_ && (widget_->width() != width_ || widget_->height() != height_)) {
            // Stored before Resized, so handlers and Realign read the new size.
            width_ = widget_->width();
            height_ = widget_->height();
            Resized();
        }
        break;
    case QEvent::Move:
        // A window's x() and y() are its frame's; its bounds are set for its inside.
        if (watched == widget_) {
            left_ = widget_->geometry().x();
            top_ = widget_->geometry().y();
        }
        break;
    case QEvent::FocusOut:
        if (OnExit) Guarded([&] { OnExit(this); });
        break;
    default: break;
    }
    return false;
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {}

// Runs before ~TControl deletes the owned components. By then the children's parent_ is null, so
// none calls RemoveControl on a list that no longer exists.
TWinControl::~TWinControl() { DetachChildren(); }

// Children owned elsewhere keep their widgets: take them off ours before Qt deletes it.
void TWinControl::DetachChildren() {
    for (TControl* c : controls_) {
        c->parent_ = nullptr;
        if (c->widget_) {
            c->widget_->hide();
            c->widget_->setParent(nullptr);
        }
    }
    controls_.clear();
}

void TWinControl::DeleteWidget() {
    // Silences the control first, since deleting the widget can still send events. Afterwards
    // widget_ is null, so code that may run this late has to test it.
    destroying_ = true;
    DetachChildren();
    bridge_.reset();
    delete widget_.data();
}

int TWinControl::ClientWidth() const { return ClientWidget()->width(); }
int TWinControl::ClientHeight() const { return ClientWidget()->height(); }

void TWinControl::InsertControl(TControl* control) { controls_.push_back(control); }

void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    if (control->Align() != alNone) Realign();
}

void TWinControl::Resized() {
    // Children are placed first, so an OnResize handler finds them where they belong.
    Realign();
    TControl::Resized();
}

void TWinControl::Realign() {
    // Each SetBounds below asks the parent to realign again; the flag turns those calls away.
    if (aligning_ || Quiet()) return;
    aligning_ = true;
    // The rectangle still free; each placed control cuts its strip from it.
    int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    // Top and bottom take the full width, the sides share the height between them, and the client
    // gets the rest. In 200 by 100 with a top of 20, a bottom of 10 and a left of 50, the client
    // lands at 50, 20 and measures 150 by 70.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : controls_) {
            if (c->align_ != pass || !c->visible_) continue;
            switch (pass) {
            case alTop:
                c->SetBounds(left, top, right - left, c->height_);
                // Read again after SetBounds, so the next control starts where this one really
                // ends.
                top += c->height_;
                break;
            case alBottom:
                bottom -= c->height_;
                c->SetBounds(left, bottom, right - left, c->height_);
                break;
            case alLeft:
                c->SetBounds(left, top, c->width_, bottom - top);
                left += c->width_;
                break;
            case alRight:
                right -= c->width_;
                c->SetBounds(right, top, c->width_, bottom - top);
                break;
            // Several client controls get the same rectangle and lie on top of each other.
            default: c->SetBounds(left, top, right - left, bottom - top); break;
            }
        }
    }
    aligning_ = false;
}
