// Connects core's windows to the windows above them that they hand over to.
#include "app/WindowLinks.h"

#include <QDir>
#include <initializer_list>

#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/WindowLinks.h"
#include "download/Unit29.h"
#include "exchange/Unit18.h"
#include "exchange/Unit20.h"
#include "exchange/Unit24.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "printing/EngineRows.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "shops/Unit6.h"
#include "shops/Unit9.h"

namespace qlk::app {

namespace {

void OfferAuthorisation(const qlk::core::AuthorisationOffer& offer) {
    // The dialog is prepared as it opens, so nothing of it changes while the login ends.
    if (offer.hideCourierChoice)
        for (TControl* control :
             std::initializer_list<TControl*>{Form6->RadioGroup3, Form6->RadioGroup4, Form6->Label63, Form6->Label3,
                                              Form6->Label4, Form6->Edit2, Form6->Panel3})
            control->Hide();
    if (offer.interfaceEntry >= 0) Form6->RadioGroup2->SetItemIndex(offer.interfaceEntry);
    if (!offer.token.empty()) {
        Form6->Panel13->Hide();
        Form6->Edit2->SetText(offer.token);
    }
    Form6->ShowModal();
}

void OpenBackup(const std::string& caption, bool restore) {
    Form24->Label1->SetCaption(caption);
    (restore ? Form24->RadioButton2 : Form24->RadioButton1)->SetChecked(true);
    Form24->Edit1->SetText(restore ? qlk::core::OfferedRestoreArchive(Form1->AppDir)
                                   : qlk::core::DefaultBackupArchive());
    Form24->Show();
}

void WritePrintSettings(TIniFile& ini) {
    if (!Form5) return;
    const TForm5& print = *Form5;
    ini.WriteString("kyset", "weit", print.Edit5->Text());
    ini.WriteString("kyset", "volu", print.Edit6->Text());
    ini.WriteString("kyset", "paym", print.Edit7->Text());
    ini.WriteString("kyset", "pacg", print.Edit8->Text());
    ini.WriteString("kyset", "payv", print.Edit9->Text());
    ini.WriteInteger("kyset", "detype", print.ComboBox2->ItemIndex());
    ini.WriteInteger("kyset", "prtype", print.ComboBox3->ItemIndex());
    ini.WriteInteger("kyset", "butype", print.ComboBox4->ItemIndex());
    ini.WriteInteger("kyset", "retype", print.ComboBox5->ItemIndex());
    ini.WriteInteger("kyset", "patype", print.ComboBox7->ItemIndex());
    ini.WriteString("kyset", "gotype", print.ComboBox6->Text());
}

void BuildMainWindow(TForm1& main, qlk::core::MainWindowPlace place) {
    using enum qlk::core::MainWindowPlace;
    switch (place) {
    case OrderPage: main.CreateOrderListControls(); break;
    case HistoryPage:
        main.CreateHistoryPageControls();
        main.CreateStatisticsPageControls();
        break;
    case SettingsPage: main.CreateContentsControls(); break;
    case PagesEnd:
        main.BindTemplateCommands();
        main.CreatePrintCommands();
        break;
    case WindowEnd:
        main.CreateWaybillGatewayControls();
        main.CreateWaybillCommands();
        main.CreateShopControls();
        main.CreateOrderEditingCommands();
        main.CreateDetailCommandControls();
        main.CreateDownloadCommands();
        break;
    }
}

}  // namespace

void ConnectWindows() {
    qlk::core::WindowLinks& links = qlk::core::Links();
    links.buildMainWindow = BuildMainWindow;
    links.offerAuthorisation = OfferAuthorisation;
    links.newAccountPhone = [](const std::string& phone) { Form6->Edit5->SetText(phone); };
    links.loginOpening = [] { Form9->Panel3->SetVisible(false); };
    links.reauthoriseShop = [] {
        if (Form31) Form31->SpeedButton5->Click();
    };

    links.printRows = [] { return std::make_unique<qlk::printing::EngineRows>(); };

    links.helpClient = [] { return Form2->IdHTTP1; };
    links.shopsWindowShown = [] { return Form31 && Form31->Visible(); };
    links.openShops = [] { Form31->Show(); };
    links.openImport = [] { Form18->Show(); };
    links.openBackup = OpenBackup;
    links.shipPromptChanged = [](bool prompt) {
        if (!Form29) return;
        Form29->CheckLinked = 0;
        Form29->CheckBox1->SetChecked(prompt);
        Form29->CheckLinked = 1;
    };

    links.writeTemplateSettings = [](TIniFile& ini) {
        if (Form2) ini.WriteInteger("pacid", "upd", Form2->UpDown1->Position());
    };
    links.chosenImportMode = [](int stored) {
        if (Form18 && Form18->RadioButton3->Checked()) return 3;
        if (Form18 && Form18->RadioButton1->Checked()) return 0;
        return stored;
    };
    links.writeExportSettings = [](TIniFile& ini) {
        if (Form20) ini.WriteInteger("pacid", "f20rd", Form20->RadioGroup1->ItemIndex());
    };
    links.writePrintSettings = WritePrintSettings;
    links.reloadGoodsList = [] { Form1->ReloadGoodsList(); };
    links.openStatisticsPage = [] { Form1->OpenStatisticsPage(); };
    links.writeContentsSettings = [] { Form1->setsave(); };
}

}  // namespace qlk::app
