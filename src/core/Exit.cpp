// Shut-down: the exit question, the settings written back, the 24-hour exit, the keep-days
// arrows and the mark the sender-detail boxes set when edited.
#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "core/WindowLinks.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"

namespace qlk::core {

namespace {

// 24 * 60 * 60 * 1000 ms. The comparison below is strict, so a tick at exactly this distance does
// not count as a day yet.
constexpr std::uint64_t kDayMs = 86'400'000;

}  // namespace

// A day since the server's time was taken, or since the start without it.
bool DayHasPassed(const ServerLink& link, std::uint64_t startTick) {
    const std::uint64_t since = link.ServerClockTick != 0 ? link.ServerClockTick : startTick;
    // Subtracted as signed numbers: a start tick later than now gives a negative span, where
    // unsigned arithmetic would wrap to a huge one and end the program at once.
    const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount64()) - static_cast<std::int64_t>(since);
    return elapsed > static_cast<std::int64_t>(kDayMs);
}

}  // namespace qlk::core

void TForm1::WriteExitSettings() {
    using namespace qlk::core;
    TIniFile ini(SettingsFile(AppDir));
    ini.BeginUpdate();
    TDBGridColumnsEh& columns = *DBGridEh1->Columns();
    // Starts from the stored values, so a setting not assigned below goes back as it was read.
    MainSettings settings = ReadMainSettings(ini, {DBGridEh1->RowHeight(), columns.Count()});
    // Stored counting from 1: the first button, index 0, becomes 1, and no selection, index -1,
    // becomes 0.
    settings.downloadMode = RadioGroup1->ItemIndex() + 1;
    settings.printSerial = PrintSerial;
    KeptAsStored kept;
    // Without a current row there is no shop name to read, so the stored one is kept.
    kept.lastShop = !ADOQuerya->Active() || ADOQuerya->IsEmpty();
    if (!kept.lastShop) settings.lastShop = ADOQuerya->FieldByName("用户名")->AsString();
    settings.templateTabs = TabControl1->Tabs()->ToVector();
    settings.regionLists = ComboBox10->Items()->ToVector();
    settings.regionListsOther = ComboBox22->Items()->ToVector();
    settings.keepDays = KeepDaysToStore(Edit20->Text(), settings.keepDays);
    settings.pasteFormat = PasteFormat;
    settings.entryItemSpec = EntryItemSpec;
    settings.entryRecognize = EntryRecognize;
    settings.entryMoreShown = EntryMoreShown;
    settings.autoNumberOnPreview = AutoNumberOnPreview;
    settings.timeAscending = TimeAscending;
    settings.rowHeight = DBGridEh1->RowHeight();
    settings.columnsPpi = Screen->PixelsPerInch();
    for (int i = 0; i < columns.Count(); ++i) settings.columnWidths[i] = columns[i]->Width();
    settings.autoMerge = CheckBox47->Checked();
    const WindowLinks& links = Links();
    // An update that started with the program leaves the import and export choices as they were.
    kept.importMode = Form3->UpdateMode == 1;
    if (!kept.importMode)
        settings.importMode = links.chosenImportMode ? links.chosenImportMode(ImportMode) : ImportMode;
    settings.senderPerShop = CheckBox56->Checked();
    WriteMainSettings(ini, settings, kept);

    if (links.writeTemplateSettings) links.writeTemplateSettings(ini);
    if ((FilterWordsChanged == 1 || ContentsFormatChanged == 1) && links.writeContentsSettings) {
        // The callback takes no argument and finds the file being written through this pointer.
        OpenSettings = &ini;
        links.writeContentsSettings();
        OpenSettings = nullptr;
    }
    if (!kept.importMode && links.writeExportSettings) links.writeExportSettings(ini);
    if (links.writePrintSettings) links.writePrintSettings(ini);
    // Must follow all the writers above, since what they put into the batch reaches the file here.
    ini.UpdateFile();
}

void TForm1::FormCloseQuery(TObject*, bool& canClose) {
    if (QuietExit == 0 && Form3->UpdateMode < 1 &&
        Application->MessageBox("确定要退出程序吗？", "提示信息", MB_YESNO) == IDNO) {
        canClose = false;
        return;
    }
    // Comes after the question, so that a declined exit leaves the print engine usable.
    ReleasePrintEngine();
    try {
        WriteExitSettings();
    } catch (const std::exception& e) {
        // The program still ends; the previous settings file stays as it was.
        qlk::os::LogSwallowed("settings not written at exit", e);
        ShowMessage("设置没有保存，下次启动将沿用原来的设置。请检查程序文件夹是否可以写入！");
    }
    ADOConnection1->Close();
    canClose = true;
}

void TForm1::Timer1Timer(TObject*) {
    if (!qlk::core::DayHasPassed(Link, StartTick)) return;
    // Stopped before the message, which keeps handling events while it is open: a further tick
    // would show it again.
    Timer1->SetEnabled(false);
    ShowMessage("您已经连续工作24个小时，点OK后将退出软件，如有必要请重新打开。");
    // Set before Close, whose close query would otherwise ask whether to exit.
    QuietExit = 1;
    Close();
}

// Only the sign of newValue matters; the count itself lives in the text box. Unreadable text
// counts as 1, so up gives 2 and down changes nothing. Up stops at 365 and down at 1.
void TForm1::UpDown1ChangingEx(TObject*, bool&, short newValue, TUpDownDirection) {
    const int days = StrToIntDef(Edit20->Text(), 1);
    if (newValue > 0) {
        if (days < 365) Edit20->SetText(std::to_string(days + 1));
    } else if (days > 1) {
        Edit20->SetText(std::to_string(days - 1));
    }
}

// Set by the key press itself, so a key that leaves the text unchanged marks it too.
void TForm1::Edit1KeyPress(TObject*, wchar_t&) { SenderEdited = 1; }
