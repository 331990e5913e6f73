// The template window's catalogue: the common list, renaming, finding, confirm and close.
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "shops/Unit2.h"
#include "shops/domain/TemplateCatalogue.h"

using qlk::shops::CommonList;

namespace {

// A detached copy: the list functions change it, and the control follows only through
// ShowCommonList. A refused change therefore leaves the tabs as they were.
CommonList CommonListOf(TTabControl& tabs) { return {tabs.Tabs()->ToVector(), tabs.TabIndex()}; }

// The names go in first, as the index refers to the new list.
void ShowCommonList(TTabControl& tabs, const CommonList& list) {
    tabs.Tabs()->Assign(list.names);
    tabs.SetTabIndex(list.current);
}

// Replaces the tabs of `to` by those of `from`, keeping the chosen one where it can.
void CopyTabs(TTabControl& from, TTabControl& to) {
    CommonList list = CommonListOf(to);
    qlk::shops::ReplaceCommon(list, from.Tabs()->ToVector());
    ShowCommonList(to, list);
}

}  // namespace

std::string TForm2::TemplateId() const { return MemTableEh1->FieldByName("id")->AsString(); }

// Without a current row the group test counts as false and "zjid" as 0, so the rule can be asked
// while the table is closed or empty.
bool TForm2::ComponentTemplateRule() {
    const bool row = MemTableEh1->Active() && !MemTableEh1->IsEmpty();
    return qlk::shops::PrintsThroughComponent(Form1->TemplateFile, Form1->ProviderMode,
                                              row && MemTableEh1->FieldByName("group")->AsString() == "热敏",
                                              row ? MemTableEh1->FieldByName("zjid")->AsInteger() : 0);
}

// As high as its rows are: each row whole, the last one too.
void TForm2::FitTabStrip() {
    // Two rows of 24 give 48; a strip without tabs gets height 0.
    TabControl1->SetHeight(TabControl1->RowCount() * (TabControl1->Tabs()->Count() > 0 ? TabControl1->TabHeight() : 0));
}

void TForm2::FitMainTabStrip() { Form1->FitTemplateStrip(); }

void TForm2::CopyTabsToMainWindow() {
    CopyTabs(*TabControl1, *Form1->TabControl1);
    FitMainTabStrip();
}

// Writes each template's position among the tabs into its "index". The loop moves the cursor
// through the whole table, so the grid is hidden meanwhile and the record number restored at the
// end.
void TForm2::Renumber() {
    const int recNo = MemTableEh1->RecNo();
    DBGridEh1->SetVisible(false);
    for (MemTableEh1->First(); !MemTableEh1->Eof(); MemTableEh1->Next()) {
        MemTableEh1->Edit();
        MemTableEh1->FieldByName("index")->SetAsInteger(
            qlk::shops::CommonPosition(TabControl1->Tabs()->ToVector(), MemTableEh1->FieldByName("name")->AsString()));
        MemTableEh1->Post();
    }
    MemTableEh1->SetRecNo(recNo);
    DBGridEh1->SetVisible(true);
}

void TForm2::SpeedButton1Click(TObject*) {
    CommonList list = CommonListOf(*TabControl1);
    // The list functions return the text of a refusal, or null when the change was made.
    if (const char* refusal = qlk::shops::AddCommon(list, MemTableEh1->FieldByName("name")->AsString())) {
        ShowMessage(refusal);
        return;
    }
    Modified = 1;
    ShowCommonList(*TabControl1, list);
    MemTableEh1->Edit();
    // Only the current row gets a position here; inserting and removing shift other tabs, so those
    // handlers renumber the whole catalogue.
    MemTableEh1->FieldByName("index")->SetAsInteger(TabControl1->TabIndex());
    MemTableEh1->Post();
    FitTabStrip();
}

void TForm2::SpeedButton2Click(TObject* sender) {
    // With no tabs there is no place to insert at, so the template is added instead.
    if (TabControl1->Tabs()->Count() == 0) {
        SpeedButton1Click(sender);
        return;
    }
    CommonList list = CommonListOf(*TabControl1);
    if (const char* refusal = qlk::shops::InsertCommon(list, MemTableEh1->FieldByName("name")->AsString())) {
        ShowMessage(refusal);
        return;
    }
    Modified = 1;
    ShowCommonList(*TabControl1, list);
    FitTabStrip();
    Renumber();
}

// Removes the chosen tab, not the template the grid stands on.
void TForm2::SpeedButton3Click(TObject*) {
    CommonList list = CommonListOf(*TabControl1);
    if (const char* refusal = qlk::shops::RemoveChosenCommon(list)) {
        ShowMessage(refusal);
        return;
    }
    Modified = 1;
    ShowCommonList(*TabControl1, list);
    FitTabStrip();
    Renumber();
}

void TForm2::SpeedButton9Click(TObject*) {
    const std::string name = Edit1->Text();
    if (Trim(name).empty()) {
        ShowMessage("请输入新的模板名称！");
        return;
    }
    // Locate can move to another template, so the position is kept and restored before the new
    // name is written. If the current row itself already bears the name, it gives it up and gets
    // it back below.
    const int recNo = MemTableEh1->RecNo();
    // Names stay unique: a template that already bears the name gives it up.
    if (MemTableEh1->Locate("name", Variant(name), Form1->LocateOpts)) {
        MemTableEh1->Edit();
        MemTableEh1->FieldByName("name")->SetAsString(qlk::shops::NameGivenUp(name));
        MemTableEh1->Post();
        MemTableEh1->SetRecNo(recNo);
    }
    Modified = 1;
    MemTableEh1->Edit();
    MemTableEh1->FieldByName("name")->SetAsString(name);
    MemTableEh1->Post();
}

void TForm2::SpeedButton22Click(TObject* sender) {
    Edit2Change(sender);
    DBGridEh1->SetFocus();
}

void TForm2::Edit2Change(TObject*) {
    if (!MemTableEh1->Active()) return;
    MemTableEh1->Locate("name", Variant(qlk::shops::TemplateSearchText(Edit2->Text())),
                        loCaseInsensitive | loPartialKey);
}

// Edit1 follows the tab only when the catalogue has a template of that name.
void TForm2::TabControl1Change(TObject*) {
    if (TabControl1->TabIndex() < 0) return;
    const std::string caption = TabControl1->Tabs()->Strings(TabControl1->TabIndex());
    if (MemTableEh1->Locate("name", Variant(caption), Form1->LocateOpts)) Edit1->SetText(caption);
}

void TForm2::DBGridEh1CellClick(TColumnEh*) { Edit1->SetText(MemTableEh1->FieldByName("name")->AsString()); }

// Acts on leaving the first column with a name that differs from the one in ADOQuery1. The Edit
// and Post change no field themselves; they complete the rename so that the after-post handler can
// put it on the tab.
void TForm2::DBGridEh1ColExit(TObject*) {
    if (Modified != 1 || DBGridEh1->SelectedIndex() != 0) return;
    if (ADOQuery1->FieldByName("name")->AsString() == MemTableEh1->FieldByName("name")->AsString()) return;
    MemTableEh1->Edit();
    MemTableEh1->Post();
}

void TForm2::MemTableEh1AfterEdit(TDataSet*) { Modified = 1; }

// Keeps the tab caption equal to the template's name. An "index" outside the tabs means there is
// no caption to change. Renumber takes the index from the name, so its posts write back the
// caption already there.
void TForm2::MemTableEh1AfterPost(TDataSet*) {
    Modified = 1;
    const int index = MemTableEh1->FieldByName("index")->AsInteger();
    if (index >= 0 && index < TabControl1->Tabs()->Count())
        TabControl1->Tabs()->SetStrings(index, MemTableEh1->FieldByName("name")->AsString());
}

void TForm2::SaveChanges() {
    const qlk::core::Session& session = Form1->RunSession();
    // Renames and positions go into report before the custom-area refresh reloads the copy.
    MemTableEh1->ApplyUpdates();
    if (ComponentTemplateRule() && session.ProviderMode == 1) mystd(0);
    CopyTabsToMainWindow();
    // The tab names are also stored in the settings file under "sec", from this window's strip,
    // which the main window has just taken over.
    TIniFile ini(qlk::core::SettingsFile(session.AppDir));
    qlk::core::WriteList(ini, "sec", *TabControl1->Tabs());
}

// A refusal keeps the window open with nothing saved. Without changes the window just closes.
void TForm2::SpeedButton4Click(TObject*) {
    if (const char* refusal = qlk::shops::ConfirmRefusal(CommonListOf(*TabControl1))) {
        ShowMessage(refusal);
        return;
    }
    if (Modified == 1) SaveChanges();
    Close();
}

void TForm2::SpeedButton5Click(TObject* sender) {
    if (Modified == 1) {
        if (Application->MessageBox("已经有更改，是否保存？", "提示", MB_YESNO) == IDYES) {
            // Saving goes through the confirm button, so its refusal applies here too and leaves
            // the window open; that handler does the closing.
            SpeedButton4Click(sender);
            return;
        }
        // Discarding takes the tabs back from the main window, which SaveChanges brings up to
        // date, and reopens the table to drop edits not yet passed on by ApplyUpdates. Locate then
        // returns to the chosen tab's template.
        CopyTabs(*Form1->TabControl1, *TabControl1);
        FitTabStrip();
        MemTableEh1->Close();
        MemTableEh1->Open();
        MemTableEh1->Last();
        if (TabControl1->TabIndex() >= 0) {
            const std::string caption = TabControl1->Tabs()->Strings(TabControl1->TabIndex());
            if (MemTableEh1->Locate("name", Variant(caption), Form1->LocateOpts)) Edit1->SetText(caption);
        }
        DBGridEh1->SetFocus();
    }
    Close();
}
