// 下载: the entry to every order download. An interface mode, or a Taobao shop, starts the
// download thread; 普通抓取 for any other shop opens the seller-centre reader instead.
#include "core/OrderJobs.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "download/DownloadThread.h"
#include "download/Unit19.h"
#include "platform/net/Deploy.h"
#include "platform/vcl/Dialogs.h"
#include "shops/PageLaunch.h"

namespace {

// The sold-list status of each status-box entry, by its item index; 货到付款 (3) has none.
std::string SoldListStatus(int index) {
    switch (index) {
    case 0: return "PAID&tabCode=waitSend";
    case 1: return "SEND&tabCode=haveSendGoods";
    case 2: return "SUCCESS&tabCode=success";
    case 4: return "NOT_PAID&tabCode=waitBuyerPay";
    case 5: return "DROP&tabCode=closed";
    default: return {};
    }
}

// The reader's window, which the start could not build when deploy.ini lacks one of its
// addresses: then the missing key is named again, as the start named it.
TForm19& WebReader() {
    if (Form19) return *Form19;
    SellerCentreSites::FromDeploy();
    throw Exception("the web reader's window was not built");
}

// The seller-centre reader, for shops without an order interface in mode 普通抓取.
void OpenWebReader(int statusIndex) {
    TForm19& reader = WebReader();
    if (!qlk::shops::EmbeddedBrowserUsable()) {
        Application->MessageBox("需要安装IE10或以上浏览器才能使用本功能，建议在基础设置中使用接口获取授权!", "提示信息",
                                MB_OK);
        reader.Label3->SetCaption("IE浏览器版本过低！");
        reader.Label4->Show();
        reader.Show();
        return;
    }
    reader.CppWebBrowser2->SetAlign(alNone);
    reader.CppWebBrowser2->SetWidth(0);
    reader.Panel1->Hide();
    reader.SpeedButton2->Hide();
    reader.SpeedButton1->Hide();
    reader.SoldListQuery = SoldListStatus(statusIndex);
    // 货到付款 has no sold list of its own: the seller-admin address stands as its status.
    if (reader.SoldListQuery.empty()) reader.SoldListQuery = reader.Sites.listBase + "seller_admin.htm";
    reader.Label3->SetCaption("准备下载订单...");
    reader.Label4->Hide();
    // Shown first: showing starts the run's state, and the list's navigation is the run's own.
    reader.Show();
    reader.CppWebBrowser1->Navigate(reader.Sites.SoldListAddress(reader.SoldListQuery));
}

}  // namespace

void TForm1::CreateDownloadCommands() {
    SpeedButton10->OnClick = [this](TObject* s) { SpeedButton10Click(s); };
    SpeedButton12->OnClick = [this](TObject* s) { SpeedButton12Click(s); };
}

void TForm1::SpeedButton10Click(TObject*) {
    if (qlk::download::DownloadRunning(Download.DownloadThread)) {
        ShowMessage("订单正在下载中，请等这次下载完成后再试！");
        return;
    }
    EndFirstRunHighlight();
    qlk::core::SetProgramDateFormats();
    TDataSet& shop = *ADOQuerya;
    const bool hasShop = shop.Active() && !shop.IsEmpty();
    auto column = [&](const char* name) { return hasShop ? shop.FieldByName(name)->AsString() : std::string(); };
    const std::string type = column("type");
    const bool webMode = RadioGroup1->ItemIndex() == 0;
    if (DBLookupComboboxEh1->Text() == "admin" && ADOTable1->RecordCount() > 1 && RadioGroup1->ItemIndex() > 0) {
        ShowMessage("请先在上面下拉框中指定一个线上店铺！");
        return;
    }
    if ((type.empty() || type == "OTHERS") && webMode)
        ShowMessage(
            "首次使用可在基础设置-店铺管理中添加店铺。如不使用店铺接口可点击下方的<订单录入>或<订单导入>按钮或者使用普通抓取"
            "下载淘宝订单！");
    if (Download.FilterChanged == 1) SpeedButton22->Click();
    // The reader writes orders as the thread does: the same right, and the same turn.
    if (!odedit()) return;
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Download)) return;
    if (type != "TB" && webMode) {
        OpenWebReader(ComboBox5->ItemIndex());
        return;
    }
    if (column("sess").empty() && column("lb") != "全部") {
        ShowMessage("首次使用，请先添加店铺获取授权！");
        SpeedButton32->Click();
        return;
    }
    Form14->SetCaption("订单下载中，请耐心等待...");
    Form14->Show();
    ComboBox5->SetEnabled(false);
    Form14->Label1->SetLeft(s(50));
    ThreadStatusText = column("用户名") + "-已下载及更新验证订单数量：";
    qlk::download::StartDownloadRun(Download.DownloadThread, ThreadStatusText, TakeDownloadStart());
}
