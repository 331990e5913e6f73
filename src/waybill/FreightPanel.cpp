/*
 * Opens and folds the freight panel, finds the print dialog's freight controls by name and checks
 * the number boxes before a request. Whether the panel is open is kept in the toggle's caption:
 * ToggleFreightPanel reads it, moves the controls and writes it back, and CollapseFreightPanel
 * reads it to decide on a click.
 */
#include "waybill/FreightPanel.h"

#include <cmath>

#include "core/NamedControls.h"
#include "core/Unit1.h"
#include "platform/vcl/Buttons.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace qlk::waybill {

namespace {

// A missing main window, a closed or empty query and an absent column count as no waybill.
bool CurrentOrderHasWaybill() {
    TDataSet* orders = Form1 ? Form1->ADOQuery1 : nullptr;
    if (!orders || !orders->Active() || orders->IsEmpty()) return false;
    TField* number = orders->FindField("快递单号");
    return number && !number->AsString().empty();
}

}  // namespace

FreightControls PrintDialogFreight() {
    using qlk::core::NamedControl;
    auto edit = [](const char* name) { return &NamedControl<TEdit>("Form5", name); };
    auto list = [](const char* name) { return &NamedControl<TComboBox>("Form5", name); };
    // The order must match the fields of FreightControls: edits 5 to 9, then lists 2 to 7.
    return {edit("Edit5"),     edit("Edit6"),     edit("Edit7"),     edit("Edit8"),
            edit("Edit9"),     list("ComboBox2"), list("ComboBox3"), list("ComboBox4"),
            list("ComboBox5"), list("ComboBox6"), list("ComboBox7")};
}

void CollapseFreightPanel(TSpeedButton* toggle) {
    // A panel already folded is left alone, so a second call doesn't open it.
    if (toggle->Caption() == kFreightOpen) toggle->Click();
}

void ToggleFreightPanel(const FreightPanelLayout& layout, TCustomForm* form) {
    // A caption other than the closed one counts as open and folds the panel.
    const bool open = layout.toggle->Caption() != kFreightClosed;
    if (open) {
        layout.panel->Hide();
        if (layout.note) layout.note->Hide();
        for (TControl* button : layout.buttons) button->SetTop(TCustomForm::s(layout.buttonTopClosed));
        layout.toggle->SetCaption(kFreightClosed);
        form->SetHeight(TCustomForm::s(layout.heightClosed));
        return;
    }
    layout.toggle->SetCaption(kFreightOpen);
    for (TControl* button : layout.buttons) button->SetTop(TCustomForm::s(layout.buttonTopOpen));
    layout.panel->Show();
    if (layout.note) layout.note->Show();
    form->SetHeight(TCustomForm::s(layout.heightOpen));
    if (CurrentOrderHasWaybill()) ShowMessage(layout.filledNotice);
}

bool FreightNumbersAcceptable(std::initializer_list<FreightNumberBox> boxes) {
    for (const FreightNumberBox& box : boxes) {
        const std::string text = Trim(box.edit->Text());
        // A value that parses but is infinite or not a number is turned down like text.
        double value = 0;
        // An empty box counts as 0, as before.
        if (text.empty() || (TryStrToFloat(text, value) && std::isfinite(value))) continue;
        ShowMessage(std::string(box.caption) + "必须输入一个有效的纯数字！");
        if (box.edit->CanFocus()) box.edit->SetFocus();
        return false;
    }
    return true;
}

}  // namespace qlk::waybill
