// The order menus' waybill entries, tracking a parcel and the Taobao e-waybill records page.
#include <map>
#include <string>

#include "contents/Unit8.h"
#include "core/Unit1.h"
#include "entry/Unit10.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/vcl/Dialogs.h"
#include "shops/GrantPages.h"
#include "waybill/WaybillNumbers.h"

// Ties menu items, the grid's key press and the order table's AfterPost to their handlers; until
// this has run, these events do not reach them. Some entries share one handler: N19 runs N1Click,
// N20 runs N2Click, and N28 runs N26Click with a null sender. Of the handlers below, one opens the
// records page in the default browser, while tracking builds a search address from the current
// order and its courier template and loads it in Form8's embedded browser.
void TForm1::CreateWaybillCommands() {
    N4->OnClick = [this](TObject* s) { N4Click(s); };
    N5->OnClick = [this](TObject* s) { N5Click(s); };
    N1->OnClick = [this](TObject* s) { N1Click(s); };
    N2->OnClick = [this](TObject* s) { N2Click(s); };
    N26->OnClick = [this](TObject* s) { N26Click(s); };
    N10->OnClick = [this](TObject* s) { N10Click(s); };
    N12->OnClick = [this](TObject* s) { N12Click(s); };
    N30->OnClick = [this](TObject* s) { N30Click(s); };
    N18->OnClick = [this](TObject* s) { N18Click(s); };
    N19->OnClick = [this](TObject* s) { N1Click(s); };
    N20->OnClick = [this](TObject* s) { N2Click(s); };
    N28->OnClick = [this](TObject*) { N26Click(nullptr); };
    N38->OnClick = [this](TObject* s) { N38Click(s); };
    N41->OnClick = [this](TObject* s) { N41Click(s); };
    DBGridEh1->OnKeyPress = [this](TObject* s, wchar_t& key) { DBGridEh1KeyPress(s, key); };
    MemTableEh1->AfterPost = [this](TDataSet* d) { MemTableEh1AfterPost(d); };
}

// The flag is set first, so that MenuItem3Click already finds it at 1.
void TForm1::N12Click(TObject*) {
    Form10->Modified = 1;
    MenuItem3Click(nullptr);
}

int TForm1::prefresh(int) { return 1; }

void TForm1::N41Click(TObject*) {
    TDataSet& shop = *ADOTable1;
    const std::string type = shop.Active() ? shop.FieldByName("type")->AsString() : "";
    // Either condition is enough: a shop with ver 1 passes whatever its type, and TB or TM passes
    // whatever its ver. A closed table leaves type empty and ends in the message.
    if ((shop.Active() && shop.FieldByName("ver")->AsInteger() == 1) || type == "TB" || type == "TM") {
        const std::string page = Deploy().Address("pages", "waybill_records");
        // A browser that fails to open is only logged; the user gets no message.
        if (!qlk::os::OpenDocument(page)) qlk::os::Log("default browser did not open the waybill records page " + page);
    } else {
        ShowMessage("需要通过淘宝天猫接口申请电子面单才能使用此功能！");
    }
}

namespace {

// Couriers the tracking site knows by another code than the template's.
std::string TrackingCode(const std::string& courierName, const std::string& templateCode) {
    static const std::map<std::string, std::string> kCodes = {{"安能", "ANE66"}, {"邮政", "POST"},  {"如风达", "RFD"},
                                                              {"跨越", "KYE"},   {"远成", "YCGWL"}, {"亚风", "AIR"},
                                                              {"龙邦", "LB"}};
    // The name must match exactly: 跨越 gives KYE whatever the template's code, while an unlisted
    // name keeps the template's code.
    const auto found = kCodes.find(courierName);
    return found != kCodes.end() ? found->second : templateCode;
}

}  // namespace

void TForm1::N38Click(TObject*) {
    TDataSet& order = *MemTableEh1;
    if (!order.Active() || order.IsEmpty()) return;
    TDataSet& courier = qlk::waybill::OrderTemplate(order.FieldByName("快递")->AsString());
    TForm8& site = *Form8;
    site.QueryText = courier.FieldByName("gname")->AsString();
    const std::string code = TrackingCode(site.QueryText, courier.FieldByName("code")->AsString());
    using qlk::shops::PercentEncode;
    const std::string home = Deploy().Address("pages", "tracking_home");
    // Both values are encoded so that a space or & inside them cannot break the query string.
    site.PageUrl = Deploy().Address("pages", "tracking_search") +
                   "?q=" + PercentEncode(order.FieldByName("快递单号")->AsString()) + "&cpcode=" + PercentEncode(code);
    site.CppWebBrowser1->Navigate(site.PageUrl);
    // Must follow Navigate, which reads the search address from this same field; set earlier, it
    // would load the home page instead.
    site.PageUrl = home;
    site.Show();
}
