/*
 * Wraps Qt buttons as a tool button and as a bitmap button with a modal result. A glyph change
 * reaches the Qt button through the bitmap's OnChange. Pressing a speed button with a nonzero
 * group index releases the others of that group under the same parent.
 */
#include "platform/vcl/Buttons.h"

#include <QIcon>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// A glyph change shows at once on the button.
void ShowGlyph(QAbstractButton* button, const TBitmap& glyph) {
    button->setIcon(glyph.Empty() ? QIcon() : QIcon(QPixmap::fromImage(glyph.Image())));
    if (!glyph.Empty()) button->setIconSize(QSize(glyph.Width(), glyph.Height()));
}

}  // namespace

TSpeedButton::TSpeedButton(TComponent* owner) : TButtonControl(owner, new QToolButton) {
    auto* tool = static_cast<QToolButton*>(button());
    tool->setFocusPolicy(Qt::NoFocus);
    tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SetBounds(0, 0, 23, 22);
    glyph_.OnChange = [this] { ShowGlyph(button(), glyph_); };
}

void TSpeedButton::SetFlat(bool on) {
    flat_ = on;
    static_cast<QToolButton*>(button())->setAutoRaise(on);
}

void TSpeedButton::SetDown(bool down) {
    // Qt ignores setChecked on a button that is not checkable, so this comes first.
    button()->setCheckable(groupIndex_ != 0 || down);
    QSignalBlocker block(button());
    button()->setChecked(down);
    // The SetDown(false) calls made below return here, so the recursion stops one level down.
    if (!down || groupIndex_ == 0 || !Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
            other && other != this && other->groupIndex_ == groupIndex_)
            other->SetDown(false);
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {
    glyph_.OnChange = [this] { ShowGlyph(button(), glyph_); };
}

void TBitBtn::SetKind(TBitBtnKind kind) {
    kind_ = kind;
    // Indexed by kind: bkNo is 4, which gives 7.
    static constexpr int results[] = {0, 1, 2, 6, 7, 0};  // mrOk, mrCancel, mrYes, mrNo
    SetModalResult(results[kind]);
}
