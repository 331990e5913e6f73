#pragma once
// Speed buttons and bitmap buttons.
#include "platform/vcl/StdCtrls.h"

class TSpeedButton : public TButtonControl {
public:
    explicit TSpeedButton(TComponent* owner);
    TBitmap* Glyph() { return &glyph_; }
    bool Flat() const { return flat_; }
    void SetFlat(bool on);
    // Buttons of one group index act as a radio set; Down shows the pressed state.
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int g) { groupIndex_ = g; }
    bool Down() const { return Checked(); }
    void SetDown(bool down);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool on) { allowAllUp_ = on; }

private:
    TBitmap glyph_;
    bool flat_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkYes, bkNo, bkClose };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner);
    TBitmap* Glyph() { return &glyph_; }
    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind kind);

private:
    TBitmap glyph_;
    TBitBtnKind kind_ = bkCustom;
};
