// 取消电子面单号: the order's waybill numbers go back to their provider and the order is cleared
// of them, also in the archive.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/domain/Housekeeping.h"
#include "core/MakerServer.h"
#include "core/OrderJobs.h"
#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "waybill/MainWindowPart.h"
#include "waybill/Transports.h"
#include "orders/domain/OrderTable.h"
#include "platform/data/KnownData.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "waybill/WaybillNumbers.h"
#include "waybill/domain/CancelNumbers.h"
#include "waybill/domain/NumberHolders.h"
#include "waybill/domain/WaybillRequest.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSteps.h"

namespace {

struct CancelOutcome {
    std::vector<std::string> messages;  // what the user reads, one per refused or failed request
    std::vector<std::string> accepted;  // the numbers the provider took back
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
        } else if (reply) {
            outcome_.accepted.push_back(number);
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

// The question before anything is given back: how many numbers, and the other orders that lose
// them too.
std::string CancelQuestion(const std::string& orderNo, const std::vector<std::string>& numbers,
                           const std::vector<qlk::waybill::NumberHolder>& others) {
    std::string text = "确定取消订单" + orderNo + "的" + std::to_string(numbers.size()) + "个电子面单号吗？";
    if (const std::string names = qlk::waybill::HolderNames(others); !names.empty())
        text += "订单" + names + "也填有此单号，将一并清除。";
    return text + "取消后单号退回快递公司，不能再用于打印和发货。";
}

// What the seller must know when the data was switched under the cancel: the provider has the
// numbers back, yet the order file was written nowhere, so an order of the new data may still hold them.
std::string ReturnedUnderASwitch(const std::vector<std::string>& accepted) {
    std::string numbers;
    for (const std::string& number : accepted) numbers += (numbers.empty() ? "" : "、") + number;
    if (numbers.empty())
        return "订单数据已被另一个程序恢复为备份中的数据，没有清除任何订单中的单号，请在订单列表重新读取后核对重试！";
    return "单号" + numbers +
           "已退回快递公司，不能再用于打印和发货。但订单数据已被另一个程序恢复为备份中的数据，没有清除任何订单中的"
           "这些单号：订单列表重新读取后，如仍有订单填有这些单号，请为其重新获取单号！";
}

}  // namespace

void TForm1::N10Click(TObject*) {
    if (!odedit()) return;
    // A list read before another program's restore names orders of the old data: it is read again
    // before anything is said of its rows.
    if (qlk::core::RefusedOnSwitchedData()) return;
    TMemTableEh& order = *MemTableEh1;
    // A line of a merged order holds no number of its own: the order's number is on its head.
    if (order.Active() && !order.IsEmpty() && !LocateOrderHead(*ADOConnection2, order, order, "取消单号")) return;
    if (!order.Active() || order.IsEmpty() || order.FieldByName("快递单号")->AsString().empty()) {
        ShowMessage("尚未获取单号，无需取消！");
        return;
    }
    TDataSet& courier = qlk::waybill::OrderTemplate(order.FieldByName("快递")->AsString());
    if (courier.FieldByName("group")->AsString() != "热敏") {
        ShowMessage("普通面单无需取消！");
        return;
    }
    const long long rowId = order.FieldByName("id")->AsLargeInt();
    const std::string numbersText = order.FieldByName("快递单号")->AsString();
    const std::vector<std::string> numbers = qlk::waybill::NumbersIn(numbersText);
    std::vector<qlk::waybill::NumberHolder> others;
    for (const std::string& number : numbers)
        for (qlk::waybill::NumberHolder& holder : qlk::waybill::OtherOrdersHolding(*ADOConnection2, rowId, number))
            others.push_back(std::move(holder));
    if (Application->MessageBox(CancelQuestion(order.FieldByName("订单号")->AsString(), numbers, others), "提示",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;

    const qlk::waybill::MainWindowPart window = WaybillWindowPart();
    Cancellation cancellation(RunSession(), window, courier);
    for (const std::string& number : qlk::waybill::NumbersToCancel(numbersText, courier.FieldByName("id")->AsString()))
        cancellation.Cancel(number);

    qlk::orders::FieldValues cleared;
    for (const char* column : qlk::waybill::WaybillColumns()) cleared.emplace_back(column, Variant(""));
    // An express-data order asks for its next number under a new order code.
    if (courier.FieldByName("numbo")->AsString() == "KT")
        cleared.emplace_back("付款方式",
                             Variant(qlk::waybill::NextSequence(order.FieldByName("付款方式")->AsString())));
    std::vector<std::string> archivedTids;
    if (order.FieldByName("outb")->AsInteger() == 2) archivedTids.push_back(order.FieldByName("tid")->AsString());
    try {
        qlk::orders::PostOrderEdit(RunSession(), cleared);
    } catch (const EDataSwitched& e) {
        // The program reads the new data and says so; the numbers the provider took back are named first.
        qlk::os::LogSwallowed("cancelled numbers not cleared: the order file was switched", e);
        ShowMessage(ReturnedUnderASwitch(cancellation.Outcome().accepted));
        return;
    }
    // A number given back is no parcel's any more, wherever it stood.
    std::vector<qlk::waybill::NumberHolder> changed;
    try {
        changed = qlk::waybill::TakeOutOfOtherRows(*ADOConnection2, rowId, numbers);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("cancelled numbers on other orders", e);
        ShowMessage("单号已取消，但其它填有此单号的订单未能清除，请点击查询刷新列表后在这些订单上取消单号！");
    }
    for (const qlk::waybill::NumberHolder& row : changed)
        if (row.outb == 2 && std::find(archivedTids.begin(), archivedTids.end(), row.tid) == archivedTids.end())
            archivedTids.push_back(row.tid);
    // Its label is void with its number, once the provider took the number back: the order leaves
    // the printed tabs until it has a new one. A refused cancel leaves the label standing.
    int unprinted = 0;
    if (cancellation.Outcome().allAccepted) {
        std::vector<std::string> numberless = {order.FieldByName("tid")->AsString()};
        for (const qlk::waybill::NumberHolder& row : changed) numberless.push_back(row.tid);
        try {
            unprinted = qlk::waybill::UnprintOrdersWithoutNumber(*ADOConnection2, numberless);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("unprinting an order whose numbers were cancelled", e);
            ShowMessage("单号已取消，但订单的打印状态未能更新，请点击查询刷新列表后核对！");
        }
    }
    if (!changed.empty() || unprinted > 0) {
        const int recNo = order.RecNo();
        qlk::orders::ReloadOrderList(RunSession());
        if (order.Active() && recNo >= 1 && recNo <= order.RecordCount()) order.SetRecNo(recNo);
    }
    for (const std::string& tid : archivedTids) {
        try {
            RecopyArchivedOrder(RunSession(), tid);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("archive copy of a cancelled order", e);
            ShowMessage("单号已清除，但历史订单中的这个订单未能同步更新，请关闭其它使用数据库的程序后重新打开软件！");
            break;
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
