#pragma once
// The freight panel of the print and waybill dialogs: a toggle whose caption shows whether the
// panel is open, the panel with its note, and the dialog's buttons below them.
#include <initializer_list>
#include <string>
#include <vector>

#include "core/FormBuild.h"
#include "platform/vcl/StdCtrls.h"

class TSpeedButton;
class TControl;
class TCustomForm;

namespace qlk::waybill {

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

// The freight controls as the print, waybill and multi-parcel dialogs name them.
struct FreightControls {
    TEdit *Edit5, *Edit6, *Edit7, *Edit8, *Edit9;
    TComboBox *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6, *ComboBox7;
};
// The print dialog's freight controls, found by name: the waybill steps fill and read them
// without the print dialog's class. Raises when the print dialog or a control is not made.
FreightControls PrintDialogFreight();

// Freight values as waybill requests insert them: grams, cubic centimetres, code words and
// ready fragments; set before each request from the print dialog's freight controls.
struct FreightFragments {
    std::string weight, volume, cargo, receipt, delivery, payment, product;
};

// The choices of the freight lists, with the item each starts on.
template <typename Form>
void FillFreightLists(Form& form) {
    const struct {
        TComboBox* box;
        std::vector<std::string> items;
        int index;
    } lists[] = {
        {form.ComboBox6, {"", "易碎品"}, 0},
        {form.ComboBox7, {"到付", "月结", "现付"}, 1},
        {form.ComboBox2, {"派送", "自提", "送货上楼"}, 0},
        {form.ComboBox3, {"标准快运", "韵准达", "粤准达", "168大件"}, 0},
        {form.ComboBox4, {"", "电商"}, 1},
        {form.ComboBox5, {"", "签回单"}, 0},
    };
    for (const auto& list : lists) {
        // The goods category takes free text too.
        list.box->SetStyle(list.box == form.ComboBox6 ? csDropDown : csDropDownList);
        list.box->Items()->Assign(list.items);
        list.box->SetItemIndex(list.index);
    }
}

// The freight edits and lists with their labels inside `box` (382 x 140 at 96 dpi), filled with
// their defaults; the waybill and multi-parcel dialogs lay them out alike. The labels are named
// from Label<firstLabel> on.
template <typename Form>
void PlaceFreightControls(Form& form, TWinControl* box, int firstLabel = 9) {
    using qlk::core::Place;
    using qlk::core::PlaceCaptioned;
    int labelNumber = firstLabel;
    auto label = [&](const char* caption, int left, int top, int width) {
        const std::string name = "Label" + std::to_string(labelNumber++);
        PlaceCaptioned<TLabel>(&form, box, name.c_str(), caption, left, top, width, 16);
    };
    const struct {
        TEdit*& edit;
        const char* name;
        const char* label;
        const char* value;
    } edits[] = {
        {form.Edit5, "Edit5", "重量：", "0"},     {form.Edit6, "Edit6", "体积：", "0"},
        {form.Edit8, "Edit8", "包装：", "纸箱"},  {form.Edit7, "Edit7", "保价金额：", "0"},
        {form.Edit9, "Edit9", "到付运费：", "0"},
    };
    int top = 14;
    for (const auto& e : edits) {
        label(e.label, 8, top + 3, 64);
        e.edit = Place<TEdit>(&form, box, e.name, 72, top, 80, 21);
        e.edit->SetText(e.value);
        top += 24;
    }
    label("KG", 156, 17, 24);
    label("M3", 156, 41, 24);
    const struct {
        TComboBox*& box;
        const char* name;
        const char* label;
    } boxes[] = {
        {form.ComboBox6, "ComboBox6", "货物类别："}, {form.ComboBox7, "ComboBox7", "运费类型："},
        {form.ComboBox2, "ComboBox2", "派送方式："}, {form.ComboBox3, "ComboBox3", "运输类型："},
        {form.ComboBox4, "ComboBox4", "业务类型："}, {form.ComboBox5, "ComboBox5", "是否回单："},
    };
    top = 12;
    for (const auto& b : boxes) {
        label(b.label, 190, top + 2, 64);
        b.box = Place<TComboBox>(&form, box, b.name, 256, top, 118, 20);
        top += 21;
    }
    FillFreightLists(form);
}

// The print, waybill and multi-parcel dialogs name their freight controls alike: the edits'
// texts, the goods category's text and the other lists' item indexes go across.
// The freight panel's number boxes as a dialog names them; false (the user told, the box
// focused) when one holds something that is no number, so no request goes out with a guess.
struct FreightNumberBox {
    TEdit* edit;
    const char* caption;
};
bool FreightNumbersAcceptable(std::initializer_list<FreightNumberBox> boxes);
template <typename Form>
bool FreightNumbersAcceptable(const Form& form) {
    return FreightNumbersAcceptable(
        {{form.Edit5, "重量"}, {form.Edit6, "体积"}, {form.Edit7, "保价金额"}, {form.Edit9, "到付运费"}});
}

template <typename From, typename To>
void CopyFreightValues(const From& from, To& to) {
    to.Edit5->SetText(from.Edit5->Text());
    to.Edit6->SetText(from.Edit6->Text());
    to.Edit7->SetText(from.Edit7->Text());
    to.Edit8->SetText(from.Edit8->Text());
    to.Edit9->SetText(from.Edit9->Text());
    to.ComboBox6->SetText(from.ComboBox6->Text());
    to.ComboBox2->SetItemIndex(from.ComboBox2->ItemIndex());
    to.ComboBox3->SetItemIndex(from.ComboBox3->ItemIndex());
    to.ComboBox4->SetItemIndex(from.ComboBox4->ItemIndex());
    to.ComboBox5->SetItemIndex(from.ComboBox5->ItemIndex());
    to.ComboBox7->SetItemIndex(from.ComboBox7->ItemIndex());
}

// The dialogs start with the panel folded: presses the toggle when the panel shows.
void CollapseFreightPanel(TSpeedButton* toggle);
void ToggleFreightPanel(const FreightPanelLayout& layout, TCustomForm* form);

}  // namespace qlk::waybill
