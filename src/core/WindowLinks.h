#pragma once
// What the windows of core hand over to windows of the subsystems above them: the login's
// hand-offs, the shell's navigation and the exit's writes. The program's start connects them
// (app/WindowLinks.cpp); one left unconnected does nothing.
#include <functional>
#include <memory>
#include <string>

class TForm1;
class TIdHTTP;
class TIniFile;

namespace qlk::print {
class PrintRows;
}

namespace qlk::core {

// What the authorisation dialog is prepared with when the login offers it.
struct AuthorisationOffer {
    bool hideCourierChoice = false;
    int interfaceEntry = -1;  // entry of the dialog's interface choice, -1 keeps it
    std::string token;        // the code the maker's server holds for the shop
};

// The places in the main window's construction where the subsystems add their controls: after the
// order page's bars, the history page's dates, the settings page's shop boxes, the last page, and
// core's own controls.
enum class MainWindowPlace { OrderPage, HistoryPage, SettingsPage, PagesEnd, WindowEnd };

struct WindowLinks {
    // ---- main window
    // Adds the subsystems' controls and commands at `place`; the window cannot be made without it.
    std::function<void(TForm1&, MainWindowPlace)> buildMainWindow;

    // ---- login
    // Opens the authorisation dialog modally, prepared with the offer.
    std::function<void(const AuthorisationOffer&)> offerAuthorisation;
    // The phone number of a new main account, for the authorisation dialog.
    std::function<void(const std::string& phone)> newAccountPhone;
    // Runs as the users window is about to show the login dialog.
    std::function<void()> loginOpening;
    // OK of the progress window after an authorisation was fetched: the shop is re-authorised.
    std::function<void()> reauthoriseShop;

    // ---- start
    // Where the own print engine reads orders and records print marks.
    std::function<std::unique_ptr<qlk::print::PrintRows>()> printRows;

    // ---- shell
    // The client the help pages are fetched with.
    std::function<TIdHTTP*()> helpClient;
    std::function<bool()> shopsWindowShown;
    std::function<void()> openShops;
    std::function<void()> openImport;
    // Backup (`restore` false) or restore: the dialog titled `caption`.
    std::function<void(const std::string& caption, bool restore)> openBackup;
    // 打印后提示发货 changed; `prompt` is the ship window's own box.
    std::function<void(bool prompt)> shipPromptChanged;
    // 基础设置 reloads the on-sale goods list; 数据统计 fills its page.
    std::function<void()> reloadGoodsList;
    std::function<void()> openStatisticsPage;

    // ---- exit: settings kept by windows of other subsystems, written at their place in the file
    std::function<void(TIniFile&)> writeTemplateSettings;
    // The contents format and filter words, into the file TForm1::OpenSettings holds open.
    std::function<void()> writeContentsSettings;
    // The import choice to keep, from the stored one.
    std::function<int(int stored)> chosenImportMode;
    std::function<void(TIniFile&)> writeExportSettings;
    std::function<void(TIniFile&)> writePrintSettings;
};

WindowLinks& Links();

}  // namespace qlk::core
