/*
 * Builds panels, bevels, images, radio groups and timers on Qt widgets and QTimer. Most setters
 * store the value and then restyle, rearrange or repaint the widget. An image is painted by a
 * helper widget that asks its owner for the picture and target rectangle at each paint. In the
 * radio group, callbacks of the item list keep one button per item, and clicks and SetItemIndex
 * meet in ButtonChosen. The timer restarts on each property change and guards its handler against
 * reentry and its own deletion.
 */
#include "platform/vcl/ExtCtrls.h"

#include <QFrame>
#include <QGroupBox>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtText.h"
#include "platform/vcl/Responsive.h"

using qlk::vcl::Q;

namespace {

// A frame that paints a caption, as panels do.
class CaptionFrame : public QFrame {
public:
    // Writing these fields repaints nothing; the panel calls update() afterwards.
    QString caption;
    Qt::Alignment alignment = Qt::AlignCenter;

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (caption.isEmpty()) return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect().adjusted(2, 0, -2, 0), static_cast<int>(alignment | Qt::AlignVCenter), caption);
    }
};

class PictureView : public QWidget {
public:
    // Runs while the image is still being constructed, so the pointer may only be stored here, not
    // used.
    explicit PictureView(TImage* owner) : image_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const TGraphic* g = image_->Picture()->Graphic();
        if (g->Empty()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const TRect r = image_->DestRect();
        p.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), g->Image());
    }

private:
    TImage* image_;
};

}  // namespace

// ---- TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new CaptionFrame) {
    SetBounds(0, 0, 185, 41);
    ApplyFrame();
}

void TPanel::SetCaption(const std::string& caption) {
    caption_ = caption;
    static_cast<CaptionFrame*>(widget_.data())->caption = Q(caption);
    widget_->update();
}

void TPanel::SetBevelOuter(TBevelCut b) {
    bevelOuter_ = b;
    ApplyFrame();
}

void TPanel::SetBevelInner(TBevelCut b) {
    bevelInner_ = b;
    ApplyFrame();
}

void TPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    static_cast<CaptionFrame*>(widget_.data())->alignment = a == taLeftJustify    ? Qt::AlignLeft
                                                            : a == taRightJustify ? Qt::AlignRight
                                                                                  : Qt::AlignHCenter;
    widget_->update();
}

void TPanel::SetParentBackground(bool on) {
    parentBackground_ = on;
    // The panel fills its own background when it may not show the parent's or has a colour of its
    // own.
    widget_->setAutoFillBackground(!on || Color() != clDefault);
}

void TPanel::ApplyFrame() {
    auto* frame = static_cast<QFrame*>(widget_.data());
    // Only one frame is drawn: the outer bevel wins, and the inner one counts only when the outer
    // is bvNone.
    const TBevelCut cut = bevelOuter_ != bvNone ? bevelOuter_ : bevelInner_;
    frame->setFrameShape(cut == bvNone || cut == bvSpace ? QFrame::NoFrame : QFrame::Panel);
    frame->setFrameShadow(cut == bvLowered ? QFrame::Sunken : QFrame::Raised);
}

TBevel::TBevel(TComponent* owner) : TControl(owner, new QFrame) {
    static_cast<QFrame*>(widget_.data())->setFrameStyle(QFrame::Box | QFrame::Sunken);
    SetBounds(0, 0, 50, 50);
}

// ---- TImage

TImage::TImage(TComponent* owner) : TControl(owner, new PictureView(this)) {
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged() {
    // An empty picture leaves the size alone instead of shrinking the control to nothing.
    if (autoSize_ && !picture_.Graphic()->Empty()) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    widget_->update();
}

TCanvas* TImage::Canvas() {
    // Drawing needs pixels, so an image without a picture first gets a bitmap of the control's
    // present size.
    if (picture_.Graphic()->Empty()) picture_.Bitmap()->SetSize(Width(), Height());
    return picture_.Bitmap()->Canvas();
}

void TImage::SetStretch(bool on) {
    stretch_ = on;
    widget_->update();
}

void TImage::SetProportional(bool on) {
    proportional_ = on;
    widget_->update();
}

void TImage::SetCenter(bool on) {
    center_ = on;
    widget_->update();
}

void TImage::SetAutoSize(bool on) {
    autoSize_ = on;
    PictureChanged();
}

TRect TImage::DestRect() const {
    // The cast is needed because Graphic() is not const; the picture is only read.
    const TGraphic* g = const_cast<TImage*>(this)->picture_.Graphic();
    int w = g->Width(), h = g->Height();
    const int cw = Width(), ch = Height();
    // Proportional alone only shrinks pictures that do not fit; together with stretch it also
    // enlarges small ones.
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_ && w > 0 && h > 0) {
            // Compares cw/w with ch/h without division, in 64 bits against overflow. A 200x100
            // picture in a 100x100 control gives 10000 against 20000, so the width limits: h = 100
            // * 100 / 200 = 50, then w = 100. In each branch the scaled side comes first, as it
            // needs the old value of the other.
            if (static_cast<long long>(cw) * h > static_cast<long long>(ch) * w) {
                w = w * ch / h;
                h = ch;
            } else {
                h = h * cw / w;
                w = cw;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    int x = 0, y = 0;
    if (center_) {
        // The 100x50 result above lands at y = (100 - 50) / 2 = 25. A picture larger than the
        // control gets a negative offset and is cut equally on both sides.
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return {x, y, x + w, y + h};
}

// ---- TRadioGroup

TRadioGroup::TRadioGroup(TComponent* owner)
    : TWinControl(owner, new QGroupBox),
      items_({.inserted =
                  [this](int i, const std::string&) {
                      // Forms fill the group item by item: an added last item needs one button more.
                      if (i != static_cast<int>(buttons_.size())) return Rebuild();
                      AddButton(i);
                      ArrangeButtons();
                  },
              .deleted = [this](int) { Rebuild(); },
              .changed = [this](int i, const std::string& s) { buttons_.at(i)->setText(Q(s)); },
              .cleared = [this] { Rebuild(); },
              .refilled = [this] { Rebuild(); }}) {
    SetBounds(0, 0, 185, 105);
}

std::string TRadioGroup::Caption() const { return static_cast<QGroupBox*>(widget_.data())->title().toStdString(); }
void TRadioGroup::SetCaption(const std::string& caption) {
    static_cast<QGroupBox*>(widget_.data())->setTitle(Q(caption));
}

void TRadioGroup::Rebuild() {
    // All buttons are made anew because each carries its index in its name and click handler, and
    // an insertion or deletion shifts the indexes.
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) AddButton(i);
    // The choice is kept by position: with the last of three items chosen (2), deleting one leaves
    // a count of 2 and nothing chosen.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    // setChecked does not emit clicked, so a rebuild never fires OnClick.
    if (itemIndex_ >= 0) buttons_[itemIndex_]->setChecked(true);
    ArrangeButtons();
}

void TRadioGroup::AddButton(int i) {
    auto* b = new QRadioButton(Q(items_[i]), widget_);
    b->setObjectName(Q(Name() + "_" + std::to_string(i)));
    Watch(b);
    QObject::connect(b, &QRadioButton::clicked, b, [this, i] { Guarded([this, i] { ButtonChosen(i); }); });
    // A child added to a parent that is already visible stays hidden until shown.
    b->show();
    buttons_.push_back(b);
}

// Columns of equal width; rows share the height under the caption.
void TRadioGroup::ArrangeButtons() {
    const int count = static_cast<int>(buttons_.size());
    // Without this, rows would be 0 and the division below would fail.
    if (count == 0) return;
    const int columns = std::max(1, columns_);
    // Rounded up, and filled column by column: 5 buttons in 2 columns need (5 + 1) / 2 = 3 rows,
    // so button 4 goes to column 4 / 3 = 1, row 4 % 3 = 1. At 185x105 that is x = 8 + 86 = 94, y =
    // 16 + 28 = 44.
    const int rows = (count + columns - 1) / columns;
    const int top = 16, left = 8;
    const int columnWidth = std::max(1, (Width() - left - 4) / columns);
    const int rowHeight = std::max(1, (Height() - top - 4) / rows);
    for (int i = 0; i < count; ++i)
        buttons_[i]->setGeometry(left + (i / rows) * columnWidth, top + (i % rows) * rowHeight, columnWidth, rowHeight);
}

void TRadioGroup::Resized() {
    // No Qt layout manages the buttons, so each resize must place them again.
    ArrangeButtons();
    TWinControl::Resized();
}

void TRadioGroup::SetColumns(int n) {
    columns_ = std::max(1, n);
    ArrangeButtons();
}

void TRadioGroup::ButtonChosen(int index) {
    // A click on the button already chosen fires nothing. Otherwise the index is stored first, so
    // the handler reads the new one.
    if (index == itemIndex_) return;
    itemIndex_ = index;
    if (OnClick) OnClick(this);
}

void TRadioGroup::SetItemIndex(int index) {
    // Out-of-range values are clamped: with three items -5 becomes -1 and 7 becomes 2; an empty
    // group always gives -1.
    if (index < -1) index = -1;
    if (index >= items_.Count()) index = items_.Count() - 1;
    if (index == itemIndex_) return;
    if (index < 0) {
        for (QRadioButton* b : buttons_) {
            // Qt does not let the checked button of an exclusive group be unchecked, so
            // exclusivity is lifted for a moment. Clearing fires no OnClick.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
        itemIndex_ = -1;
        return;
    }
    buttons_[index]->setChecked(true);
    // setChecked emits no clicked signal, so the choice is reported here; a choice by code thus
    // fires OnClick too.
    ButtonChosen(index);
}

// ---- TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Tick(); });
    Restart();
}

TTimer::~TTimer() { timer_->stop(); }

void TTimer::SetEnabled(bool on) {
    enabled_ = on;
    Restart();
}

void TTimer::SetInterval(unsigned ms) {
    interval_ = ms;
    Restart();
}

void TTimer::Restart() {
    timer_->stop();
    // An interval of 0 means no ticks, whereas a QTimer started with 0 would fire on every pass of
    // the event loop.
    if (enabled_ && interval_ > 0) {
        // Coarse timers may be off by about 5 percent, so short intervals ask for a precise one.
        timer_->setTimerType(interval_ < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer_->start(static_cast<int>(interval_));
    }
}

// A handler that pumps messages does not get a second tick inside the first.
// The handler may free the timer: only a live one is touched afterwards.
void TTimer::Tick() {
    // Work that keeps the windows painting holds every timer: its tick comes again later.
    if (ticking_ || !OnTimer || Destroying() || qlk::vcl::WorkingWhilePainting()) return;
    ticking_ = true;
    // alive_ goes away with the timer, so this weak pointer tells after the handler whether this
    // still exists.
    const std::weak_ptr<bool> alive = alive_;
    try {
        OnTimer(this);
    } catch (const std::exception& e) {
        // Handled here because an exception must not escape into Qt's event loop, and so that
        // ticking_ is still reset below.
        Application->HandleException(e);
    }
    if (!alive.expired()) ticking_ = false;
}
