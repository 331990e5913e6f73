// The grant and e-waybill activation pages of the authorisation window, and where they open.
#include "core/Unit1.h"
#include "platform/os/Files.h"
#include "platform/vcl/Dialogs.h"
#include "shops/GrantPages.h"
#include "shops/PageLaunch.h"
#include "shops/Unit6.h"
#include "shops/Unit9.h"

namespace {

using namespace qlk::shops;

// The default browser; when none opens, the user is told and may take the program's own
// browser, where the grant works the same.
void OpenInDefaultBrowser(const std::string& address) {
    if (OpenWithDefaultHandler(address)) return;
    // Without a usable embedded browser there is nothing to offer, so the user only gets advice
    // and the page stays unopened.
    if (!EmbeddedBrowserUsable())
        return void(ShowMessage("没有打开默认浏览器，请先安装浏览器，或选择“其它浏览器登录授权”后再试！"));
    if (Application->MessageBox("没有打开默认浏览器，是否用软件内置的浏览器打开这个页面？", "提示", MB_YESNO) == IDYES)
        Form9->OpenPage(address);
}

// The auxiliary browser when it is installed beside the program, else the default browser.
void OpenPreferringAuxiliary(bool auxiliaryWanted, const std::string& address) {
    const std::string& appDir = Form1->AppDir;
    // Both conditions must hold; a wanted but missing auxiliary browser falls back to the default
    // one without a message.
    if (auxiliaryWanted && FileExists(AuxiliaryBrowserProgram(appDir)))
        OpenWithAuxiliaryBrowser(appDir, address);
    else
        OpenInDefaultBrowser(address);
}

}  // namespace

// Chooses the page from RadioGroup2; with nothing selected, no page opens. Items 2 and 3 use the
// auxiliary browser only when RadioGroup1 is on its first choice, while items 0 and 1 ignore that
// group.
void TForm6::SpeedButton7Click(TObject*) {
    const GrantHosts hosts = GrantHosts::FromDeploy();
    switch (RadioGroup2->ItemIndex()) {
    case 0: OpenInDefaultBrowser(hosts.taobaoEntry); break;
    case 1:
        // Set before the question, so it is 1 whether the user goes on to register or to the grant
        // page.
        GrantPageOpened = 1;
        if (Application->MessageBox("若首次使用需先注册账号，是否需要注册一个新的菜鸟电子面单账号？", "提示",
                                    MB_YESNO) == IDYES) {
            Application->MessageBox(
                "即将通过浏览器打开注册页面，注册成功后请关闭浏览器，回到软件中重新点获取授权按钮！", "提示", MB_OK);
            const std::string address = CainiaoRegistrationEntry(MakerRoot(), Form1->DeviceCode);
            // A configured path is used only if the file still exists; otherwise registration goes
            // to the default browser.
            if (!OtherBrowserPath.empty() && FileExists(OtherBrowserPath))
                OpenWithOtherBrowser(OtherBrowserPath, address);
            else
                OpenInDefaultBrowser(address);
        } else {
            OpenPreferringAuxiliary(true, CainiaoGrantEntry(MakerRoot(), Form1->DeviceCode));
        }
        break;
    case 2: OpenPreferringAuxiliary(RadioGroup1->ItemIndex() == 0, PddShopGrantAddress(hosts, MakerRoot())); break;
    case 3: OpenPreferringAuxiliary(RadioGroup1->ItemIndex() == 0, PddWaybillGrantAddress(hosts, MakerRoot())); break;
    default: break;
    }
}

void TForm6::SpeedButton8Click(TObject*) {
    const GrantHosts hosts = GrantHosts::FromDeploy();
    const bool defaultBrowser = RadioGroup1->ItemIndex() == 1;
    // ActivationPageOpened is raised only for the default browser, not for a page shown in Form9.
    auto openChosen = [&](const std::string& address) {
        if (defaultBrowser) {
            ActivationPageOpened = 1;
            OpenInDefaultBrowser(address);
        } else {
            Form9->OpenPage(address);
        }
    };
    switch (RadioGroup2->ItemIndex()) {
    case 0: openChosen(TaobaoActivationOpened(hosts)); break;
    case 1: {
        const std::string code = Edit2->Text();
        // Unless the shop already holds a code, the text must be longer than 80 bytes and contain
        // no "http": 80 bytes are turned away, 81 pass.
        if (!ShopHoldsCainiaoCode() && (code.size() <= 80 || code.find("http") != std::string::npos)) {
            ShowMessage("请先获取授权，把授权码粘贴到下面文字框再点此按钮！");
            return;
        }
        if (defaultBrowser) ActivationPageOpened = 1;
        // Opens in the default browser whatever RadioGroup1 says; that choice only decides the
        // flag above.
        OpenInDefaultBrowser(CainiaoActivationOpened(hosts));
        break;
    }
    case 2: openChosen(PddActivationAddress(hosts)); break;
    default: break;
    }
}
