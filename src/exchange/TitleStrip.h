#pragma once
// The title strip of the subsystem's borderless windows: a coloured panel across the top with
// the window's title at its left and a close button at its right; pressing it drags the window
// through the form's Panel2MouseDown and Panel2MouseUp handlers.
#include "core/FormBuild.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace qlk::exchange {

// The sky blue of the import and export dialogs and of their buttons' panels.
inline constexpr TColor kSkyBlue = 15780518;

template <typename Form>
TPanel* PlaceTitleStrip(Form* form, int width, int height, const char* title, TLabel*& titleLabel,
                        TSpeedButton*& closeButton, const char* titleName = "Label3") {
    using qlk::core::PlaceCaptioned;
    TPanel* strip = qlk::core::Place<TPanel>(form, form, "Panel2", 0, 0, width, height);
    strip->SetAlign(alTop);
    strip->SetColor(qlk::core::kTitleBarColor);
    strip->SetBevelOuter(bvNone);
    strip->OnMouseDown = [form](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        form->Panel2MouseDown(s, b, sh, x, y);
    };
    strip->OnMouseUp = [form](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        form->Panel2MouseUp(s, b, sh, x, y);
    };
    titleLabel = PlaceCaptioned<TLabel>(form, strip, titleName, title, 10, (height - 16) / 2, 120, 16);
    closeButton = PlaceCaptioned<TSpeedButton>(form, strip, "SpeedButton5", "×", width - 30, 2, 28, height - 4);
    closeButton->SetFlat(true);
    closeButton->OnClick = [form](TObject* s) { form->SpeedButton5Click(s); };
    return strip;
}

}  // namespace qlk::exchange
