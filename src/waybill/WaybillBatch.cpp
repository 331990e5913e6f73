// The batch run: one row of the orders query per tick of Timer2, a number for every ticked order
// that has none, progress in the progress window and one report at the end.
#include <chrono>
#include <exception>

#include "core/Unit1.h"
#include "platform/data/ADO.h"
#include "core/Unit14.h"
#include "waybill/Unit12.h"
#include "waybill/WaybillReply.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSources.h"
#include "waybill/WaybillSteps.h"

namespace {

using namespace qlk::waybill;

const char* const kNumberNetworkFailed = "单号获取失败！请检查网络是否已连接？";

// The account, template, freight values and brand code as they were when the run started.
ApplyInputs runInputs;
// The order the grid shows when the run ends after refusals.
Variant returnOrderId;

constexpr std::chrono::milliseconds kSlice{100};
// The numbers of a slice's orders are committed together, and always before anything is shown.
bool groupedWrites = false;

void CommitRunWrites() {
    if (!groupedWrites) return;
    groupedWrites = false;
    Form1->ADOConnection2->CommitTrans();
}

enum class Outcome { Fetched, Refused, NoNumbersLeft, ExpressRefusal, TransportFailure };

struct FetchResult {
    Outcome outcome;
    std::string text;  // the reply or message a stop shows
};

FetchResult Refused(const std::string& reply) {
    return {NumbersUsedUp(reply) ? Outcome::NoNumbersLeft : Outcome::Refused, {}};
}

FetchResult FetchOrder(TForm1& main) {
    const PreparedRequest request = PrepareRequest(main, runInputs, kBatchRequest);
    if (!request.refusal.empty()) return {Outcome::Refused, {}};
    std::optional<std::string> reply;
    switch (main.ProviderMode) {
    case 1:
        reply = SendToProxy(main, "waybgeta.jsp", request.text, 2);
        if (!reply) return {Outcome::TransportFailure, "数据获取失败！请检查网络是否已连接？"};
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

}  // namespace

void TForm12::StartBatchRun(int ticked) {
    BatchFetchedCount = 0;
    BatchReturnRecNo = 1;
    BatchFailedCount = 0;
    TickedCount = std::to_string(ticked);
    returnOrderId = Variant();
    Form14->Label1->SetCaption("");
    Form14->SetCaption("数据处理中，请稍等...");
    Form14->Show();
    Form1->ADOQuery1->First();
    runInputs = CurrentInputs(*Form1);
    Timer2->SetEnabled(true);
}

// The timer gives no tick while one runs, so a box shown inside a tick cannot start another. A
// tick goes on to the next rows for a short slice: the window stays responsive between ticks,
// and neither the timer's interval nor a commit per order puts a floor under each exchange.
void TForm12::Timer2Timer(TObject*) {
    TADOConnection& db = *Form1->ADOConnection2;
    // The express-data transport shows its own box inside an exchange: its orders commit singly.
    if (Form1->ProviderMode != 3 && !db.InTransaction()) {
        db.BeginTrans();
        groupedWrites = true;
    }
    const auto sliceEnd = std::chrono::steady_clock::now() + kSlice;
    try {
        do BatchStep();
        while (Timer2->Enabled() && std::chrono::steady_clock::now() < sliceEnd);
    } catch (...) {
        CommitRunWrites();
        throw;
    }
    CommitRunWrites();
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
        FetchResult result{Outcome::Refused, {}};
        try {
            if (orders.FieldByName("内件信息")->AsString().empty()) {
                // An order in refund without contents is passed over silently.
                if (!orders.FieldByName("退款")->AsString().empty()) {
                    orders.Next();
                    return;
                }
                StoreOrderValues(main, {{"内件信息", Variant(ComposeContents(main, orders))}}, false);
            }
            result = FetchOrder(main);
        } catch (const std::exception& e) {
            return stop(UnexpectedFailure("batch waybill run", e), true);
        }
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
