/*
 * Moves the main window's stored choices between an ini file and one plain value object.
 * ReadMainSettings passes the object's initial values as defaults for many keys, so a missing key
 * leaves those fields as they were. WriteMainSettings puts a part of the fields back under the
 * same section and key names, so a key renamed in one function must be renamed in the other.
 * KeepDaysToStore turns typed text into a day count within the limits the reading side uses.
 */
#include "core/domain/MainSettings.h"

#include <algorithm>

#include "core/domain/Settings.h"
#include "platform/os/IniFiles.h"
#include "platform/text/Classes.h"
#include "platform/text/SysUtils.h"

namespace qlk::core {

namespace {

constexpr int kMaxKeepDays = 365;

// Counts from 0: a design of three columns uses col0, col1 and col2.
std::string ColumnKey(std::size_t column) { return "col" + std::to_string(column); }

std::vector<std::string> ListOf(const TIniFile& ini, const std::string& section) {
    TStringList list;
    ReadList(ini, section, &list);
    return list.ToVector();
}

void WriteListOf(TIniFile& ini, const std::string& section, const std::vector<std::string>& items) {
    TStringList list;
    list.Assign(items);
    WriteList(ini, section, list);
}

}  // namespace

MainSettings ReadMainSettings(const TIniFile& ini, const MainWindowDesign& design) {
    MainSettings s;
    s.downloadMode = ini.ReadInteger("secna", "radiog", s.downloadMode);
    s.printSerial = ini.ReadInteger("secna", "pnumb", s.printSerial);
    s.lastShop = ini.ReadString("secna", "lcomi", s.lastShop);
    // Only the exact text "1" switches this on; any other text reads as off.
    s.senderPerShop = ini.ReadString("secna", "item56", "0") == "1";
    s.templateTabs = ListOf(ini, "sec");
    s.regionLists = ListOf(ini, "secm");
    s.regionListsOther = ListOf(ini, "secms");
    // Clamped as read, so a start purges by the same days the exit will store.
    s.keepDays = std::clamp(ini.ReadInteger("secm", "days", s.keepDays), 1, kMaxKeepDays);
    s.importMode = ini.ReadInteger("pacid", "icsv", s.importMode);
    s.pasteFormat = ini.ReadInteger("pacid", "f10rd", s.pasteFormat);
    s.entryItemSpec = ini.ReadInteger("pacid", "f10ck2", s.entryItemSpec);
    s.entryRecognize = ini.ReadInteger("pacid", "f10ck3", s.entryRecognize);
    s.entryMoreShown = ini.ReadInteger("pacid", "f10m1", s.entryMoreShown);
    s.exportFormat = ini.ReadInteger("pacid", "f20rd", s.exportFormat);
    s.autoNumberOnPreview = ini.ReadInteger("pacid", "f2ck2", s.autoNumberOnPreview);
    s.noShipPrompt = ini.ReadInteger("pacid", "f29ck1", s.noShipPrompt);
    s.shipPromptAfterPrint = ini.ReadInteger("pacid", "f1ck48", 0) == 1;
    s.timeAscending = ini.ReadInteger("pacid", "tmod", s.timeAscending);
    // A missing key reads as on. A stored number other than 1 reads as off, and the next write
    // turns it into 0.
    s.autoMerge = ini.ReadInteger("pacid", "jid", 1) == 1;
    s.firstRun = ini.ReadInteger("secst", "start", s.firstRun);
    s.rowHeight = ini.ReadInteger("grid", "rowheight", design.rowHeight);
    s.columnsPpi = ini.ReadInteger("grid", "Pixels", s.columnsPpi);
    // The design's column count decides how many widths are read, whatever the file holds.
    for (int i = 0; i < design.columns; ++i) s.columnWidths.push_back(ini.ReadInteger("grid", ColumnKey(i), 0));
    s.lanServer = ini.ReadString("rname", "id", "");
    return s;
}

void ClearFirstRunMark(TIniFile& ini) { ini.WriteInteger("secst", "start", 0); }

void WriteMainSettings(TIniFile& ini, const MainSettings& s, const KeptAsStored& kept) {
    ini.WriteInteger("secna", "radiog", s.downloadMode);
    ini.WriteInteger("secna", "pnumb", s.printSerial);
    if (!kept.lastShop) ini.WriteString("secna", "lcomi", s.lastShop);
    WriteListOf(ini, "sec", s.templateTabs);
    WriteListOf(ini, "secm", s.regionLists);
    WriteListOf(ini, "secms", s.regionListsOther);
    // Written as given, without a clamp: the value must already be in range, as ReadMainSettings
    // and KeepDaysToStore leave it.
    ini.WriteInteger("secm", "days", s.keepDays);
    ini.WriteInteger("pacid", "f10rd", s.pasteFormat);
    ini.WriteInteger("pacid", "f10ck2", s.entryItemSpec);
    ini.WriteInteger("pacid", "f10ck3", s.entryRecognize);
    ini.WriteInteger("pacid", "f10m1", s.entryMoreShown);
    ini.WriteInteger("pacid", "f2ck2", s.autoNumberOnPreview);
    ini.WriteInteger("pacid", "tmod", s.timeAscending);
    ini.WriteInteger("grid", "rowheight", s.rowHeight);
    ini.WriteInteger("grid", "Pixels", s.columnsPpi);
    // Writes one key per entry, so an empty vector leaves the stored widths alone.
    for (std::size_t i = 0; i < s.columnWidths.size(); ++i) ini.WriteInteger("grid", ColumnKey(i), s.columnWidths[i]);
    ini.WriteInteger("pacid", "jid", s.autoMerge ? 1 : 0);
    if (!kept.importMode) ini.WriteInteger("pacid", "icsv", s.importMode);
    ini.WriteString("secna", "item56", s.senderPerShop ? "1" : "0");
}

int KeepDaysToStore(const std::string& text, int stored) {
    const int days = StrToIntDef(Trim(text), 0);
    // The conversion gives 0 both for "0" and for text that is no number, so the text itself
    // decides: "abc" returns `stored` unchanged, while "0" goes on to the clamp and becomes 1.
    // Likewise "400" becomes 365.
    if (days == 0 && Trim(text) != "0") return stored;
    return std::clamp(days, 1, kMaxKeepDays);
}

}  // namespace qlk::core
