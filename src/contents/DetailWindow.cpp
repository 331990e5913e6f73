// What the order-detail window does itself: the flag picker, saving flag and seller memo (with
// the archive copy of an archived order), the buyer's messenger page and the couriers that reach
// the address.
#include <QByteArray>

#include <exception>
#include <string>
#include <vector>

#include "contents/Unit7.h"
#include "contents/domain/CourierReach.h"
#include "core/Failures.h"
#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "orders/domain/OrderTable.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace {

void Append(TMemo* memo, const std::string& text) { memo->SetText(memo->Text() + text); }

}  // namespace

void TForm7::ShowFlagLook(int flag, TImage* look) {
    TImage* const overlays[] = {Image4, Image5, Image6, Image7, Image8};
    if (flag >= 1 && flag <= 5) overlays[flag - 1]->Picture()->Assign(look->Picture());
}

void TForm7::FlagClick(int flag) {
    if (Image1->Tag() == flag) {
        ShowFlagLook(flag, Image3);
        Image1->SetTag(0);
        return;
    }
    ShowFlagLook(flag, Image2);
    ShowFlagLook(Image1->Tag(), Image3);
    Image1->SetTag(flag);
}

void TForm7::Image4Click(TObject*) { FlagClick(1); }
void TForm7::Image5Click(TObject*) { FlagClick(2); }
void TForm7::Image6Click(TObject*) { FlagClick(3); }
void TForm7::Image7Click(TObject*) { FlagClick(4); }
void TForm7::Image8Click(TObject*) { FlagClick(5); }

void TForm7::SpeedButton2Click(TObject*) {
    if (!Form1->odedit()) return;
    // The order shown was read before another program's restore: the window closes unwritten.
    if (Held.RefusedAsStale()) return Hide();
    TADOQuery& orders = *Form1->ADOQuery1;
    const std::string orderNo = Edit1->Text();
    const bool found = orders.Active() && !orders.IsEmpty() && !orderNo.empty() &&
                       (orders.FieldByName("订单号")->AsString() == orderNo ||
                        orders.Locate("订单号", Variant(orderNo), Form1->LocateOpts));
    if (!found) {
        ShowMessage("订单列表中没有订单" + orderNo + "，旗帜和备注未保存，请重新查询后再修改！");
        return;
    }
    try {
        qlk::orders::StoreOf(Form1->RunSession())
            .WriteMarks(orders.FieldByName("id")->Value(), {Image1->Tag(), ComboBox1->Text()});
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("flag and memo of the detail window", e);
        ShowMessage("旗帜和备注未能保存，" + qlk::core::InOwnWords(e));
        return;
    }
    Form1->SetPrinterA();
}

void TForm7::SpeedButton17Click(TObject*) {
    const QByteArray buyer = QByteArray::fromStdString(Edit4->Text()).toPercentEncoding();
    CppWebBrowser1->Show();
    CppWebBrowser1->Navigate("file://" + Form1->AppDir + "wangw.dbc?id=" + buyer.toStdString());
}

void TForm7::CppWebBrowser1DocumentComplete(TObject*, const std::string& url) {
    // The page engine takes a file by its extension and shows this page's source as plain text;
    // the page is then written into the document as the HTML it is.
    if (url.find("wangw.dbc") == std::string::npos) return;
    const std::string& html = CppWebBrowser1->DocumentHtml();
    // Only the arrived document tells whether this engine took the file for text; a page it
    // rendered as HTML, or the rewritten one, is left as it is.
    if (html.find("<pre") == std::string::npos || html.find("&lt;!DOCTYPE") == std::string::npos) return;
    CppWebBrowser1->ExecScript(
        "(function(){var page=document.body.innerText;document.open();document.write(page);document.close();})();");
}

void TForm7::SpeedButton18Click(TObject*) {
    Memo1->Clear();
    Memo2->Clear();
    TADOConnection& orders = *Form1->ADOConnection2;
    const std::string listed = qlk::contents::CourierReachQuery(orders);
    std::string reply;
    try {
        const std::string address = qlk::core::FreeTextValue(Edit7->Text() + Edit8->Text() + Edit11->Text());
        reply = Form1->MakerServerRequest(Form1->Label61, "reacha.jsp", "adr=" + address + "&sn=" + listed);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("reachable couriers", e);
        ShowMessage("请检查网络是否已连接？");
        return;
    }
    const qlk::contents::CourierReach reach =
        qlk::contents::ReadCourierReach(orders, reply, Edit9->Text().find("村") != std::string::npos);
    Append(Memo1, reach.common);
    Append(Memo2, reach.others);
}
