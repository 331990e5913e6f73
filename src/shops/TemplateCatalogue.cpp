// The template window's catalogue: the common list, renaming, finding, confirm and close.
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "shops/Unit2.h"

namespace {

const char* const kAlreadyCommon = "请在所有模板中选一个常用模板中没有的名称！";

// The first `count` characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, int count) {
    size_t end = 0;
    for (int taken = 0; end < text.size() && taken < count; ++taken) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

int TabPosition(TTabControl& tabs, const std::string& name) {
    for (int i = 0; i < tabs.Tabs()->Count(); ++i)
        if (tabs.Tabs()->Strings(i) == name) return i;
    return -1;
}

// Replaces the tabs of `to` by those of `from`; the current tab stays when its name is still
// there, else the first becomes current.
void CopyTabs(TTabControl& from, TTabControl& to) {
    const std::string current = to.TabIndex() >= 0 ? to.Tabs()->Strings(to.TabIndex()) : "";
    to.Tabs()->Assign(*from.Tabs());
    const int kept = TabPosition(to, current);
    to.SetTabIndex(kept >= 0 ? kept : to.Tabs()->Count() > 0 ? 0 : -1);
}

}  // namespace

std::string TForm2::TemplateId() const { return MemTableEh1->FieldByName("id")->AsString(); }

bool TForm2::IsCommon(const std::string& name) const { return TabPosition(*TabControl1, name) >= 0; }

bool TForm2::ComponentTemplateRule() {
    if (Form1->TemplateFile.find("cn") != std::string::npos) return true;
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) return false;
    const bool thermal = MemTableEh1->FieldByName("group")->AsString() == "热敏";
    if (Form1->ProviderMode == 4 && thermal) return true;
    return thermal && MemTableEh1->FieldByName("zjid")->AsInteger() > 0;
}

void TForm2::FitTabStrip() {
    const int ppi = Screen->PixelsPerInch();
    TabControl1->SetHeight(TabControl1->RowCount() * ppi * 23 / 96);
}

void TForm2::FitMainTabStrip() {
    const int ppi = Screen->PixelsPerInch();
    TTabControl* tabs = Form1->TabControl1;
    tabs->SetHeight(tabs->RowCount() * ppi * 23 / 96 + ppi * 30 / 96);
}

void TForm2::CopyTabsToMainWindow() {
    CopyTabs(*TabControl1, *Form1->TabControl1);
    FitMainTabStrip();
}

void TForm2::Renumber() {
    const int recNo = MemTableEh1->RecNo();
    DBGridEh1->SetVisible(false);
    for (MemTableEh1->First(); !MemTableEh1->Eof(); MemTableEh1->Next()) {
        MemTableEh1->Edit();
        MemTableEh1->FieldByName("index")->SetAsInteger(
            TabPosition(*TabControl1, MemTableEh1->FieldByName("name")->AsString()));
        MemTableEh1->Post();
    }
    MemTableEh1->SetRecNo(recNo);
    DBGridEh1->SetVisible(true);
}

void TForm2::SpeedButton1Click(TObject*) {
    const std::string name = MemTableEh1->FieldByName("name")->AsString();
    if (IsCommon(name)) {
        ShowMessage(kAlreadyCommon);
        return;
    }
    Modified = 1;
    TabControl1->Tabs()->Add(name);
    TabControl1->SetTabIndex(TabControl1->Tabs()->Count() - 1);
    MemTableEh1->Edit();
    MemTableEh1->FieldByName("index")->SetAsInteger(TabControl1->TabIndex());
    MemTableEh1->Post();
    FitTabStrip();
}

void TForm2::SpeedButton2Click(TObject* sender) {
    if (TabControl1->Tabs()->Count() == 0) {
        SpeedButton1Click(sender);
        return;
    }
    const std::string name = MemTableEh1->FieldByName("name")->AsString();
    if (IsCommon(name)) {
        ShowMessage(kAlreadyCommon);
        return;
    }
    Modified = 1;
    // With no tab chosen the template goes in front.
    const int at = std::max(0, TabControl1->TabIndex());
    TabControl1->Tabs()->Insert(at, name);
    TabControl1->SetTabIndex(at);
    FitTabStrip();
    Renumber();
}

void TForm2::SpeedButton3Click(TObject*) {
    if (TabControl1->TabIndex() < 0) {
        ShowMessage("    请选择一个常用模版！   ");
        return;
    }
    if (TabControl1->Tabs()->Count() == 1) {
        ShowMessage("    请至少保留一个常用模版！   ");
        return;
    }
    Modified = 1;
    TabControl1->Tabs()->Delete(TabControl1->TabIndex());
    FitTabStrip();
    Renumber();
}

void TForm2::SpeedButton9Click(TObject*) {
    const std::string name = Edit1->Text();
    if (Trim(name).empty()) {
        ShowMessage("请输入新的模板名称！");
        return;
    }
    const int recNo = MemTableEh1->RecNo();
    // Names stay unique: a template that already bears the name gives it up.
    if (MemTableEh1->Locate("name", Variant(name), Form1->LocateOpts)) {
        MemTableEh1->Edit();
        MemTableEh1->FieldByName("name")->SetAsString(name + "r");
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
    MemTableEh1->Locate("name", Variant(FirstCharacters(Edit2->Text(), 10)), loCaseInsensitive | loPartialKey);
}

void TForm2::TabControl1Change(TObject*) {
    if (TabControl1->TabIndex() < 0) return;
    const std::string caption = TabControl1->Tabs()->Strings(TabControl1->TabIndex());
    if (MemTableEh1->Locate("name", Variant(caption), Form1->LocateOpts)) Edit1->SetText(caption);
}

void TForm2::DBGridEh1CellClick(TColumnEh*) { Edit1->SetText(MemTableEh1->FieldByName("name")->AsString()); }

void TForm2::DBGridEh1ColExit(TObject*) {
    if (Modified != 1 || DBGridEh1->SelectedIndex() != 0) return;
    if (ADOQuery1->FieldByName("name")->AsString() == MemTableEh1->FieldByName("name")->AsString()) return;
    MemTableEh1->Edit();
    MemTableEh1->Post();
}

void TForm2::MemTableEh1AfterEdit(TDataSet*) { Modified = 1; }

void TForm2::MemTableEh1AfterPost(TDataSet*) {
    Modified = 1;
    const int index = MemTableEh1->FieldByName("index")->AsInteger();
    if (index >= 0 && index < TabControl1->Tabs()->Count())
        TabControl1->Tabs()->SetStrings(index, MemTableEh1->FieldByName("name")->AsString());
}

void TForm2::SaveChanges() {
    TForm1& main = *Form1;
    // Renames and positions go into report before the custom-area refresh reloads the copy.
    MemTableEh1->ApplyUpdates();
    if (ComponentTemplateRule() && main.ProviderMode == 1) mystd(0);
    CopyTabsToMainWindow();
    TIniFile ini(qlk::core::SettingsFile(main.AppDir));
    qlk::core::WriteList(ini, "sec", *TabControl1->Tabs());
}

void TForm2::SpeedButton4Click(TObject*) {
    if (TabControl1->Tabs()->Count() == 0) {
        ShowMessage("    请最少添加一个常用模版！   ");
        return;
    }
    if (Modified == 1) SaveChanges();
    Close();
}

void TForm2::SpeedButton5Click(TObject* sender) {
    if (Modified == 1) {
        if (Application->MessageBox("已经有更改，是否保存？", "提示", MB_YESNO) == IDYES) {
            SpeedButton4Click(sender);
            return;
        }
        TForm1& main = *Form1;
        CopyTabs(*main.TabControl1, *TabControl1);
        FitTabStrip();
        MemTableEh1->Close();
        MemTableEh1->Open();
        MemTableEh1->Last();
        if (TabControl1->TabIndex() >= 0) {
            const std::string caption = TabControl1->Tabs()->Strings(TabControl1->TabIndex());
            if (MemTableEh1->Locate("name", Variant(caption), main.LocateOpts)) Edit1->SetText(caption);
        }
        DBGridEh1->SetFocus();
    }
    Close();
}
