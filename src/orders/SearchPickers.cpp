// The value box of the search bar: its list per field, and the panels that fill it (numbers,
// couriers, regions).
#include "core/Settings.h"
#include "core/Unit1.h"
#include "orders/SearchPickers.h"
#include "orders/domain/OrderCriteria.h"
#include "orders/domain/SearchConditions.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"
#include "shops/Unit2.h"

namespace {

// Matches on part of the name, so a longer field name containing either phrase counts too.
// IsAreaMode below then separates the two kinds.
bool IsRegionField(const std::string& field) {
    return field.find("到达省份") != std::string::npos || field.find("抵达区域") != std::string::npos;
}

bool IsAreaMode(const std::string& field) { return field.find("抵达区域") != std::string::npos; }

// The region panel's saved lists to 全部, the lists, 自定义; the box keeps its text.
void ShowSavedListsInValueBox(TComboBox& valueBox, TComboBox* saved) {
    const std::string text = valueBox.Text();
    // The added first entry shifts the saved lists by one: saved list 0 stands at position 1 of
    // the value box. BitBtn2Click depends on this offset.
    valueBox.Items()->Assign(qlk::orders::RegionValues(*saved->Items()));
    valueBox.SetText(text);
}

void SaveRegionLists(const std::string& appDir, TComboBox& provinceLists, TComboBox& areaLists) {
    try {
        TIniFile ini(qlk::core::SettingsFile(appDir));
        qlk::core::WriteList(ini, "secm", *provinceLists.Items());
        qlk::core::WriteList(ini, "secms", *areaLists.Items());
    } catch (const std::exception& e) {
        // The lists stay in the boxes and are written again when the program closes.
        qlk::os::LogSwallowed("saving the region lists", e);
    }
}

}  // namespace

namespace qlk::orders {

// Unticking also empties the second bound, so an old operator or number cannot come back when the
// box is ticked again.
void FollowSecondBoundBox(const NumberPanel& panel) {
    const bool on = panel.withSecond->Checked();
    if (!on) {
        panel.secondOperator->SetText("");
        panel.second->SetText("");
    }
    panel.secondOperator->SetEnabled(on);
    panel.second->SetEnabled(on);
}

std::optional<std::string> NumberPanelValue(const NumberPanel& panel) {
    const NumberBounds bounds{panel.firstOperator->Text(), Trim(panel.first->Text()), panel.withSecond->Checked(),
                              panel.secondOperator->Text(), Trim(panel.second->Text())};
    // The checks only tell the user and do not return; whether a value results is left to
    // ComposeNumberValue. The second number is checked only while its box is ticked.
    if (!IsWholeNumber(bounds.first)) ShowMessage("输入内容必须是数字！");
    if (bounds.withSecond && !IsWholeNumber(bounds.second)) ShowMessage("输入内容必须是数字！");
    return ComposeNumberValue(bounds);
}

}  // namespace qlk::orders

void TForm1::ComboBox7DropDown(TObject*) {
    const std::string text = ComboBox7->Text();
    // The values are built anew at each drop-down from the current shops, tabs and saved lists.
    // Form2 may not exist yet, hence the null.
    ComboBox7->Items()->Assign(qlk::orders::SearchValues(
        ComboBox6->Text(), {*ADOQuerya, *TabControl1->Tabs(), Form2 ? Form2->ADOQuery1 : nullptr, *ComboBox10->Items(),
                            *ComboBox22->Items()}));
    ComboBox7->SetText(text);
}

void TForm1::ComboBox7CloseUp(TObject*) {
    const std::string field = ComboBox6->Text();
    const int picked = ComboBox7->ItemIndex();
    const int count = ComboBox7->Items()->Count();
    if (picked < 0) return;
    // The panels open by position, so the order of the entries matters. For a region field the
    // last one opens the panel: with 全部, two saved lists and 自定义 the count is 4 and position 3
    // opens it. Other picks simply stay as the box's text.
    if (IsRegionField(field) && picked == count - 1) {
        OpenRegionPanel();
    } else if (qlk::orders::IsNumberField(field) && picked == 1) {
        CheckBox39->SetChecked(false);
        // Called directly because SetChecked changes nothing when the box is already unticked, and
        // the second bound must be emptied and disabled in either case.
        CheckBox39Click(CheckBox39);
        Panel17->SetTop(DBGridEh1->Top());
        Panel17->Show();
        Panel17->BringToFront();
    } else if (field == "买家留言" && picked == 2) {
        ListBox1->Items()->Assign(qlk::orders::MessageCourierEntries(*ADOConnection2));
        // Over the grid, leaving the search bar free.
        Panel20->SetTop(DBGridEh1->Top() + 5 * Screen->PixelsPerInch() / 96);
        Panel20->Show();
        Panel20->BringToFront();
    }
}

void TForm1::CheckBox39Click(TObject*) {
    qlk::orders::FollowSecondBoundBox({ComboBox8, Edit13, CheckBox39, ComboBox9, Edit14});
}

void TForm1::Button4Click(TObject*) {
    // Without a value the search box keeps its text, and the panel closes either way.
    if (std::optional<std::string> value =
            qlk::orders::NumberPanelValue({ComboBox8, Edit13, CheckBox39, ComboBox9, Edit14}))
        ComboBox7->SetText(*value);
    Panel17->Hide();
}

void TForm1::SpeedButton25Click(TObject*) {
    ComboBox7->SetText(qlk::orders::kAllValues);
    ResetListToPlainHead();
    Panel17->Hide();
}

void TForm1::ListBox1Click(TObject*) {
    const int index = ListBox1->ItemIndex();
    if (index < 0) return;
    Panel20->Hide();
    ComboBox7->SetText(qlk::orders::PickedCourier(ListBox1->Items()->Strings(index)));
}

void TForm1::SpeedButton41Click(TObject*) { Panel20->Hide(); }

void TForm1::OpenRegionPanel() {
    const bool area = IsAreaMode(ComboBox6->Text());
    Panel16->SetBounds(DBGridEh1->Left(), DBGridEh1->Top(), Panel16->Width(), Panel16->Height());
    // Exactly one of the two saved-list boxes is left visible, and BitBtn1Click and BitBtn2Click
    // read that visibility to know which list they work on.
    CheckBox50->SetVisible(area);
    Edit24->SetVisible(area);
    ComboBox22->SetVisible(area);
    ComboBox10->SetVisible(!area);
    for (TCheckBox* box : ProvinceBoxes) box->SetChecked(false);
    for (TComboBox* saved : {ComboBox10, ComboBox22}) saved->SetItemIndex(saved->Items()->Count() > 0 ? 0 : -1);
    Panel16->Show();
    Panel16->BringToFront();
}

// Composes the value as a prefix plus names joined by a full-width comma, in the order of
// ProvinceBoxes: 浙江 and 江苏 ticked in that order give 包含-浙江，江苏. It is then saved as a list and put
// in the search box.
void TForm1::BitBtn1Click(TObject*) {
    std::string value = RadioGroup3->ItemIndex() == 1 ? "不含-" : "包含-";
    std::string names;
    for (TCheckBox* box : ProvinceBoxes)
        if (box->Checked()) names += (names.empty() ? "" : "，") + box->Caption();
    // "其它" counts also while its controls are hidden.
    if (CheckBox50->Checked() && !Edit24->Text().empty()) names += (names.empty() ? "" : "，") + Edit24->Text();
    value += names;
    Panel16->Hide();
    // Visible is the control's own flag, so it still tells the mode although the panel was hidden
    // just before.
    TComboBox* saved = ComboBox22->Visible() ? ComboBox22 : ComboBox10;
    saved->Items()->Add(value);
    ShowSavedListsInValueBox(*ComboBox7, saved);
    ComboBox7->SetText(value);
    SaveRegionLists(AppDir, *ComboBox10, *ComboBox22);
}

void TForm1::BitBtn2Click(TObject*) {
    TComboBox* saved = ComboBox22->Visible() ? ComboBox22 : ComboBox10;
    const int index = saved->ItemIndex();
    if (index < 0) return;
    const std::string removed = saved->Items()->Strings(index);
    saved->Items()->Delete(index);
    TStrings& values = *ComboBox7->Items();
    // Saved list 0 is entry 1 of the value box, behind 全部. The text is compared as well, because
    // the box may hold different entries at that position, and those must stay.
    if (index + 1 < values.Count() && values.Strings(index + 1) == removed) values.Delete(index + 1);
    saved->SetItemIndex(saved->Items()->Count() > 0 ? 0 : -1);
    SaveRegionLists(AppDir, *ComboBox10, *ComboBox22);
}

void TForm1::SpeedButton24Click(TObject*) {
    ComboBox7->SetText(qlk::orders::kAllValues);
    ResetListToPlainHead();
    Panel16->Hide();
}
