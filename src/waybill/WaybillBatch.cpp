// The batch run: one row of the orders query per tick of Timer2, a number for every ticked order
// that has none, progress in the progress window and one report at the end.
#include <chrono>
#include <exception>

#include "core/Unit1.h"
#include "platform/data/ADO.h"
#include "platform/os/Log.h"
#include "core/Unit14.h"
#include "waybill/Unit12.h"
#include "waybill/WaybillReply.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSources.h"
#include "waybill/WaybillSteps.h"

namespace {

using namespace qlk::waybill;

// The account, template, freight values and brand code as they were when the run started.
ApplyInputs runInputs;
// The order the grid shows when the run ends after refusals.
Variant returnOrderId;

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kSlice{100};
// While exchanges come back this fast, the writes of a slice share one commit: a commit of their
// own would put a floor under each exchange. After a slower one the next runs with no transaction
// open, so other clients of a shared order file never wait on the network.
constexpr std::chrono::milliseconds kQuickExchange{20};
// The open transaction of the run's grouped writes, always committed before anything is shown.
bool groupedWrites = false;
// Whether the run's last number request was quick; false before its first.
bool lastExchangeQuick = false;

void OpenRunWrites() {
    if (groupedWrites) return;
    Form1->ADOConnection2->BeginTrans();
    groupedWrites = true;
}

// A failed commit is rolled back, so the connection never stays in a transaction, and rethrown.
void CommitRunWrites() {
    if (!groupedWrites) return;
    groupedWrites = false;
    TADOConnection& db = *Form1->ADOConnection2;
    try {
        db.CommitTrans();
    } catch (...) {
        try {
            db.RollbackTrans();
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("batch waybill run: rollback after a failed commit", e);
        }
        throw;
    }
}

enum class Outcome { Fetched, Refused, NoNumbersLeft, ExpressRefusal, TransportFailure };

struct FetchResult {
    Outcome outcome;
    std::string text;  // the reply or message a stop shows
};

FetchResult Refused(const std::string& reply) {
    return {NumbersUsedUp(reply) ? Outcome::NoNumbersLeft : Outcome::Refused, {}};
}

FetchResult RequestOrderNumber(TForm1& main) {
    const PreparedRequest request = PrepareRequest(main, runInputs, kBatchRequest);
    if (!request.refusal.empty()) return {Outcome::Refused, {}};
    std::optional<std::string> reply;
    switch (main.ProviderMode) {
    case 1:
        reply = SendToProxy(main, "waybgeta.jsp", request.text, 2);
        if (!reply) return {Outcome::TransportFailure, kProxyNetworkFailed};
        break;
    case 2: reply = SendToLinkGateway(main, request.text, 2); break;
    case 4: reply = SendToPdd(main, request.text); break;
    case 3: {
        const std::string answer = main.waybgetk(request.text, "1007");
        if (answer == "err") return {Outcome::TransportFailure, kNumberNetworkFailed};
        const std::string clean = CleanExpressReply(answer);
        const std::optional<std::string> number = ExpressNumber(clean);
        if (!number) return {Outcome::ExpressRefusal, clean};
        TDataSet& order = *main.ADOQuery1;
        const RecipientRegion region{order.FieldByName("省")->AsString(), order.FieldByName("城市")->AsString(),
                                     order.FieldByName("区")->AsString()};
        const Routing routing = ExpressRouting(clean, runInputs.account.courier, region, request.districtIndex);
        StoreOrderValues(main, NumberedValues(main, number, routing, runInputs.tmpl.wpid), false);
        return {Outcome::Fetched, {}};
    }
    default: return {Outcome::Refused, {}};
    }
    if (!reply) return {Outcome::TransportFailure, kNumberNetworkFailed};
    const RequestStyle style = *StyleOf(main.ProviderMode);
    const std::optional<std::string> number = ReplyWaybillNumber(*reply, style);
    if (!number) return Refused(*reply);
    const WaybillTemplate& t = runInputs.tmpl;
    // A print-component template's replies carry print data, not routing.
    const bool printComponent = t.id.find("cn") != std::string::npos || t.zjid != 0;
    StoreOrderValues(main, NumberedValues(main, number, printComponent ? Routing{} : PlainRouting(*reply), t.wpid),
                     false);
    return {Outcome::Fetched, {}};
}

FetchResult FetchOrder(TForm1& main) {
    const auto start = Clock::now();
    FetchResult result = RequestOrderNumber(main);
    lastExchangeQuick = Clock::now() - start <= kQuickExchange;
    return result;
}

void ReloadBuffer(TForm1& main, int recNo) {
    TDataSet& buffer = *main.MemTableEh1;
    buffer.Close();
    buffer.Open();
    if (!returnOrderId.IsNull() && buffer.Locate("id", returnOrderId)) return;
    if (recNo > 0 && recNo <= buffer.RecordCount()) buffer.SetRecNo(recNo);
}

void ShowProgress(TForm12& dialog) {
    Form14->Progress("已获取单号数量：" + std::to_string(dialog.BatchFetchedCount) + "/" + dialog.TickedCount);
}

// Ends the run on an unexpected error: what the slice stored is kept when it can be committed, and
// the grid shows what the order file holds.
void StopOnFailure(TForm12& dialog, const std::exception& failure) {
    dialog.Timer2->SetEnabled(false);
    const std::string message = UnexpectedFailure("batch waybill run", failure);
    try {
        CommitRunWrites();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("batch waybill run: commit after a failure", e);
    }
    Form14->Close();
    try {
        // The orders query may hold values that were never stored.
        qlk::orders::ReloadOrderList(*Form1);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("batch waybill run: reloading the list after a failure", e);
    }
    Application->MessageBox(message, "提示信息", MB_OK);
}

}  // namespace

void TForm12::StartBatchRun(int ticked) {
    BatchFetchedCount = 0;
    BatchReturnRecNo = 1;
    BatchFailedCount = 0;
    TickedCount = std::to_string(ticked);
    returnOrderId = Variant();
    lastExchangeQuick = false;
    Form14->Label1->SetCaption("");
    Form14->SetCaption("数据处理中，请稍等...");
    Form14->Show();
    Form1->ADOQuery1->First();
    runInputs = CurrentInputs(*Form1);
    Timer2->SetEnabled(true);
}

// The timer gives no tick while one runs, so a box shown inside a tick cannot start another. A
// tick goes on to the next rows for a short slice: the window stays responsive between ticks,
// and the timer's interval puts no floor under each exchange.
void TForm12::Timer2Timer(TObject*) {
    TDataSet& orders = *Form1->ADOQuery1;
    const auto sliceEnd = Clock::now() + kSlice;
    try {
        do {
            // The express-data transport shows its own box inside an exchange: its orders commit
            // singly.
            if (Form1->ProviderMode != 3 && lastExchangeQuick && orders.Active() && !orders.Eof())
                OpenRunWrites();
            else
                CommitRunWrites();
            BatchStep();
        } while (Timer2->Enabled() && Clock::now() < sliceEnd);
        CommitRunWrites();
    } catch (const std::exception& e) {
        StopOnFailure(*this, e);
    }
}

void TForm12::BatchStep() {
    TForm1& main = *Form1;
    TDataSet& orders = *main.ADOQuery1;
    TDataSet& buffer = *main.MemTableEh1;

    auto stop = [&](const std::string& text, bool box) {
        Timer2->SetEnabled(false);
        CommitRunWrites();
        Form14->Close();
        if (box)
            Application->MessageBox(text, "提示信息", MB_OK);
        else
            ShowMessage(text);
    };

    if (!orders.Active() || orders.Eof()) {
        Timer2->SetEnabled(false);
        CommitRunWrites();
        if (BatchFailedCount == 0 && buffer.Active()) BatchReturnRecNo = buffer.RecNo();
        ReloadBuffer(main, BatchReturnRecNo);
        // The line says how many numbers came once any order was tried.
        Form14->Finish(Form14->Label1->Caption().empty() ? "    单号已全部获取！" : Form14->Label1->Caption());
        Close();
        if (BatchFailedCount >= 1)
            ShowMessage(std::to_string(BatchFailedCount) + "个单号获取失败！请检查地址是否规范以及可用单号数量。");
        return;
    }
    if (orders.FieldByName("gid")->AsInteger() == 1 && orders.FieldByName("快递单号")->AsString().empty()) {
        if (orders.FieldByName("内件信息")->AsString().empty()) {
            // An order in refund without contents is passed over silently.
            if (!orders.FieldByName("退款")->AsString().empty()) {
                orders.Next();
                return;
            }
            StoreOrderValues(main, {{"内件信息", Variant(ComposeContents(main, orders))}}, false);
        }
        const FetchResult result = FetchOrder(main);
        switch (result.outcome) {
        case Outcome::Fetched:
            ++BatchFetchedCount;
            ShowProgress(*this);
            break;
        case Outcome::Refused:
        case Outcome::NoNumbersLeft:
            ++BatchFailedCount;
            BatchReturnRecNo = orders.RecNo();
            returnOrderId = orders.FieldByName("id")->Value();
            buffer.Locate("id", returnOrderId);
            ShowProgress(*this);
            if (result.outcome == Outcome::Refused) break;
            Timer2->SetEnabled(false);
            CommitRunWrites();
            ReloadBuffer(main, BatchReturnRecNo);
            Form14->Finish(Form14->Label1->Caption());
            ShowMessage("没有足够的可用单号数量！");
            main.CheckBox1->SetChecked(false);
            main.N3Click(nullptr);
            return;
        case Outcome::ExpressRefusal:
            ++BatchFailedCount;
            BatchReturnRecNo = orders.RecNo();
            return stop(result.text, false);
        case Outcome::TransportFailure: return stop(result.text, true);
        }
    }
    orders.Next();
}
