#include "core/Settings.h"

#include "core/Unit1.h"
#include "platform/os/IniFiles.h"

void TForm1::LoadMainSettings() {
    using namespace qlk::core;
    TIniFile ini(SettingsFile(AppDir));
    TDBGridColumnsEh& columns = *DBGridEh1->Columns();
    const MainSettings settings = ReadMainSettings(ini, {s(39), columns.Count()});
    ImportMode = settings.importMode;
    PasteFormat = settings.pasteFormat;
    EntryItemSpec = settings.entryItemSpec;
    EntryRecognize = settings.entryRecognize;
    EntryMoreShown = settings.entryMoreShown;
    ExportFormat = settings.exportFormat;
    AutoNumberOnPreview = settings.autoNumberOnPreview;
    FirstRun = settings.firstRun;
    if (FirstRun == 1) ClearFirstRunMark(ini);
    DBLookupComboboxEh1->SetKeyValue(settings.lastShop);
    NoShipPrompt = settings.noShipPrompt;
    ShipPromptLinked = 0;
    CheckBox48->SetChecked(settings.shipPromptAfterPrint);
    TimeAscending = settings.timeAscending;
    DBGridEh1->SetRowHeight(settings.rowHeight);
    DBGridEh3->SetRowHeight(settings.rowHeight);
    Edit20->SetText(std::to_string(settings.keepDays));
    CheckBox47->SetChecked(settings.autoMerge);

    const int ppi = Screen->PixelsPerInch();
    for (int i = 0; i < columns.Count(); ++i) {
        const int width = ScaledColumnWidth(settings.columnWidths[i], settings.columnsPpi, ppi);
        if (width > 0) columns[i]->SetWidth(width);
    }
    Edit21->SetText(settings.lanServer);
}
