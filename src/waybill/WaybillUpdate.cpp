// Updating an issued electronic waybill at its provider after the order changed, and keeping
// the print data the provider returns for the next print.
#include "waybill/domain/UpdateRequest.h"

#include <exception>
#include <optional>

#include "core/MakerServer.h"
#include "core/OrderJobs.h"
#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "waybill/MainWindowPart.h"
#include "waybill/Transports.h"
#include "orders/domain/OrderTable.h"
#include "platform/data/SameRow.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "shops/Unit2.h"
#include "waybill/Unit12.h"
#include "waybill/domain/NumberBatch.h"
#include "waybill/domain/NumberRequest.h"
#include "waybill/domain/WaybillReply.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSources.h"
#include "waybill/WaybillNumbers.h"

using namespace qlk::waybill;

namespace {

const char* const kInfoCaption = "提示信息";

// The template row the update reads; the template query returns to the current template when the
// command ends, unless it was left on the order's own template for the user.
class TemplateQueryPlace {
public:
    explicit TemplateQueryPlace(bool restore) : restore_(restore) {}
    ~TemplateQueryPlace() {
        if (restore_) qlk::data::LocateSameRow(*Form2->ADOQuery1, *Form2->MemTableEh1, "name");
    }
    void RestoreAtEnd() { restore_ = true; }

private:
    bool restore_;
};

// A direct courier account takes the template's courier, and the order asks for its number anew
// under its next order code.
void UpdateDirectCourierOrder(qlk::core::Session& session, const MainWindowPart& window) {
    TDataSet& account = session.ShopTable();
    account.Edit();
    account.FieldByName("快递")->SetAsString(Form2->MemTableEh1->FieldByName("code")->AsString());
    account.Post();
    window.refreshShopList();
    qlk::orders::PostOrderEdit(
        session, {{"付款方式", Variant(NextSequence(session.ListBuffer().FieldByName("付款方式")->AsString()))}});
    // This order alone asks for its new number, whatever else is ticked.
    const int callerMode = session.WaybillCallerMode;
    session.WaybillCallerMode = 1;
    Form12->SpeedButton5->Click();
    session.WaybillCallerMode = callerMode;
}

std::optional<std::string> SendUpdate(qlk::core::Session& session, const MainWindowPart& window, const ApplyInputs& in,
                                      const std::string& message, RequestStyle style) {
    try {
        switch (style) {
        case RequestStyle::CpCode:
            return qlk::waybill::MakerServerPostWhilePainting(session, window.makerDataUrl + "update1.jsp",
                                                              qlk::core::TaobaoProxyBody(in.account.sess, message));
        case RequestStyle::CpCodeCamel:
            // The transport tells the user of a failed exchange itself.
            return qlk::waybill::PostLinkGateway(session.MakerClient(), window.linkDigest, in.account.sesst, message,
                                                 "TMS_WAYBILL_UPDATE");
        case RequestStyle::WpCode: {
            LoadAccountPddPair(session.Link, session.ShopTable().FieldByName("type")->AsString());
            const qlk::core::PddApplication app = session.Link.Pdd(in.account.sess);
            const qlk::core::PddRouterCall call = qlk::core::BuildPddRouterCall(
                app, "pdd.waybill.update", {{"param_waybill_cloud_print_update_request", message, true}},
                session.Link.ServerSeconds() - 28800);
            return qlk::core::ReplyText(qlk::waybill::PddCallWhilePainting(session, app.gatewayUrl, call.body));
        }
        }
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("waybill update", e);
        Application->MessageBox(kNetworkFailed, kInfoCaption, MB_OK);
    }
    return std::nullopt;
}

void ReportOutcome(const std::string& reply, RequestStyle style) {
    if (UpdateAccepted(reply, style)) {
        Application->MessageBox("电子面单信息已同步更新！", kInfoCaption, MB_OK);
        return;
    }
    if (style == RequestStyle::WpCode) {
        Application->MessageBox(
            reply.find("不支持更新") != std::string::npos
                ? "部分快运单号不支持更新，请点右键取消单号后重新获取，未使用单号可在15-30日内自动回充。"
                : "更新失败!请检查快件是否已揽收或者检查。",
            kInfoCaption, MB_OK);
    } else if (reply.find("不允许删除或增加新的服务") != std::string::npos) {
        Application->MessageBox("不允许增加会减少代收货款等新的服务只能改变数额或其它信息。请取消单号后重新获取！",
                                kInfoCaption, MB_OK);
    } else if (reply.find("不允许更新子母件中的母件") != std::string::npos) {
        Application->MessageBox("部分快运单号无法更新，请点右键取消单号后重新获取，未使用可在15-30日内自动回充。",
                                kInfoCaption, MB_OK);
    } else {
        // The provider's own words at most; its whole reply is in the log.
        qlk::os::Log("waybill update refused: " + ReplyForLog(reply));
        const std::string said = PeerErrorText(reply);
        Application->MessageBox(!reply.empty() && !IsJsonObject(reply)
                                    ? "电子面单信息更新失败！快递公司的回复无法识别，详情已记入日志。"
                                : said.empty() ? "电子面单信息更新失败，请稍后重试！"
                                               : "电子面单信息更新失败！" + said,
                                kInfoCaption, MB_OK);
    }
}

}  // namespace

void TForm1::N15Click(TObject*) {
    if (!odedit()) return;
    TForm12& dialog = *Form12;
    const bool fromEngine = dialog.UpdateFromEngine == 1;
    // The engine's update runs inside the number request that already took its turn.
    if (!fromEngine && qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    // The engine's order is the one the list query stands on: a print run moves it past the grid's row.
    TDataSet& order = fromEngine ? static_cast<TDataSet&>(*ADOQuery1) : *MemTableEh1;
    const std::string number = order.Active() && !order.IsEmpty() ? order.FieldByName("快递单号")->AsString() : "";
    if (number.empty()) {
        ShowMessage("尚未获取单号，无需更新！");
        return;
    }
    TemplateQueryPlace place(fromEngine);
    TDataSet& located = OrderTemplate(order.FieldByName("快递")->AsString());
    TDataSet& current = CurrentTemplate();
    if (fromEngine && located.FieldByName("code")->AsString() != current.FieldByName("code")->AsString()) return;
    if (located.FieldByName("group")->AsString() != "热敏") {
        ShowMessage("普通面单无需更新！");
        return;
    }
    if (ProviderMode == 3) return UpdateDirectCourierOrder(RunSession(), WaybillWindowPart());
    const std::optional<RequestStyle> style = StyleOf(ProviderMode);
    if (!style || (!fromEngine && !ADOQuery1->Locate("id", order.FieldByName("id")->Value()))) return;
    if (*style == RequestStyle::WpCode || (*style == RequestStyle::CpCode && fromEngine))
        qlk::data::LocateSameRow(*Form2->ADOQuery1, current, "name");
    if (*style != RequestStyle::WpCode) place.RestoreAtEnd();

    ApplyInputs in = CurrentInputs(RunSession());
    // The template query now stands on the template the message is for: the order's own, or the current one.
    in.tmpl = ReadTemplate(*Form2->ADOQuery1);
    // A GBK peer would print "?" for what it cannot carry: the update is not sent.
    if (const auto found = FindUncarriable(in, ProviderMode)) {
        Application->MessageBox("订单的" + found->field + "含有快递公司系统无法识别的字符“" + found->character +
                                    "”，电子面单信息没有更新。请修改订单，删除或替换该字符后再试！",
                                kInfoCaption, MB_OK);
        return;
    }
    const std::string message = BuildUpdateRequest(in, number, *style);
    const std::optional<std::string> reply = SendUpdate(RunSession(), WaybillWindowPart(), in, message, *style);
    if (!reply) return;
    if (HasPrintData(*reply)) dialog.EncryptedPrintData = WaybillPrintData(*reply);
    if (*style == RequestStyle::WpCode || !fromEngine) ReportOutcome(*reply, *style);
}
