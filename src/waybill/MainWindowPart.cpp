/*
 * Bundles what the waybill commands need from the main window. The address, the tab caption and
 * the contents switches are read at the call, so later changes in the window don't reach a part
 * already built. The other members call back into the form through `this`, so the part must not
 * outlive it.
 */
#include "waybill/MainWindowPart.h"

#include <functional>

#include "core/Unit1.h"
#include "waybill/WaybillSteps.h"

qlk::waybill::MainWindowPart TForm1::WaybillWindowPart() {
    // The initializers have to keep the field order of MainWindowPart.
    return {.makerDataUrl = Label61->Caption(),
            .templateTab = qlk::waybill::TemplateTabCaption(*TabControl1),
            .contents = {CheckBox40->Checked(), CheckBox41->Checked(), CheckBox42->Checked(), CheckBox43->Checked()},
            .linkDigest = std::bind_front(&TForm1::Md5Basegw, this),
            .editOrder = [this] { MenuItem3Click(nullptr); },
            .getNumbers = [this] { N3Click(nullptr); },
            .searchBranch = [this] { return waybserch(); },
            .setUpAccount = [this] { SpeedButton7->Click(); },
            .manageShops = [this] { SpeedButton32->Click(); },
            .updateNumber = [this] { N15Click(nullptr); },
            .applyTemplateTab = [this] { TabControl1Change(nullptr); },
            .untickAll = [this] { CheckBox1->SetChecked(false); },
            .refreshShopList = [this] { RefreshShopList(); },
            .showRequest = [this](const std::string& text) { Memo1->SetText(text); },
            .handOverToUpdater = [this](const qlk::core::ESchemaMissing& missing) { UpdaterHandOver(missing); }};
}
