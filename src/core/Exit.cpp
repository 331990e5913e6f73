// Shut-down: the exit question, the settings written back, the 24-hour exit, the keep-days
// arrows and the mark the sender-detail boxes set when edited.
#include "core/Exit.h"

#include <algorithm>

#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "core/WindowLinks.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"

namespace qlk::core {

namespace {

constexpr std::uint64_t kDayMs = 86'400'000;
constexpr int kMaxKeepDays = 365;

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

int KeepDaysToStore(const std::string& text, int stored) {
    const int days = StrToIntDef(Trim(text), 0);
    if (days == 0 && Trim(text) != "0") return stored;
    return std::clamp(days, 1, kMaxKeepDays);
}

void WriteExitSettings(TForm1& form) {
    TIniFile ini(SettingsFile(form.AppDir));
    ini.BeginUpdate();
    ini.WriteInteger("secna", "radiog", form.RadioGroup1->ItemIndex() + 1);
    ini.WriteInteger("secna", "pnumb", form.PrintSerial);
    if (form.ADOQuerya->Active() && !form.ADOQuerya->IsEmpty())
        ini.WriteString("secna", "lcomi", form.ADOQuerya->FieldByName("用户名")->AsString());
    WriteList(ini, "sec", *form.TabControl1->Tabs());
    WriteList(ini, "secm", *form.ComboBox10->Items());
    WriteList(ini, "secms", *form.ComboBox22->Items());
    ini.WriteInteger("secm", "days", KeepDaysToStore(form.Edit20->Text(), ini.ReadInteger("secm", "days", 1)));
    const WindowLinks& links = Links();
    if (links.writeTemplateSettings) links.writeTemplateSettings(ini);
    ini.WriteInteger("pacid", "f10rd", form.PasteFormat);
    ini.WriteInteger("pacid", "f10ck2", form.EntryItemSpec);
    ini.WriteInteger("pacid", "f10ck3", form.EntryRecognize);
    ini.WriteInteger("pacid", "f10m1", form.EntryMoreShown);
    ini.WriteInteger("pacid", "f2ck2", form.AutoNumberOnPreview);
    ini.WriteInteger("pacid", "tmod", form.TimeAscending);
    ini.WriteInteger("grid", "rowheight", form.DBGridEh1->RowHeight());
    ini.WriteInteger("grid", "Pixels", Screen->PixelsPerInch());
    TDBGridColumnsEh& columns = *form.DBGridEh1->Columns();
    for (int i = 0; i < columns.Count(); ++i) ini.WriteInteger("grid", "col" + std::to_string(i), columns[i]->Width());
    ini.WriteInteger("pacid", "jid", form.CheckBox47->Checked() ? 1 : 0);
    if ((form.FilterWordsChanged == 1 || form.ContentsFormatChanged == 1) && links.writeContentsSettings) {
        form.OpenSettings = &ini;
        links.writeContentsSettings();
        form.OpenSettings = nullptr;
    }
    // An update that started with the program leaves the import and export choices as they were.
    if (Form3->UpdateMode != 1) {
        const int importMode = links.chosenImportMode ? links.chosenImportMode(form.ImportMode) : form.ImportMode;
        ini.WriteInteger("pacid", "icsv", importMode);
        if (links.writeExportSettings) links.writeExportSettings(ini);
    }
    if (links.writePrintSettings) links.writePrintSettings(ini);
    ini.WriteString("secna", "item56", Flag(form.CheckBox56->Checked()));
    ini.UpdateFile();
}

bool DayHasPassed(const TForm1& form) {
    const std::uint64_t since = form.Link.ServerClockTick != 0 ? form.Link.ServerClockTick : form.StartTick;
    const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount64()) - static_cast<std::int64_t>(since);
    return elapsed > static_cast<std::int64_t>(kDayMs);
}

}  // namespace qlk::core

void TForm1::FormCloseQuery(TObject*, bool& canClose) {
    if (QuietExit == 0 && Form3->UpdateMode < 1 &&
        Application->MessageBox("确定要退出程序吗？", "提示信息", MB_YESNO) == IDNO) {
        canClose = false;
        return;
    }
    ReleasePrintEngine();
    try {
        qlk::core::WriteExitSettings(*this);
    } catch (const std::exception& e) {
        // The program still ends; the previous settings file stays as it was.
        qlk::os::LogSwallowed("settings not written at exit", e);
        ShowMessage("设置没有保存，下次启动将沿用原来的设置。请检查程序文件夹是否可以写入！");
    }
    ADOConnection1->Close();
    canClose = true;
}

void TForm1::Timer1Timer(TObject*) {
    if (!qlk::core::DayHasPassed(*this)) return;
    Timer1->SetEnabled(false);
    ShowMessage("您已经连续工作24个小时，点OK后将退出软件，如有必要请重新打开。");
    QuietExit = 1;
    Close();
}

void TForm1::UpDown1ChangingEx(TObject*, bool&, short newValue, TUpDownDirection) {
    const int days = StrToIntDef(Edit20->Text(), 1);
    if (newValue > 0) {
        if (days < 365) Edit20->SetText(std::to_string(days + 1));
    } else if (days > 1) {
        Edit20->SetText(std::to_string(days - 1));
    }
}

void TForm1::Edit1KeyPress(TObject*, wchar_t&) { SenderEdited = 1; }
