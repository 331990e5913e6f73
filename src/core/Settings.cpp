#include "core/Settings.h"

#include "core/Unit1.h"
#include "platform/os/IniFiles.h"

namespace qlk::core {

void LoadMainSettings(TForm1& form) {
    TIniFile ini(SettingsFile(form.AppDir));
    TDBGridColumnsEh& columns = *form.DBGridEh1->Columns();
    const MainSettings settings = ReadMainSettings(ini, {TCustomForm::s(39), columns.Count()});
    form.ImportMode = settings.importMode;
    form.PasteFormat = settings.pasteFormat;
    form.EntryItemSpec = settings.entryItemSpec;
    form.EntryRecognize = settings.entryRecognize;
    form.EntryMoreShown = settings.entryMoreShown;
    form.ExportFormat = settings.exportFormat;
    form.AutoNumberOnPreview = settings.autoNumberOnPreview;
    form.FirstRun = settings.firstRun;
    if (form.FirstRun == 1) ClearFirstRunMark(ini);
    form.DBLookupComboboxEh1->SetKeyValue(settings.lastShop);
    form.NoShipPrompt = settings.noShipPrompt;
    form.ShipPromptLinked = 0;
    form.CheckBox48->SetChecked(settings.shipPromptAfterPrint);
    form.TimeAscending = settings.timeAscending;
    form.DBGridEh1->SetRowHeight(settings.rowHeight);
    form.DBGridEh3->SetRowHeight(settings.rowHeight);
    form.Edit20->SetText(std::to_string(settings.keepDays));
    form.CheckBox47->SetChecked(settings.autoMerge);

    const int ppi = Screen->PixelsPerInch();
    for (int i = 0; i < columns.Count(); ++i) {
        const int width = ScaledColumnWidth(settings.columnWidths[i], settings.columnsPpi, ppi);
        if (width > 0) columns[i]->SetWidth(width);
    }
    form.Edit21->SetText(settings.lanServer);
}

}  // namespace qlk::core
