#pragma once
// The freight panel of the print and waybill dialogs: a toggle whose caption shows whether the
// panel is open, the panel with its note, and the dialog's buttons below them.
#include <vector>

class TSpeedButton;
class TControl;
class TCustomForm;

namespace qlk::printing {

inline constexpr const char* kFreightOpen = "快运参数设置︽";
inline constexpr const char* kFreightClosed = "快运参数设置︾";

// Where a dialog puts things when the panel opens or folds; tops and heights at 96 dpi.
struct FreightPanelLayout {
    TSpeedButton* toggle;
    TControl* panel;
    TControl* note;  // may be null
    std::vector<TControl*> buttons;
    int buttonTopOpen, buttonTopClosed;
    int heightOpen, heightClosed;
    // Shown on opening when the current order already has a waybill number.
    const char* filledNotice;
};

// The dialogs start with the panel folded: presses the toggle when the panel shows.
void CollapseFreightPanel(TSpeedButton* toggle);
void ToggleFreightPanel(const FreightPanelLayout& layout, TCustomForm* form);

}  // namespace qlk::printing
