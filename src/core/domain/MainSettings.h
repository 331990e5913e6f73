#pragma once
// The main window's own settings in daviz.dba, as values apart from the controls that show them:
// what start-up reads into the window and what the exit writes back. Other windows' keys of the
// same file stay theirs.
#include <string>
#include <vector>

class TIniFile;

namespace qlk::core {

struct MainSettings {
    // [secna]
    int downloadMode = 1;            // radiog: 订单下载模式, counted from 1
    int printSerial = 0;             // pnumb: the day's print serial as last stored
    std::string lastShop = "admin";  // lcomi
    bool senderPerShop = false;      // item56: 不同店铺分别打印寄件人信息
    // The template tabs [sec] and the region panel's saved lists [secm], [secms].
    std::vector<std::string> templateTabs, regionLists, regionListsOther;
    int keepDays = 1;  // [secm] days
    // [pacid]
    int importMode = 0;                 // icsv
    int pasteFormat = 1;                // f10rd
    int entryItemSpec = 0;              // f10ck2
    int entryRecognize = 1;             // f10ck3
    int entryMoreShown = 0;             // f10m1
    int exportFormat = 0;               // f20rd
    int autoNumberOnPreview = 0;        // f2ck2
    int noShipPrompt = 0;               // f29ck1
    bool shipPromptAfterPrint = false;  // f1ck48: 打印后提示发货
    int timeAscending = 0;              // tmod
    bool autoMerge = true;              // jid: 订单自动合并
    int firstRun = 0;                   // [secst] start
    // [grid]: the order grid's row height, the screen density its widths were saved at (0 for
    // the current one) and each column's width (0 for the design width).
    int rowHeight = 0;
    int columnsPpi = 0;
    std::vector<int> columnWidths;
    std::string lanServer;  // [rname] id

    bool operator==(const MainSettings&) const = default;
};

// What the window's design gives where the file holds nothing.
struct MainWindowDesign {
    int rowHeight = 0;
    int columns = 0;
};

// Every value above as the file holds it; a missing key or one that is no number gives the
// default (the design's row height, one width per design column).
MainSettings ReadMainSettings(const TIniFile& ini, const MainWindowDesign& design);

// A first run is seen once: start-up clears its mark.
void ClearFirstRunMark(TIniFile& ini);

// Keys the exit leaves as the file holds them, even absent: the last shop when no shop is
// chosen, the import mode while an update that started with the program runs.
struct KeptAsStored {
    bool lastShop = false;
    bool importMode = false;
};

// Writes what the exit keeps, in the exit's order: the download mode, print serial, last shop,
// the three lists, keep-days, the order form's and list's choices, the grid, automatic merging,
// the import mode and the sender choice. The export format, the ship prompts, the first-run
// mark and the LAN server are written where they change.
void WriteMainSettings(TIniFile& ini, const MainSettings& settings, const KeptAsStored& kept = {});

// Keep-days as the exit stores it: a whole number from 1 to 365; text that is no number keeps
// `stored`.
int KeepDaysToStore(const std::string& text, int stored);

}  // namespace qlk::core
