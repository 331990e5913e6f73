#pragma once
// The component and control base classes. Every control wraps one QWidget; the data-aware
// controls derive from TControl or TWinControl in the same way.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/Classes.h"
#include "platform/vcl/Graphics.h"

class QWidget;
class QEvent;
class QObject;
class TWinControl;
class TCustomForm;
class TPopupMenu;
namespace qlk::vcl {
class FormBuild;
}

using WORD = std::uint16_t;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;

using TCursor = int;
inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeAll = -22,
                         crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crHourGlass = -11,
                         crDrag = -12, crNo = -18, crHSplit = -14, crVSplit = -15, crHandPoint = -21, crSQLWait = -17;

// Virtual key codes that handlers compare with.
inline constexpr WORD VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
                      VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                      VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
                      VK_F1 = 112;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, wchar_t& key)>;

// Owns the components created with it as owner and deletes them, newest first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& name) { name_ = name; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }
    TComponent* FindComponent(const std::string& name) const;
    // True from the start of the owner's or own destruction: events are no longer delivered.
    bool Destroying() const;

protected:
    void DestroyComponents();
    // While Application->CreateForm builds a form, a component may put off the work its
    // properties need until they are all set: Loaded then runs once, at the end of the build.
    // Returns false (and nothing is put off) outside such a build.
    bool DeferUntilLoaded();
    bool LoadPending() const { return loadPending_; }
    // Runs a put-off Loaded now, for a caller that needs the finished state during the build.
    void LoadNow();
    virtual void Loaded() {}
    bool destroying_ = false;

private:
    std::string name_;
    int tag_ = 0;
    TComponent* owner_;
    std::vector<TComponent*> components_;
    bool loadPending_ = false;
    friend class qlk::vcl::FormBuild;
};

namespace qlk::vcl {
// Spans the construction of one form: Finish runs the Loaded of the components that put it off.
class FormBuild {
public:
    FormBuild();
    ~FormBuild();
    FormBuild(const FormBuild&) = delete;
    FormBuild& operator=(const FormBuild&) = delete;
    void Finish();

private:
    std::size_t mark_;
    bool ended_ = false;
    bool finished_ = false;
};
}  // namespace qlk::vcl

namespace qlk::vcl::detail {
class EventBridge;
}

class TControl : public TComponent {
public:
    TControl(TComponent* owner, QWidget* widget);
    ~TControl() override;

    QWidget* Widget() const { return widget_; }
    void SetName(const std::string& name) override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    TCustomForm* ParentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
    TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    // The control's own flag; the widget shows only when its parent chain does.
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with every parent up to a shown form.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    TFont* Font() { return &font_; }
    void SetFont(const TFont& font) { font_.Assign(font); }
    TColor Color() const { return color_; }
    virtual void SetColor(TColor color);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);

    virtual std::string Caption() const { return caption_; }
    virtual void SetCaption(const std::string& caption) { caption_ = caption; }
    std::string Text() const { return Caption(); }

    void BringToFront();
    void SendToBack();
    void Repaint();
    void Refresh() { Repaint(); }
    void Invalidate();
    void Update();

    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();

    // Runs OnClick as a press by the user would.
    virtual void Click();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    friend class qlk::vcl::detail::EventBridge;
    friend class TWinControl;

    // Qt events of the widget (and of parts added with Watch). Returning true swallows the event.
    virtual bool WidgetEvent(QObject* watched, QEvent* event);
    // Whether a mouse release on the widget counts as a click: labels, images and panels.
    virtual bool ClicksOnRelease() const { return false; }
    void Watch(QObject* part);
    virtual void ApplyFont();
    virtual void ApplyColor();
    void ApplyGeometry();
    void ApplyVisibility();
    // Runs a handler for an event that came from Qt: an exception goes to the application's
    // exception display instead of unwinding through the event loop.
    void Guarded(const std::function<void()>& fn);
    bool Quiet() const;  // no events while being destroyed
    virtual void Resized();

    QPointer<QWidget> widget_;

private:
    std::unique_ptr<qlk::vcl::detail::EventBridge> bridge_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool showHint_ = false;
    std::string hint_;
    std::string caption_;
    TAlign align_ = alNone;
    TFont font_;
    TColor color_ = clDefault;
    TCursor cursor_ = crDefault;
    TPopupMenu* popupMenu_ = nullptr;
    bool pressed_ = false;
};

// A control that holds other controls. Children are placed on ClientWidget().
class TWinControl : public TControl {
public:
    TWinControl(TComponent* owner, QWidget* widget);
    ~TWinControl() override;

    virtual QWidget* ClientWidget() const { return widget_; }
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }
    int ClientWidth() const override;
    int ClientHeight() const override;
    // Lays out the aligned children in the order they were placed.
    void Realign();

protected:
    void Resized() override;
    virtual void ChildBoundsChanged(TControl*) {}
    // Deletes the widget ahead of the control's own end, for a control whose parts must outlive it.
    void DeleteWidget();

private:
    friend class TControl;
    void DetachChildren();
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    std::vector<TControl*> controls_;
    bool aligning_ = false;
};

using TCustomControl = TWinControl;
using TGraphicControl = TControl;

namespace qlk::vcl {
// Key code and shift state of a Qt key event in the classic encoding.
WORD VirtualKeyOf(int qtKey);
}  // namespace qlk::vcl
