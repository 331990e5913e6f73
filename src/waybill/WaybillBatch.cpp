// The batch run: the ticked orders of the list that have no number, numbered one after another on
// the dialog's timer, with progress in the progress window and one report at the end. The
// numbering itself, and keeping every number safe, is the windowless NumberBatch's.
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "core/Unit1.h"
#include "core/Unit14.h"
#include "platform/data/ADO.h"
#include "platform/os/Log.h"
#include "platform/vcl/Responsive.h"
#include "waybill/Unit12.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSources.h"
#include "waybill/WaybillSteps.h"
#include "waybill/domain/NumberBatch.h"

namespace {

using namespace qlk::waybill;
using Clock = std::chrono::steady_clock;

// A tick numbers orders for this long on the exchange thread, so the run's outcomes reach the
// window in a few hand-overs rather than two per order.
constexpr std::chrono::milliseconds kSlice{100};
// The progress line changes at most this often.
constexpr std::chrono::milliseconds kProgressEvery{100};

// What a run counts beside the dialog's counters, for its closing report.
struct RunTally {
    int unreadable = 0;
    int httpRefused = 0;
    int notSendable = 0;
    int heldElsewhere = 0;
    std::string notSendableReason;  // the first order's
    std::vector<KeptNumber> kept;
};

struct Run {
    std::unique_ptr<ProviderSender> sender;
    std::unique_ptr<NumberBatch> batch;
    RunTally tally;
    Variant returnOrderId;
    Clock::time_point lastProgress{};
    // What the orders of the last slice came to, in the list's order (none: the list has ended),
    // and the error that cut the slice short; the UI thread takes them once the slice is over.
    std::deque<std::optional<BatchEvent>> outcomes;
    std::exception_ptr failure;
};
std::unique_ptr<Run> run;

std::string ProgressText(const TForm12& dialog) {
    return "已获取单号数量：" + std::to_string(dialog.BatchFetchedCount) + "/" + dialog.TickedCount;
}

void ShowProgress(TForm12& dialog, bool now = false) {
    if (!now && Clock::now() - run->lastProgress < kProgressEvery) return;
    run->lastProgress = Clock::now();
    Form14->Progress(ProgressText(dialog));
}

// The ticked orders of the list without a number, in the list's order.
std::vector<long long> OrdersToNumber(TForm1& main) {
    std::vector<long long> ids;
    TDataSet& orders = *main.ADOQuery1;
    if (!orders.Active()) return ids;
    for (orders.First(); !orders.Eof(); orders.Next())
        if (orders.FieldByName("gid")->AsInteger() == 1 && orders.FieldByName("快递单号")->AsString().empty())
            ids.push_back(orders.FieldByName("id")->AsLargeInt());
    orders.First();
    return ids;
}

// The grid shows what the order file holds, on the order the run ends at.
void ShowStoredOrders(TForm1& main, const Variant& orderId, int recNo) {
    try {
        qlk::orders::ReloadOrderList(main);
        TDataSet& buffer = *main.MemTableEh1;
        if (!orderId.IsNull() && buffer.Locate("id", orderId)) return;
        if (recNo > 0 && recNo <= buffer.RecordCount()) buffer.SetRecNo(recNo);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("batch waybill run: reloading the list", e);
    }
}

// Writes what the run still holds and lets its claims go; a failure here leaves the numbers in
// the journal file, which the next run writes back.
void FinishBatch() {
    if (!run || !run->batch) return;
    try {
        run->batch->Finish();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("batch waybill run: writing the last numbers", e);
    }
    for (const KeptNumber& k : run->batch->Kept()) run->tally.kept.push_back(k);
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

// Why orders got no number, beyond the provider's plain refusals.
std::vector<std::string> FailureLines(const RunTally& t) {
    std::vector<std::string> lines;
    if (t.unreadable > 0)
        lines.push_back(std::to_string(t.unreadable) + "个订单没有取得单号：快递公司的回复无法识别，详情已记入日志。");
    if (t.httpRefused > 0)
        lines.push_back(std::to_string(t.httpRefused) +
                        "个订单没有取得单号：快递公司的服务器拒绝了请求，详情已记入日志。");
    if (t.notSendable > 0) lines.push_back(std::to_string(t.notSendable) + "个订单没有取号：" + t.notSendableReason);
    return lines;
}

// Orders passed over and numbers kept aside, which are no failures.
std::vector<std::string> OtherLines(const RunTally& t) {
    std::vector<std::string> lines;
    if (t.heldElsewhere > 0)
        lines.push_back(std::to_string(t.heldElsewhere) + "个订单正由另一台电脑获取单号，本次跳过。");
    for (const KeptNumber& k : t.kept)
        lines.push_back("订单" + k.issued.tradeNo + "的单号" + k.issued.number + "已保存在取号记录中：" +
                        ReasonText(k.reason) + "。");
    return lines;
}

// The count of failed orders at the end of a run. The advice on addresses and numbers fits the
// provider's refusals only; other failures are named by their own reasons.
std::string FailureMessage(int failed, const RunTally& t) {
    const std::string head = std::to_string(failed) + "个单号获取失败！";
    const std::vector<std::string> named = FailureLines(t);
    if (named.empty()) return head + "请检查地址是否规范以及可用单号数量。";
    const int refused = failed - t.unreadable - t.httpRefused - t.notSendable;
    std::string text = head;
    if (refused > 0)
        text += "\n" + std::to_string(refused) + "个订单没有取得单号：请检查地址是否规范以及可用单号数量。";
    return text + "\n" + Lines(named);
}

void ShowReport(const std::vector<std::string>& lines) {
    const std::string report = Lines(lines);
    if (!report.empty()) ShowMessage(report);
}

void ShowReport(const RunTally& t) {
    std::vector<std::string> lines = FailureLines(t);
    for (std::string& l : OtherLines(t)) lines.push_back(std::move(l));
    ShowReport(lines);
}

// Numbers orders on the exchange thread for a slice while the windows keep painting and take input
// only at the dialog's 取消 and close. The end of the list, a stop or an error ends the slice at once.
void NumberSlice(TForm12& dialog) {
    Run& slice = *run;
    const auto sliceEnd = Clock::now() + kSlice;
    std::atomic<int> fetched = 0;
    // A provider that keeps the run waiting is seen to be waited for.
    auto waiting = [&dialog, &fetched](int seconds) {
        Form14->Progress("已获取单号数量：" + std::to_string(dialog.BatchFetchedCount + fetched) + "/" +
                         dialog.TickedCount + "，等待回复" + std::to_string(seconds) + "秒");
    };
    qlk::vcl::RunWhilePainting(
        [&slice, &fetched, sliceEnd] {
            try {
                for (;;) {
                    std::optional<BatchEvent> event = slice.batch->Next();
                    const bool last = !event || event->stop != StopReason::None;
                    if (event && event->outcome == OrderOutcome::Fetched) ++fetched;
                    slice.outcomes.push_back(std::move(event));
                    if (last || Clock::now() >= sliceEnd) return;
                }
            } catch (...) {
                slice.failure = std::current_exception();
            }
        },
        {dialog.SpeedButton1, dialog.SpeedButton3}, waiting);
}

// Ends the run on an unexpected error: the numbers stay safe in the journal file, and the grid
// shows what the order file holds.
void StopOnFailure(TForm12& dialog, const std::exception& failure) {
    dialog.Timer2->SetEnabled(false);
    const std::string message = UnexpectedFailure("batch waybill run", failure);
    FinishBatch();
    Form14->Close();
    run.reset();
    ShowStoredOrders(*Form1, Variant(), 0);
    Application->MessageBox(message, "提示信息", MB_OK);
}

}  // namespace

void TForm12::StartBatchRun(int ticked) {
    TForm1& main = *Form1;
    // A run under way writes what it has before the new one starts over.
    if (run) {
        Timer2->SetEnabled(false);
        FinishBatch();
        run.reset();
    }
    BatchFetchedCount = 0;
    BatchReturnRecNo = 1;
    BatchFailedCount = 0;
    TickedCount = std::to_string(ticked);
    Form14->Label1->SetCaption("");
    Form14->SetCaption("数据处理中，请稍等...");
    Form14->Show();
    main.ADOQuery1->First();
    run = std::make_unique<Run>();
    try {
        // Numbers an earlier run or program could not write go into their orders first.
        if (const std::optional<RecoveryReport> recovered = RecoverNumbers(main))
            run->tally.kept = recovered->kept;
        else
            throw EDatabaseError("the order file has no waybill number journal");
        BatchSettings settings;
        settings.providerMode = main.ProviderMode;
        settings.inputs = CurrentInputs(main);
        settings.contents = MainContentsFormat(main);
        settings.templateTab = TemplateTabCaption(main);
        // Its exchanges go out on the exchange thread that numbers each slice.
        run->sender = std::make_unique<ProviderSender>(TakeProviderLink(main, "waybgeta.jsp"));
        run->batch =
            std::make_unique<NumberBatch>(StorePlaceOf(*main.ADOConnection2, main.Link), ProcessJournal(main.AppDir),
                                          *run->sender, std::move(settings), OrdersToNumber(main));
    } catch (const std::exception& e) {
        StopOnFailure(*this, e);
        return;
    }
    Timer2->SetEnabled(true);
}

// The timer gives no tick while one runs, so a box shown inside a tick cannot start another.
void TForm12::Timer2Timer(TObject*) {
    try {
        if (run && run->batch) NumberSlice(*this);
        do BatchStep();
        while (Timer2->Enabled() && run && !run->outcomes.empty());
        // The orders before an error count as they came.
        if (run && run->failure) std::rethrow_exception(std::exchange(run->failure, nullptr));
        if (run) ShowProgress(*this);
    } catch (const std::exception& e) {
        StopOnFailure(*this, e);
    }
}

void TForm12::BatchStep() {
    TForm1& main = *Form1;
    if (!run || !run->batch) {
        Timer2->SetEnabled(false);
        return;
    }
    if (run->outcomes.empty()) return;
    const std::optional<BatchEvent> event = std::move(run->outcomes.front());
    run->outcomes.pop_front();
    if (!event) {
        // The end of the list.
        Timer2->SetEnabled(false);
        FinishBatch();
        if (BatchFailedCount == 0 && main.MemTableEh1->Active()) BatchReturnRecNo = main.MemTableEh1->RecNo();
        const Variant returnOrder = BatchFailedCount == 0 ? Variant() : run->returnOrderId;
        // A run whose every order failed does not say that all numbers are there.
        Form14->Finish(BatchFetchedCount == 0 && BatchFailedCount == 0 ? "    单号已全部获取！" : ProgressText(*this));
        ShowStoredOrders(main, returnOrder, BatchReturnRecNo);
        Close();
        const RunTally tally = run->tally;
        run.reset();
        if (BatchFailedCount >= 1) {
            ShowMessage(FailureMessage(BatchFailedCount, tally));
            ShowReport(OtherLines(tally));
        } else {
            ShowReport(tally);
        }
        return;
    }
    RunTally& tally = run->tally;
    auto failed = [&] {
        ++BatchFailedCount;
        BatchReturnRecNo = main.ADOQuery1->RecNo();
        run->returnOrderId = Variant(event->orderId);
    };
    // A transport failure stops the run and counts nowhere.
    switch (event->stop == StopReason::TransportFailure ? OrderOutcome::Numbered : event->outcome) {
    case OrderOutcome::Fetched:
        ++BatchFetchedCount;
        ShowProgress(*this);
        break;
    case OrderOutcome::Refused: failed(); break;
    case OrderOutcome::Unreadable:
        failed();
        ++tally.unreadable;
        break;
    case OrderOutcome::HttpRefused:
        failed();
        ++tally.httpRefused;
        break;
    case OrderOutcome::NotSendable:
        failed();
        if (tally.notSendable++ == 0) tally.notSendableReason = event->text;
        break;
    case OrderOutcome::HeldElsewhere: ++tally.heldElsewhere; break;
    case OrderOutcome::PassedOver:
    case OrderOutcome::Numbered: break;
    }
    if (event->stop == StopReason::None) return;

    Timer2->SetEnabled(false);
    FinishBatch();
    const RunTally stopped = run->tally;
    const Variant returnOrder = run->returnOrderId;
    run.reset();
    // The grid shows the numbers the run stored before it stopped.
    ShowStoredOrders(main, returnOrder, BatchReturnRecNo);
    switch (event->stop) {
    case StopReason::NumbersUsedUp:
        // Every number that came before the stop, though the last ones were not shown yet.
        Form14->Finish(ProgressText(*this));
        ShowMessage("没有足够的可用单号数量！");
        main.CheckBox1->SetChecked(false);
        main.N3Click(nullptr);
        break;
    case StopReason::ExpressRefusal:
        Form14->Close();
        ShowMessage(event->text);
        break;
    case StopReason::AuthorisationRefused:
        Form14->Close();
        // No later order would fare better: the user is sent to authorise the account.
        ExplainRefusalCause(main, event->cause, event->text, RefusalWording::SingleOrder);
        break;
    case StopReason::TransportFailure:
        // The express-data transport tells of a lost connection in its own words first.
        if (main.ProviderMode == 3 && event->exchange != Exchanged::Kind::Refused) ShowMessage("网络连接错误！");
        Application->MessageBox(event->text, "提示信息", MB_OK);
        Form14->Close();
        break;
    case StopReason::None: break;
    }
    ShowReport(stopped);
}
