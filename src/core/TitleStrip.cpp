#include "core/TitleStrip.h"

#include "core/FormBuild.h"

namespace qlk::core {

TitleStrip PlaceTitleStrip(TForm* form, int width, const std::string& caption, const char* imageName,
                           const char* captionName, const char* closeName) {
    form->SetBorderStyle(bsNone);
    form->SetFormStyle(fsStayOnTop);
    form->SetPosition(poDesktopCenter);
    form->SetDragArea(Rect(0, 0, TCustomForm::s(width - 33), TCustomForm::s(25)));
    TitleStrip strip{};
    strip.image = Place<TImage>(form, form, imageName, 0, 0, width, 25);
    strip.image->SetAlign(alTop);
    strip.image->SetStretch(true);
    strip.image->Canvas()->Brush()->Color = static_cast<TColor>(0x8B5A2B);
    strip.image->Canvas()->FillRect(Rect(0, 0, TCustomForm::s(width), TCustomForm::s(25)));
    // The caption has the strip up to the close button, so a longer one shows whole.
    strip.caption = PlaceCaptioned<TLabel>(form, form, captionName, caption, 10, 5, width - 46, 16);
    strip.caption->SetTransparent(true);
    strip.caption->Font()->SetColor(clWhite);
    strip.close = PlaceCaptioned<TSpeedButton>(form, form, closeName, "×", width - 26, 1, 24, 23);
    strip.close->SetFlat(true);
    return strip;
}

}  // namespace qlk::core
