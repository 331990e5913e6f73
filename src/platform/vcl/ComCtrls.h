#pragma once
// Page controls, tab strips, date pickers and up-down arrows.
#include "platform/text/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ItemList.h"

class QTabWidget;
class QTabBar;
class QDateTimeEdit;
class QScrollBar;
class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pc);
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& caption) override;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool on);
    int PageIndex() const;
    int TabIndex() const;  // among the visible tabs, -1 when hidden

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    std::string caption_;
    bool tabVisible_ = true;
};

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.at(index); }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    // In code: the sheets get OnHide and OnShow, the control no OnChange.
    void SetActivePageIndex(int index);

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

private:
    friend class TTabSheet;
    QTabWidget* tabs() const;
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void CurrentChanged(int index, bool byUser);
    std::vector<TTabSheet*> pages_;
    int current_ = -1;
    bool switching_ = false;
};

class TTabControl : public TWinControl {
public:
    explicit TTabControl(TComponent* owner);
    TStrings* Tabs() { return &tabs_; }
    int TabIndex() const { return tabIndex_; }
    // -1 selects none; setting it in code fires no OnChange.
    void SetTabIndex(int index);
    // Rows the tabs take: a multi-line control wraps them at its width.
    int RowCount() const;
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool on) { multiLine_ = on; }
    int TabHeight() const;
    // In a scroll box that shows fewer rows than the strip has, the row in sight always holds the
    // chosen tab: the box's arrows, wheel and slider move by whole rows and choose as the user
    // does, the first tab of a row below, the last of a row above.
    void ChooseByScrolling();

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    void Resized() override;

private:
    QTabBar* bar() const { return bar_; }
    void PlaceBar();
    void UserChose(int index);
    void Scrolled(QScrollBar& bar);
    QTabBar* bar_;
    qlk::vcl::ItemList tabs_;
    int tabIndex_ = -1;
    bool multiLine_ = false;
};

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* owner);
    TDateTime Date() const;  // the whole days
    void SetDate(TDateTime d);
    TDateTime Time() const;
    void SetTime(TDateTime t);
    TDateTime DateTime() const;
    void SetDateTime(TDateTime dt);
    TDateTimeKind Kind() const { return kind_; }
    void SetKind(TDateTimeKind kind);
    void SetFormat(const std::string& qtFormat);

    TNotifyEvent OnChange;

private:
    QDateTimeEdit* edit() const;
    TDateTimeKind kind_ = dtkDate;
};

enum TUpDownDirection { updNone, updUp, updDown };
enum TUDBtnType { btNext, btPrev };
using TUDChangingEventEx =
    std::function<void(TObject* sender, bool& allowChange, short newValue, TUpDownDirection direction)>;
using TUDClickEvent = std::function<void(TObject* sender, TUDBtnType button)>;

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* owner);
    int Position() const { return position_; }
    void SetPosition(int p);
    int Min() const { return min_; }
    void SetMin(int v) { min_ = v; }
    int Max() const { return max_; }
    void SetMax(int v) { max_ = v; }
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool on) { wrap_ = on; }
    // A press of an arrow, as the user's.
    void Press(TUDBtnType button);

    TUDChangingEventEx OnChangingEx;
    TUDClickEvent OnClick;

private:
    int position_ = 0, min_ = 0, max_ = 100, increment_ = 1;
    bool wrap_ = false;
};
