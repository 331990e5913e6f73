/*
 * Builds page controls, tab strips, date pickers and up-down arrows on Qt widgets, keeping changes
 * made in code apart from those made by the user. Setters that move a selection or a date block
 * the Qt widget's signals meanwhile; user input arrives as Qt signals, goes through Guarded and
 * ends in the controls' events. The page control keeps its sheets in the order of Qt's tabs, so
 * one index serves both. The tab strip rebuilds its bars from its list of texts, and tabIndex_,
 * not a bar's own current tab, says which tab is chosen.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/QtText.h"

#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

using qlk::vcl::Q;

namespace {

// Qt's bar always has a current tab; a tab control with none selected draws every tab plain, so
// two rows of tabs where only one holds the choice never both look chosen.
class TabBar : public QTabBar {
public:
    TabBar(QWidget* parent, std::function<bool(const QTabBar&)> noneSelected)
        : QTabBar(parent), noneSelected_(std::move(noneSelected)) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // Asked afresh at each paint, so whoever changes the choice must also call update() on the
        // bars, as SetTabIndex does.
        if (!noneSelected_(*this)) return QTabBar::paintEvent(event);
        QStylePainter painter(this);
        if (drawBase()) painter.drawPrimitive(QStyle::PE_FrameTabBarBase, BaseOption());
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            // initStyleOption marks Qt's current tab as selected; clearing the flag draws it like
            // its neighbours.
            option.state &= ~QStyle::State_Selected;
            painter.drawControl(QStyle::CE_TabBarTab, option);
        }
    }

private:
    // The line the tabs stand on, as Qt's own paint lays it out, with no tab selected on it.
    QStyleOptionTabBarBase BaseOption() const {
        QStyleOptionTabBarBase base;
        base.initFrom(this);
        base.shape = shape();
        base.documentMode = documentMode();
        QStyleOptionTab tab;
        tab.shape = shape();
        // The base line is a strip this thick along the edge where tabs meet their page. With the
        // default shape, a bar 200 wide and 24 high and an overlap of 2, it is the rectangle at
        // (0, 22), 200 by 2.
        const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &tab, this);
        if (overlap > 0) {
            switch (shape()) {
            case RoundedSouth:
            case TriangularSouth: base.rect = QRect(0, 0, width(), overlap); break;
            case RoundedEast:
            case TriangularEast: base.rect = QRect(0, 0, overlap, height()); break;
            case RoundedWest:
            case TriangularWest: base.rect = QRect(width() - overlap, 0, overlap, height()); break;
            default: base.rect = QRect(0, height() - overlap, width(), overlap); break;
            }
        }
        for (int i = 0; i < count(); ++i) base.tabBarRect |= tabRect(i);
        return base;
    }

    std::function<bool(const QTabBar&)> noneSelected_;
};
}  // namespace

// ---- TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner, new QWidget) {}

TTabSheet::~TTabSheet() {
    // Takes the sheet out of pages_, which holds plain pointers and would otherwise keep a
    // dangling one. A control destroyed first has already set pageControl_ to null.
    if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
    if (pc == pageControl_) return;
    // RemovePage clears pageControl_ and AddPage sets it again, so a sheet is in at most one
    // control. A null pc only detaches the sheet.
    if (pageControl_) pageControl_->RemovePage(this);
    if (pc) pc->AddPage(this);
}

void TTabSheet::SetCaption(const std::string& caption) {
    // Stored even without a control; AddPage reads it when it makes the tab.
    caption_ = caption;
    if (pageControl_) pageControl_->tabs()->setTabText(PageIndex(), Q(caption));
}

void TTabSheet::SetTabVisible(bool on) {
    tabVisible_ = on;
    if (pageControl_) pageControl_->tabs()->setTabVisible(PageIndex(), on);
}

int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    auto& pages = pageControl_->pages_;
    // A sheet missing from the list would give the page count, not -1, which is why RemovePage
    // checks both ends.
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

int TTabSheet::TabIndex() const {
    // Counts the visible sheets ahead of this one: with A shown, B hidden and C shown, C has
    // PageIndex 2 but TabIndex 1.
    if (!pageControl_ || !tabVisible_) return -1;
    int index = 0;
    for (TTabSheet* p : pageControl_->pages_) {
        if (p == this) return index;
        if (p->tabVisible_) ++index;
    }
    return -1;
}

// ---- TPageControl

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, new QTabWidget) {
    SetBounds(0, 0, 289, 193);
    QObject::connect(tabs(), &QTabWidget::currentChanged, Widget(), [this](int index) {
        // While a refused switch is being undone, Qt goes to the new tab and back; skipping both
        // signals leaves current_ alone and fires no sheet events.
        if (!switching_) Guarded([this, index] { CurrentChanged(index, true); });
    });
    QObject::connect(tabs()->tabBar(), &QTabBar::tabBarClicked, Widget(), [this](int index) {
        // Asked before the switch; a refusal puts the old page back.
        if (index == current_ || !OnChanging) return;
        bool allow = true;
        Guarded([&] { OnChanging(this, allow); });
        if (!allow) {
            switching_ = true;
            // Qt emits tabBarClicked before it switches the tab itself, so setting the old index
            // here would be overridden. Queued, the restore runs once the click has been handled,
            // and only then is switching_ lowered.
            QMetaObject::invokeMethod(
                tabs(),
                [this] {
                    tabs()->setCurrentIndex(current_);
                    switching_ = false;
                },
                Qt::QueuedConnection);
        }
    });
}

// Sheets owned elsewhere outlive the control: they keep their pages.
TPageControl::~TPageControl() {
    // Taking pages away makes Qt pick new current tabs; blocked, those changes cannot reach
    // CurrentChanged during destruction.
    QSignalBlocker block(tabs());
    for (TTabSheet* page : pages_) {
        page->pageControl_ = nullptr;
        page->Widget()->hide();
        // A Qt parent deletes its children, so each sheet's widget must leave the tab widget
        // before that is destroyed.
        page->Widget()->setParent(nullptr);
    }
}

QTabWidget* TPageControl::tabs() const { return static_cast<QTabWidget*>(widget_.data()); }

void TPageControl::AddPage(TTabSheet* page) {
    // Qt makes the first tab added current by itself. With signals blocked, current_ is picked up
    // at the end instead, and no OnShow or OnChange fires.
    QSignalBlocker block(tabs());
    page->pageControl_ = this;
    // Appended here and in Qt's tabs alike: a sheet's place in pages_ must equal its tab's index.
    pages_.push_back(page);
    const int index = tabs()->addTab(page->Widget(), Q(page->caption_));
    tabs()->setTabVisible(index, page->tabVisible_);
    page->Widget()->show();
    if (current_ < 0) current_ = tabs()->currentIndex();
}

void TPageControl::RemovePage(TTabSheet* page) {
    QSignalBlocker block(tabs());
    // Found before anything is erased, because PageIndex searches pages_.
    const int index = page->PageIndex();
    if (index < 0 || index >= PageCount()) return;
    tabs()->removeTab(index);
    pages_.erase(pages_.begin() + index);
    page->pageControl_ = nullptr;
    // Qt may have shifted or replaced the current tab: with tab 2 current, removing tab 0 leaves
    // 1. The sheets get no OnHide or OnShow for this.
    current_ = tabs()->currentIndex();
}

TTabSheet* TPageControl::ActivePage() const {
    const int i = ActivePageIndex();
    return i >= 0 ? pages_[i] : nullptr;
}

// A null page becomes -1, which SetActivePageIndex ignores, so the active page stays.
void TPageControl::SetActivePage(TTabSheet* page) { SetActivePageIndex(page ? page->PageIndex() : -1); }

int TPageControl::ActivePageIndex() const { return current_; }

void TPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount() || index == current_) return;
    {
        // Blocked so that Qt's signal does not report this as the user's change. The inner scope
        // ends the block before CurrentChanged runs the sheets' handlers.
        QSignalBlocker block(tabs());
        tabs()->setCurrentIndex(index);
    }
    CurrentChanged(index, false);
}

void TPageControl::CurrentChanged(int index, bool byUser) {
    if (index == current_) return;
    // The old sheet is looked up before current_ moves, so its OnHide handler already sees the new
    // active page. The order is OnHide, OnShow, then OnChange, the last for the user's changes
    // only.
    TTabSheet* old = current_ >= 0 && current_ < PageCount() ? pages_[current_] : nullptr;
    current_ = index;
    if (old && old->OnHide) old->OnHide(old);
    TTabSheet* now = ActivePage();
    if (now && now->OnShow) now->OnShow(now);
    if (byUser && OnChange) OnChange(this);
}

// ---- TTabControl

namespace {

// A multi-line strip is a column of bars, one a row; each bar knows its row and its first tab.
constexpr const char* kRowProperty = "tabRow";
constexpr const char* kFirstTabProperty = "firstTab";

std::vector<QTabBar*> TabRows(const QWidget* strip) {
    std::vector<QTabBar*> rows;
    for (QTabBar* bar : strip->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) rows.push_back(bar);
    // Sorted by the stored row number, so callers need not rely on the order of the widget's
    // children.
    std::sort(rows.begin(), rows.end(), [](QTabBar* a, QTabBar* b) {
        return a->property(kRowProperty).toInt() < b->property(kRowProperty).toInt();
    });
    return rows;
}

// The bar showing tab `index`, or none.
QTabBar* RowOf(const QWidget* strip, int index) {
    if (index < 0) return nullptr;
    for (QTabBar* bar : TabRows(strip)) {
        // With rows starting at tabs 0 and 3 and holding 3 and 2 tabs, index 4 falls in the
        // second. An emptied bar may keep an old first tab, but its count of 0 matches no index.
        const int first = bar->property(kFirstTabProperty).toInt();
        if (index >= first && index < first + bar->count()) return bar;
    }
    return nullptr;
}

}  // namespace

TTabControl::TTabControl(TComponent* owner)
    : TWinControl(owner, new QWidget),
      bar_(nullptr),
      tabs_({.inserted = [this](int, const std::string&) { PlaceBar(); },
             .deleted =
                 [this](int) {
                     // Deleting the last tab while it is chosen moves the choice to the new last
                     // one, or to -1 when none is left.
                     if (tabIndex_ >= tabs_.Count()) tabIndex_ = tabs_.Count() - 1;
                     PlaceBar();
                 },
             .changed = [this](int, const std::string&) { PlaceBar(); },
             .cleared =
                 [this] {
                     tabIndex_ = -1;
                     PlaceBar();
                 }}) {
    // Makes the first bar even with no tabs, which TabHeight relies on when it takes the front
    // row.
    PlaceBar();
    SetBounds(0, 0, 289, 193);
}

// A single-line strip scrolls its one row with arrows; a multi-line one starts a new row where the
// next tab would pass its width, so every name shows whole, and cuts only a tab wider than the
// whole strip, whose name its tip then shows. Bars stay once made: a click's own bar may be
// emptied by what the click runs.
void TTabControl::PlaceBar() {
    std::vector<QTabBar*> rows = TabRows(widget_);
    // Gives the bar of a row, making bars up to that number when they do not exist yet.
    auto row = [this, &rows](std::size_t number) {
        while (rows.size() <= number) {
            auto* bar = new TabBar(widget_, [this](const QTabBar& self) { return RowOf(widget_, tabIndex_) != &self; });
            bar->setProperty(kRowProperty, static_cast<int>(rows.size()));
            bar->setDrawBase(true);
            bar->setExpanding(false);
            Watch(bar);
            QObject::connect(bar, &QTabBar::tabBarClicked, Widget(), [this, bar](int index) {
                if (index < 0) return;
                // The strip-wide index is worked out before UserChose runs, since a handler may
                // change the tabs and rebuild the rows, changing this bar's first tab.
                Guarded([this, at = bar->property(kFirstTabProperty).toInt() + index] { UserChose(at); });
            });
            rows.push_back(bar);
        }
        return rows[number];
    };
    for (QTabBar* bar : rows) {
        QSignalBlocker block(bar);
        while (bar->count() > 0) bar->removeTab(0);
    }
    std::size_t used = 1;
    row(0)->setProperty(kFirstTabProperty, 0);
    const auto& texts = tabs_.Items();
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        QTabBar* bar = row(used - 1);
        QSignalBlocker block(bar);
        bar->setUsesScrollButtons(!multiLine_);
        bar->setElideMode(multiLine_ ? Qt::ElideRight : Qt::ElideNone);
        const int at = bar->addTab(Q(texts[i]));
        if (multiLine_) bar->setTabToolTip(at, Q(texts[i]));
        // Each tab is added first and measured after. If the row is now too wide, the tab is taken
        // out and --i tries it again on the next row. With a width of 100 and tabs of 40, tabs 0
        // and 1 stay and tab 2 starts row 1. A row's first tab is always accepted, so the loop
        // ends even when one tab is wider than the strip.
        if (multiLine_ && at > 0 && bar->sizeHint().width() > Width()) {
            bar->removeTab(at);
            // Row numbers start at 0, so row(used) is the row after the last one in use.
            row(used)->setProperty(kFirstTabProperty, i);
            ++used;
            --i;
        }
    }
    int top = 0;
    for (std::size_t number = 0; number < rows.size(); ++number) {
        QTabBar* bar = rows[number];
        // Row 0 stays visible even when empty, because used starts at 1.
        bar->setVisible(number < used);
        if (number >= used) continue;
        const int height = bar->sizeHint().height();
        bar->setGeometry(0, top, Width(), height);
        top += height;
    }
    // The rebuilt bars have lost their current tabs; this sets the choice again, or drops it to -1
    // if it no longer fits the list.
    SetTabIndex(tabIndex_);
}

void TTabControl::Resized() {
    // Where the rows break depends on the width, so they are laid out anew.
    PlaceBar();
    TWinControl::Resized();
}

int TTabControl::RowCount() const {
    if (tabs_.Count() == 0) return 0;
    int rows = 0;
    // Bars left over from a longer layout are empty and do not count.
    for (QTabBar* bar : TabRows(widget_)) rows += bar->count() > 0 ? 1 : 0;
    return rows;
}

int TTabControl::TabHeight() const { return TabRows(widget_).front()->sizeHint().height(); }

void TTabControl::SetTabIndex(int index) {
    if (index < -1 || index >= tabs_.Count()) index = -1;
    tabIndex_ = index;
    QTabBar* current = RowOf(widget_, index);
    for (QTabBar* bar : TabRows(widget_)) {
        QSignalBlocker block(bar);
        // Turns the strip-wide index into one within the row: tab 4 in a row starting at 3 is its
        // tab 1.
        if (bar == current) bar->setCurrentIndex(index - bar->property(kFirstTabProperty).toInt());
        // Every row is repainted, since the one that lost the choice must now draw all its tabs
        // plain.
        bar->update();
    }
    // In a scroll box, the chosen tab's row is scrolled into sight.
    if (!current) return;
    for (QWidget* up = widget_->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(current, 0, 0);
            return;
        }
}

void TTabControl::ChooseByScrolling() {
    // Finds the nearest enclosing scroll area at the time of the call, so the strip must already
    // be inside one; otherwise nothing is connected.
    for (QWidget* up = widget_->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            QScrollBar* bar = area->verticalScrollBar();
            // Unlike valueChanged, actionTriggered is not emitted by setValue, so the scrolling
            // SetTabIndex does itself does not come back here as a choice.
            QObject::connect(bar, &QAbstractSlider::actionTriggered, Widget(), [this, bar](int action) {
                if (action != QAbstractSlider::SliderNoAction) Guarded([this, bar] { Scrolled(*bar); });
            });
            return;
        }
}

// The slider stands where the action takes it and its value is still the old one: the row nearest
// to where it stands is the one the user goes to.
void TTabControl::Scrolled(QScrollBar& bar) {
    QScrollArea* area = nullptr;
    for (QWidget* up = widget_->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    if (!area || !area->widget()) return;
    std::vector<QTabBar*> rows;
    for (QTabBar* row : TabRows(widget_))
        if (row->count() > 0 && row->isVisibleTo(widget_)) rows.push_back(row);
    if (rows.empty()) return;
    // Measured in the scrolled widget's coordinates, the same scale as the vertical slider's
    // position.
    auto top = [area](QTabBar* row) { return row->mapTo(area->widget(), QPoint()).y(); };
    // Read before UserChose, which may scroll the area and move the slider.
    const int wanted = bar.sliderPosition();
    QTabBar* target = rows.front();
    // With row tops at 0, 20 and 40, a slider at 25 picks the row at 20. On a tie the earlier row
    // stays.
    for (QTabBar* row : rows)
        if (std::abs(top(row) - wanted) < std::abs(top(target) - wanted)) target = row;
    QTabBar* current = RowOf(widget_, tabIndex_);
    if (target != current) {
        const int first = target->property(kFirstTabProperty).toInt();
        const bool down = !current || top(target) > top(current);
        // Going down enters a row at its first tab and going up at its last, so for a row of tabs
        // 3 and 4 the choice is 3 from above and 4 from below.
        UserChose(down ? first : first + target->count() - 1);
        current = RowOf(widget_, tabIndex_);
    }
    // A choice refused, or none to make, leaves the chosen tab's row in sight.
    if (current) bar.setSliderPosition(top(current));
}

void TTabControl::UserChose(int index) {
    if (index < 0 || index == tabIndex_) return;
    bool allow = true;
    // Asked while tabIndex_ is still the old tab; OnChange comes after it has moved. A refusal
    // keeps tabIndex_ and fires no OnChange.
    if (OnChanging) OnChanging(this, allow);
    if (!allow) {
        SetTabIndex(tabIndex_);
        return;
    }
    SetTabIndex(index);
    if (OnChange) OnChange(this);
}

// ---- TDateTimePicker

namespace {

QDateTime ToQDateTime(TDateTime dt) {
    int y, m, d, h, n, s, ms;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, ms);
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

TDateTime FromQDateTime(const QDateTime& q) {
    const QDate d = q.date();
    const QTime t = q.time();
    // The date gives the whole days and the time the fraction of a day, so noon adds 0.5.
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec()).Val;
}

}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner, new QDateTimeEdit) {
    SetBounds(0, 0, 186, 21);
    edit()->setCalendarPopup(true);
    SetKind(dtkDate);
    {
        QSignalBlocker block(edit());
        edit()->setDateTime(ToQDateTime(Now()));
    }
    QObject::connect(edit(), &QDateTimeEdit::dateTimeChanged, Widget(), [this] {
        Guarded([this] {
            if (OnChange) OnChange(this);
        });
    });
}

QDateTimeEdit* TDateTimePicker::edit() const { return static_cast<QDateTimeEdit*>(widget_.data()); }

TDateTime TDateTimePicker::DateTime() const { return FromQDateTime(edit()->dateTime()); }

void TDateTimePicker::SetDateTime(TDateTime dt) {
    // Keeps OnChange for the user's edits; SetDate and SetTime come through here too.
    QSignalBlocker block(edit());
    edit()->setDateTime(ToQDateTime(dt));
}

TDateTime TDateTimePicker::Date() const { return TDateTime(std::trunc(DateTime().Val)); }

// Swaps the whole days and keeps the time: 45000.75 with a new date of 45010.3 becomes 45010.75.
void TDateTimePicker::SetDate(TDateTime d) { SetDateTime(TDateTime(std::trunc(d.Val)) + (Time().Val)); }

TDateTime TDateTimePicker::Time() const {
    const double v = DateTime().Val;
    return TDateTime(v - std::trunc(v));
}

// The reverse of SetDate: only the fraction of t counts, so 45000.75 with a time of 2.25 becomes
// 45000.25.
void TDateTimePicker::SetTime(TDateTime t) { SetDateTime(Date() + (t.Val - std::trunc(t.Val))); }

void TDateTimePicker::SetKind(TDateTimeKind kind) {
    kind_ = kind;
    // Replaces any format given to SetFormat, so a custom one has to be set after the kind.
    edit()->setDisplayFormat(kind == dtkDate ? "yyyy-MM-dd" : "HH:mm:ss");
    edit()->setCalendarPopup(kind == dtkDate);
}

void TDateTimePicker::SetFormat(const std::string& qtFormat) { edit()->setDisplayFormat(Q(qtFormat)); }

// ---- TUpDown

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner, new QWidget) {
    auto* layout = new QVBoxLayout(widget_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // btNext comes first, which puts the up arrow on top in the vertical layout.
    for (TUDBtnType type : {btNext, btPrev}) {
        auto* arrow = new QToolButton(widget_);
        arrow->setArrowType(type == btNext ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(type == btNext ? "up" : "down");
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Holding an arrow down makes Qt emit clicked repeatedly, and each one is a full Press
        // with its events.
        arrow->setAutoRepeat(true);
        layout->addWidget(arrow);
        QObject::connect(arrow, &QToolButton::clicked, Widget(),
                         [this, type] { Guarded([this, type] { Press(type); }); });
    }
    SetBounds(0, 0, 17, 25);
}

// std::clamp needs its low bound first, so the limits are put in order: with min_ 10 and max_ 0, a
// position of 15 becomes 10. No event fires.
void TUpDown::SetPosition(int p) { position_ = std::clamp(p, std::min(min_, max_), std::max(min_, max_)); }

void TUpDown::Press(TUDBtnType button) {
    int next = position_ + (button == btNext ? increment_ : -increment_);
    // A step past the end lands on the limit itself, with no remainder carried: from 98 with a
    // step of 5 and a range of 0 to 100, the result is 0 when wrapping and 100 when not.
    if (next > max_) next = wrap_ ? min_ : max_;
    if (next < min_) next = wrap_ ? max_ : min_;
    bool allow = true;
    // The handler sees the proposed value while Position() is still the old one; a refusal leaves
    // it there and skips OnClick.
    if (OnChangingEx) OnChangingEx(this, allow, static_cast<short>(next), button == btNext ? updUp : updDown);
    if (!allow) return;
    position_ = next;
    if (OnClick) OnClick(this, button);
}
