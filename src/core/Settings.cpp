#include "core/Settings.h"

#include "core/Unit1.h"
#include "platform/os/IniFiles.h"

namespace qlk::core {

void LoadMainSettings(TForm1& form) {
    TIniFile ini(SettingsFile(form.AppDir));
    form.ImportMode = ini.ReadInteger("pacid", "icsv", 0);
    form.PasteFormat = ini.ReadInteger("pacid", "f10rd", 1);
    form.EntryItemSpec = ini.ReadInteger("pacid", "f10ck2", 0);
    form.EntryRecognize = ini.ReadInteger("pacid", "f10ck3", 1);
    form.EntryMoreShown = ini.ReadInteger("pacid", "f10m1", 0);
    form.ExportFormat = ini.ReadInteger("pacid", "f20rd", 0);
    form.AutoNumberOnPreview = ini.ReadInteger("pacid", "f2ck2", 0);
    form.FirstRun = ini.ReadInteger("secst", "start", 0);
    if (form.FirstRun == 1) ini.WriteInteger("secst", "start", 0);
    form.DBLookupComboboxEh1->SetKeyValue(ini.ReadString("secna", "lcomi", "admin"));
    form.NoShipPrompt = ini.ReadInteger("pacid", "f29ck1", 0);
    form.ShipPromptLinked = 0;
    form.CheckBox48->SetChecked(ini.ReadInteger("pacid", "f1ck48", 0) == 1);
    form.TimeAscending = ini.ReadInteger("pacid", "tmod", 0);
    const int rowHeight = ini.ReadInteger("grid", "rowheight", TCustomForm::s(39));
    form.DBGridEh1->SetRowHeight(rowHeight);
    form.DBGridEh3->SetRowHeight(rowHeight);
    form.Edit20->SetText(std::to_string(ini.ReadInteger("secm", "days", 1)));
    form.CheckBox47->SetChecked(ini.ReadInteger("pacid", "jid", 1) == 1);

    const int ppi = Screen->PixelsPerInch();
    const int savedPpi = ini.ReadInteger("grid", "Pixels", 0);
    TDBGridColumnsEh& columns = *form.DBGridEh1->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const int width = ScaledColumnWidth(ini.ReadInteger("grid", "col" + std::to_string(i), 0), savedPpi, ppi);
        if (width > 0) columns[i]->SetWidth(width);
    }
    form.Edit21->SetText(ini.ReadString("rname", "id", ""));
}

}  // namespace qlk::core
