/*
 * Gives Qt-backed controls and a timer a property style of access: state sits in private fields
 * with in-class defaults, inline getters read it, and changes go through setters. The image and
 * the radio group hold their picture and item list by value and hand out pointers to them, so
 * callers edit the owner's own object. The timer is a component without a window, and reports
 * through OnTimer.
 */
#pragma once
// Panels, images, radio groups, bevels and timers.
#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ItemList.h"

class QTimer;
class QRadioButton;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& caption) override;
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut b);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool ParentBackground() const { return parentBackground_; }
    // Without its parent's background the panel paints its own colour over whatever lies under it.
    void SetParentBackground(bool on);

protected:
    bool ClicksOnRelease() const override { return true; }

private:
    void ApplyFrame();
    std::string caption_;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    TAlignment alignment_ = taCenter;
    bool parentBackground_ = true;
};

class TBevel : public TControl {
public:
    explicit TBevel(TComponent* owner);
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    // Points into this control, so the pointer is valid only as long as the image is and must not
    // be deleted.
    TPicture* Picture() { return &picture_; }
    // The picture's bitmap; an empty picture first gets a white bitmap of the control's size.
    TCanvas* Canvas();
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool on);
    bool Center() const { return center_; }
    void SetCenter(bool on);
    bool Transparent() const { return transparent_; }
    // Only stores the flag; nothing here asks for a repaint.
    void SetTransparent(bool on) { transparent_ = on; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    // Where the picture is drawn inside the control.
    TRect DestRect() const;

protected:
    bool ClicksOnRelease() const override { return true; }

private:
    void PictureChanged();
    TPicture picture_;
    bool stretch_ = false, proportional_ = false, center_ = false, transparent_ = false, autoSize_ = false;
};

class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TComponent* owner);
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    TStrings* Items() { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    // A change fires OnClick, as a click by the user does.
    void SetItemIndex(int index);
    int Columns() const { return columns_; }
    void SetColumns(int n);
    // Bounds-checked: an index outside the buttons throws std::out_of_range. With nothing chosen,
    // ItemIndex() is -1, which converts to a huge unsigned index and throws too.
    QRadioButton* Buttons(int index) const { return buttons_.at(index); }

protected:
    void Resized() override;

private:
    void Rebuild();
    void AddButton(int i);
    void ArrangeButtons();
    void ButtonChosen(int index);
    qlk::vcl::ItemList items_;
    // Plain pointers: clearing or destroying this vector deletes no button.
    std::vector<QRadioButton*> buttons_;
    // Items count from 0, so the initial -1 matches none of them.
    int itemIndex_ = -1;
    int columns_ = 1;
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    // Defined out of line because deleting the QTimer held by `timer_` needs its full type, which
    // is only forward-declared here.
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);

    TNotifyEvent OnTimer;

private:
    void Restart();
    void Tick();
    std::unique_ptr<QTimer> timer_;
    // Shared so that a holder of a copy can still read the flag after this object is gone, which a
    // plain bool member would not allow.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool enabled_ = true;
    bool ticking_ = false;
    // In milliseconds, so a new timer's interval is one second.
    unsigned interval_ = 1000;
};
