// The main window's openers of the two template windows.
#include "core/Unit1.h"
#include "platform/data/SameRow.h"
#include "platform/text/SysUtils.h"
#include "shops/Unit2.h"
#include "shops/Unit4.h"

void TForm1::BindTemplateCommands() {
    TabControl1->OnChange = [this](TObject* s) { TabControl1Change(s); };
    SpeedButton15->OnClick = [this](TObject* s) { SpeedButton15Click(s); };
    SpeedButton20->OnClick = [this](TObject* s) { SpeedButton20Click(s); };
    SpeedButton14->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        SpeedButton14MouseDown(s, b, sh, x, y);
    };
}

void TForm1::SpeedButton15Click(TObject*) {
    if (!CheckRight("mbedit")) return;
    TMemTableEh& catalogue = *Form2->MemTableEh1;
    if (TabControl1->Tabs()->Count() > 0 && TabControl1->TabIndex() >= 0 && catalogue.Active()) {
        const std::string caption = TabControl1->Tabs()->Strings(TabControl1->TabIndex());
        // Puts the template window on the main window's current tab before it is shown. If the
        // name isn't found, the window keeps its own row.
        if (catalogue.Locate("name", Variant(caption), LocateOpts)) {
            Form2->Edit1->SetText(caption);
            qlk::data::LocateSameRow(*Form2->ADOQuery1, catalogue, "name");
        }
    }
    if (catalogue.Active() && !catalogue.IsEmpty()) {
        // Either sign is enough: an id containing "cn", such as "12cn-1", or a zjid above zero. An
        // empty or non-numeric zjid converts to 0 and so doesn't count.
        const bool component = Contains(catalogue.FieldByName("id")->AsString(), "cn") ||
                               StrToIntDef(Trim(catalogue.FieldByName("zjid")->AsString()), 0) > 0;
        (component ? Form2->RadioButton1 : Form2->RadioButton2)->SetChecked(true);
    }
    Form2->Show();
    Form2->BringToFront();
}

void TForm1::SpeedButton20Click(TObject*) {
    if (!CheckRight("mbedit")) return;
    Form4->OpenAtDefault();
    Form4->Show();
    Form4->BringToFront();
}

void TForm1::SpeedButton14MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    // The button is tested first, so a left click never reaches the rights check.
    if (button != mbRight || !CheckRight("mbedit")) return;
    Form4->OpenAtDefault();
    Form4->Show();
    // Clicks the other window's button from code, after OpenAtDefault and Show, so its handler
    // finds the window already set up and visible.
    Form4->SpeedButton6->Click();
}
