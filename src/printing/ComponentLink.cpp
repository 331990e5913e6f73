// Linking the local print component of the current provider: found by its program path in
// deploy.ini, running when it answers the WebSocket handshake, started when it does not.
#include "contents/Unit8.h"
#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/printlink/PrinterLibrary.h"
#include "printing/Unit5.h"
#include "printing/domain/PrintComponents.h"
#include "shops/Unit9.h"

using qlk::printing::PrintComponent;

namespace {

// A component that is running answers the handshake at once on this machine.
constexpr std::chrono::milliseconds kProbeTimeout{1500};

std::string& FolderOf(PrintComponent component) {
    return component == PrintComponent::Cainiao ? Form9->CnClientDir : Form9->PddClientDir;
}

}  // namespace

bool TForm5::initcn() {
    const PrintComponent mine = qlk::printing::ComponentOf(Form1->ProviderMode);
    const PrintComponent other = mine == PrintComponent::Cainiao ? PrintComponent::Pinduoduo : PrintComponent::Cainiao;
    auto handle = [this](PrintComponent c) -> qlk::printlink::PrinterLibrary*& {
        return c == PrintComponent::Cainiao ? CnLibrary : PddLibrary;
    };
    if (Exchange.LinkedPrintComponent == static_cast<int>(other)) {
        if (handle(other)) {
            handle(other)->closePrinterManager();
            handle(other) = nullptr;
        }
        handle(mine) = nullptr;
        FolderOf(mine).clear();
    }
    Exchange.LinkedPrintComponent = static_cast<int>(mine);
    if (!FolderOf(mine).empty()) return true;

    const qlk::printing::ComponentPlace place = qlk::printing::PlaceOf(mine, Deploy());
    if (place.program.empty() || !FileExists(place.program)) {
        if (Application->MessageBox(qlk::printing::InstallQuestion(mine), "提示", MB_YESNO) == IDYES)
            Form8->CppWebBrowser2->Navigate(qlk::printing::InstallerAddress(mine, Deploy()));
        return false;
    }
    const std::string folder = ExtractFilePath(place.program);
    if (!qlk::printlink::ComponentListening(place.link, kProbeTimeout)) {
        if (!qlk::os::StartProgram({place.program, place.arguments, folder}))
            qlk::os::Log("print component: its program could not be started");
        ShowMessage(qlk::printing::NotRunningMessage(mine));
        FolderOf(mine).clear();
        return false;
    }
    FolderOf(mine) = folder + "output";
    if (!handle(mine)) {
        if (!library_) library_ = std::make_unique<qlk::printlink::PrinterLibrary>();
        handle(mine) = library_.get();
        LinkEntryPoints = library_.get();
        LinkEntryPoints->initPrinterManager(place.link);
        LinkEntryPoints->setRecvDataCallback(OnPrintClientData);
    }
    Form9->ScrollBox1->Hide();
    return true;
}
