// 取消电子面单号: the order's waybill numbers go back to their provider and the order is cleared
// of them, also in the archive.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/Housekeeping.h"
#include "core/MakerServer.h"
#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "waybill/MainWindowPart.h"
#include "waybill/Transports.h"
#include "orders/domain/OrderTable.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "waybill/WaybillNumbers.h"
#include "waybill/domain/CancelNumbers.h"
#include "waybill/domain/WaybillRequest.h"
#include "waybill/WaybillSend.h"

namespace {

struct CancelOutcome {
    std::vector<std::string> messages;  // what the user reads, one per refused or failed request
    bool allAccepted = true;
};

class Cancellation {
public:
    Cancellation(qlk::core::Session& session, const qlk::waybill::MainWindowPart& window, TDataSet& courier)
        : session_(session), window_(window), courier_(courier) {
        if (session.ProviderMode == 4) qlk::waybill::LoadAccountPddPair(session.Link, Shop("type"));
    }

    void Cancel(const std::string& number) {
        const std::string code = courier_.FieldByName("code")->AsString();
        std::optional<std::string> reply;
        switch (session_.ProviderMode) {
        case 1:
            reply = Exchange("cancel1.jsp", [&] {
                return qlk::waybill::MakerServerPostWhilePainting(
                    session_, window_.makerDataUrl + "cancel1.jsp",
                    "sess=" + Shop("sess") + "&cp=" + code + "&outid=" + number);
            });
            break;
        case 2:
            reply = qlk::waybill::PostLinkGateway(
                session_.MakerClient(), window_.linkDigest, Shop("sesst"),
                qlk::waybill::CompactJson().Object().String("cpCode", code).String("waybillCode", number).End().Text(),
                "TMS_WAYBILL_DISCARD");
            // The transport has told the user of a failed exchange.
            if (!reply) outcome_.allAccepted = false;
            break;
        case 4:
            reply = Exchange("pdd.waybill.cancel", [&] {
                const qlk::core::PddApplication app = session_.Link.Pdd(Shop("sess"));
                const qlk::core::PddRouterCall call = qlk::core::BuildPddRouterCall(
                    app, "pdd.waybill.cancel", {{"waybill_code", number}, {"wp_code", code}},
                    session_.Link.ServerSeconds() - 28800);
                return qlk::core::ReplyText(qlk::waybill::PddCallWhilePainting(session_, app.gatewayUrl, call.body));
            });
            break;
        default:
            // A direct courier account gives its numbers back by itself.
            outcome_.allAccepted = false;
            return;
        }
        if (reply && !qlk::waybill::CancelAccepted(*reply)) {
            outcome_.messages.push_back(*reply);
            outcome_.allAccepted = false;
        }
    }

    const CancelOutcome& Outcome() const { return outcome_; }

private:
    std::string Shop(const char* column) {
        TDataSet& shop = session_.ShopTable();
        return shop.Active() && !shop.IsEmpty() ? shop.FieldByName(column)->AsString() : std::string();
    }

    template <typename Send>
    std::optional<std::string> Exchange(const char* what, Send send) {
        try {
            return Trim(send());
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed(std::string("waybill cancel ") + what, e);
            outcome_.messages.push_back(qlk::waybill::kNetworkFailed);
            outcome_.allAccepted = false;
            return std::nullopt;
        }
    }

    qlk::core::Session& session_;
    const qlk::waybill::MainWindowPart& window_;
    TDataSet& courier_;
    CancelOutcome outcome_;
};

// The archive's copy of the order is rebuilt from the working store's rows.
void RecopyArchivedOrder(qlk::core::Session& session, const std::string& tid) {
    TADOConnection& archive = session.BackupConnection();
    qlk::core::WorkingFileAttachment attached(archive, session.OrderConnection());
    const std::string columns = qlk::core::CopyColumns(archive, qlk::core::WorkingFileAttachment::Schema(), "main");
    TADOTransaction transaction(&archive);
    archive.Execute("delete from shou where tid=?", {Variant(tid)});
    archive.Execute("insert into shou (" + columns + ") select " + columns + " from " +
                        qlk::core::WorkingFileAttachment::Orders() + " where tid=?",
                    {Variant(tid)});
    transaction.Commit();
}

}  // namespace

void TForm1::N10Click(TObject*) {
    if (!odedit()) return;
    TMemTableEh& order = *MemTableEh1;
    if (!order.Active() || order.IsEmpty() || order.FieldByName("快递单号")->AsString().empty()) {
        ShowMessage("尚未获取单号，无需取消！");
        return;
    }
    TDataSet& courier = qlk::waybill::OrderTemplate(order.FieldByName("快递")->AsString());
    if (courier.FieldByName("group")->AsString() != "热敏") {
        ShowMessage("普通面单无需取消！");
        return;
    }
    const qlk::waybill::MainWindowPart window = WaybillWindowPart();
    Cancellation cancellation(RunSession(), window, courier);
    for (const std::string& number : qlk::waybill::NumbersToCancel(order.FieldByName("快递单号")->AsString(),
                                                                   courier.FieldByName("id")->AsString()))
        cancellation.Cancel(number);

    qlk::orders::FieldValues cleared = {
        {"快递", Variant("")},       {"快递单号", Variant("")}, {"cpcode", Variant("")},    {"集包地", Variant("")},
        {"集包地编码", Variant("")}, {"目的地", Variant("")},   {"目的地编码", Variant("")}};
    // An express-data order asks for its next number under a new order code.
    if (courier.FieldByName("numbo")->AsString() == "KT")
        cleared.emplace_back("付款方式",
                             Variant(qlk::waybill::NextSequence(order.FieldByName("付款方式")->AsString())));
    const std::string tid = order.FieldByName("tid")->AsString();
    const bool archived = order.FieldByName("outb")->AsInteger() == 2;
    qlk::orders::PostOrderEdit(RunSession(), cleared);
    if (archived) {
        try {
            RecopyArchivedOrder(RunSession(), tid);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("archive copy of a cancelled order", e);
            ShowMessage("单号已清除，但历史订单中的这个订单未能同步更新，请关闭其它使用数据库的程序后重新打开软件！");
        }
    }

    const CancelOutcome& outcome = cancellation.Outcome();
    if (outcome.allAccepted) return;
    for (const std::string& message : outcome.messages) ShowMessage(message);
    Application->MessageBox(
        "快件已揽收或超过每月最大取消量等其它原因都可能导致取消无效，如果已获取的单号没有揽收和实际"
        "使用，30日后仍然可以自动回充。",
        "提示信息", MB_OK);
}
