// The history page's value box: its list per criterion kind, the number panel and the courier
// panel that fill it.
#include "core/Unit1.h"
#include "orders/domain/OrderCriteria.h"
#include "orders/SearchPickers.h"
#include "shops/Unit2.h"

using qlk::orders::kAllValues;

// Builds the list afresh at each opening, for the kind chosen in ComboBox17. The typed text is set
// aside and put back, since replacing the items may disturb it. Form2 may not exist yet, in which
// case a null query is handed over.
void TForm1::ComboBox18DropDown(TObject*) {
    const std::string text = ComboBox18->Text();
    ComboBox18->Items()->Assign(qlk::orders::HistoryValues(
        ComboBox17->Text(), {*ADOQuerya, *TabControl1->Tabs(), Form2 ? Form2->ADOQuery1 : nullptr, *ComboBox10->Items(),
                             *ComboBox22->Items()}));
    ComboBox18->SetText(text);
}

// Two entries open a panel instead of being values themselves: index 1 of a number kind and index
// 2 of 买家留言. They are known by position, so the order in which HistoryValues lists its entries
// matters here.
void TForm1::ComboBox18CloseUp(TObject*) {
    const std::string kind = ComboBox17->Text();
    const int picked = ComboBox18->ItemIndex();
    if (qlk::orders::IsNumberField(kind) && picked == 1) {
        // The panel opens with its second bound switched off. The handler is called directly so
        // that the dependent boxes follow in any case.
        CheckBox82->SetChecked(false);
        CheckBox82Click(CheckBox82);
        Panel31->SetTop(0);
        Panel31->Show();
        Panel31->BringToFront();
    } else if (kind == "买家留言" && picked == 2) {
        ListBox3->Items()->Assign(qlk::orders::MessageCourierEntries(*ADOConnection2));
        Panel32->SetTop(s(5));
        Panel32->Show();
        Panel32->BringToFront();
    }
}

void TForm1::ListBox3Click(TObject*) {
    const int index = ListBox3->ItemIndex();
    if (index < 0) return;
    Panel32->Hide();
    ComboBox18->SetText(qlk::orders::PickedCourier(ListBox3->Items()->Strings(index)));
}

void TForm1::HistoryCourierCloseClick(TObject*) { Panel32->Hide(); }

void TForm1::CheckBox82Click(TObject*) {
    qlk::orders::FollowSecondBoundBox({ComboBox20, Edit16, CheckBox82, ComboBox21, Edit17});
}

void TForm1::Button10Click(TObject*) {
    // Without a value from the panel, ComboBox18 keeps its text; the panel closes either way.
    if (std::optional<std::string> value =
            qlk::orders::NumberPanelValue({ComboBox20, Edit16, CheckBox82, ComboBox21, Edit17}))
        ComboBox18->SetText(*value);
    Panel31->Hide();
}

void TForm1::SpeedButton40Click(TObject*) {
    ComboBox18->SetText(kAllValues);
    Panel31->Hide();
}
