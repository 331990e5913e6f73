#pragma once
// The title strip of the borderless dialogs: a coloured picture strip 25 pixels high with the
// caption and, at the right, a close button. Dragging the strip left of the button moves the
// window, which stays on top and opens centred on the desktop.
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace qlk::core {

struct TitleStrip {
    TImage* image;
    TLabel* caption;
    TSpeedButton* close;
};

// `width` is the window's design width; the three controls get the names given.
TitleStrip PlaceTitleStrip(TForm* form, int width, const std::string& caption, const char* imageName,
                           const char* captionName, const char* closeName);

}  // namespace qlk::core
