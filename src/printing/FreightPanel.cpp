#include "printing/FreightPanel.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace qlk::printing {

void CollapseFreightPanel(TSpeedButton* button) {
    if (button->Caption() == kFreightOpen) button->Click();
}

void ToggleFreightPanel(TSpeedButton* button, TPanel* panel, TCustomForm* form) {
    const bool open = button->Caption() == kFreightOpen;
    panel->SetVisible(!open);
    button->SetCaption(open ? kFreightClosed : kFreightOpen);
    form->SetHeight(form->Height() + (open ? -panel->Height() : panel->Height()));
}

}  // namespace qlk::printing
