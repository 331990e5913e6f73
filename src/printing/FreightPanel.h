#pragma once
// The freight panel of the print and waybill dialogs: a button whose caption shows whether the
// panel is open, and the panel below it.
class TSpeedButton;
class TPanel;
class TCustomForm;

namespace qlk::printing {

inline constexpr const char* kFreightOpen = "快运参数设置︽";
inline constexpr const char* kFreightClosed = "快运参数设置︾";

// The dialogs start with the panel collapsed: presses the button when the panel shows.
void CollapseFreightPanel(TSpeedButton* button);
void ToggleFreightPanel(TSpeedButton* button, TPanel* panel, TCustomForm* form);

}  // namespace qlk::printing
