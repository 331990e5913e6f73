// The batch run: the ticked orders of the list that have no number, numbered one after another on
// the dialog's timer, with progress in the progress window and one report at the end. A print's
// batch runs it over the orders it lacks numbers for and those whose held numbers the user agreed
// to replace, with 取消, and prints once it has ended. The
// numbering itself, and keeping every number safe, is the windowless NumberBatch's.
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "platform/data/ADO.h"
#include "platform/os/Log.h"
#include "platform/vcl/Responsive.h"
#include "waybill/MainWindowPart.h"
#include "waybill/Unit12.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSources.h"
#include "waybill/WaybillSteps.h"
#include "waybill/domain/BatchTally.h"
#include "waybill/domain/NumberBatch.h"

namespace {

using namespace qlk::waybill;
using Clock = std::chrono::steady_clock;

// A tick numbers orders for this long on the exchange thread, so the run's outcomes reach the
// window in a few hand-overs rather than two per order.
constexpr std::chrono::milliseconds kSlice{100};
// The progress line changes at most this often.
constexpr std::chrono::milliseconds kProgressEvery{100};

struct Run {
    std::unique_ptr<ProviderSender> sender;
    std::unique_ptr<NumberBatch> batch;
    BatchTally tally;
    Variant returnOrderId;
    Clock::time_point lastProgress{};
    // What the orders of the last slice came to, in the list's order (none: the list has ended),
    // and the error that cut the slice short; the UI thread takes them once the slice is over.
    std::deque<std::optional<BatchEvent>> outcomes;
    std::exception_ptr failure;
    // The run's turn among the jobs that write orders, for its life.
    qlk::core::OrderWriters::Hold turn;
    // A print's run: what prints once the list has ended, the orders it gave no new number, and
    // the user's 取消.
    TForm12::PrintAfterRun print;
    std::vector<long long> unnumbered;
    // A print's orders and those of them numbered: a stop leaves the rest unnumbered.
    std::vector<long long> asked;
    std::unordered_set<long long> fetched;
    bool cancelled = false;
};
std::unique_ptr<Run> run;
// A tick of the run is under way: a 取消 pressed meanwhile is taken once it is over.
bool ticking = false;

void ShowProgress(TForm12& dialog, bool now = false) {
    if (!now && Clock::now() - run->lastProgress < kProgressEvery) return;
    run->lastProgress = Clock::now();
    if (run->batch) run->tally.keptInstead = static_cast<int>(run->batch->Kept().size());
    Form14->Progress(ProgressText(run->tally, dialog.TickedCount));
}

// The ticked orders of the list without a number, in the list's order.
std::vector<long long> OrdersToNumber(TDataSet& orders) {
    std::vector<long long> ids;
    if (!orders.Active()) return ids;
    for (orders.First(); !orders.Eof(); orders.Next())
        if (orders.FieldByName("gid")->AsInteger() == 1 && orders.FieldByName("快递单号")->AsString().empty())
            ids.push_back(orders.FieldByName("id")->AsLargeInt());
    orders.First();
    return ids;
}

// The grid shows what the order file holds, on the order the run ends at.
void ShowStoredOrders(qlk::core::Session& session, const Variant& orderId, int recNo) {
    try {
        qlk::orders::ReloadOrderList(session);
        TDataSet& buffer = session.ListBuffer();
        if (!orderId.IsNull() && buffer.Locate("id", orderId)) return;
        if (recNo > 0 && recNo <= buffer.RecordCount()) buffer.SetRecNo(recNo);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("batch waybill run: reloading the list", e);
    }
}

// Writes what the run still holds and lets its claims go; a failure here leaves the numbers in
// the journal file, which the next run writes back.
void FinishBatch() {
    // The run ends here: its 取消 goes, and the progress window closes or shows the result.
    Form14->WithdrawCancel();
    if (!run || !run->batch) return;
    try {
        run->batch->Finish();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("batch waybill run: writing the last numbers", e);
    }
    for (const KeptNumber& k : run->batch->Kept()) run->tally.kept.push_back(k);
    run->tally.keptInstead = static_cast<int>(run->batch->Kept().size());
}

// The balance the subscription query reads, as the waybill dialog shows it; empty when unknown.
std::string BalanceLine(const MainWindowPart& window) {
    if (window.searchBranch() != 1) return {};
    const std::string balance = Form12->Label6->Caption();
    return balance.empty() || balance == "未知" ? std::string() : "\n" + Form12->Label3->Caption() + balance;
}

void ShowMessages(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) ShowMessage(message);
}

// Numbers orders on the exchange thread for a slice while the windows keep painting and take input
// only at the dialog's 取消 and close. The end of the list, a stop or an error ends the slice at once.
void NumberSlice(TForm12& dialog) {
    Run& slice = *run;
    std::vector<TControl*> allowed{dialog.SpeedButton1, dialog.SpeedButton3};
    if (slice.print) allowed.push_back(Form14->Button2);
    const auto sliceEnd = Clock::now() + kSlice;
    std::atomic<int> fetched = 0;
    // A provider that keeps the run waiting is seen to be waited for.
    auto waiting = [&dialog, &slice, &fetched](int seconds) {
        Form14->Progress(ProgressText(slice.tally, dialog.TickedCount, fetched) + "，等待回复" +
                         std::to_string(seconds) + "秒");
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
        allowed, waiting);
}

// Ends the run on an unexpected error: the numbers stay safe in the journal file, and the grid
// shows what the order file holds.
void StopOnFailure(TForm12& dialog, const std::exception& failure) {
    dialog.Timer2->SetEnabled(false);
    std::string message = UnexpectedFailure("batch waybill run", failure);
    FinishBatch();
    // The numbers in memory only, of this run or an earlier one, are lost if the program ends now.
    if (const std::string unwritten = UnwrittenText(ProcessJournal(Form1->RunSession().AppDir).Unwritten());
        !unwritten.empty())
        message += (message.empty() ? "" : "\n") + unwritten;
    Form14->Close();
    run.reset();
    ShowStoredOrders(Form1->RunSession(), Variant(), 0);
    if (!message.empty()) Application->MessageBox(message, "提示信息", MB_OK);
}

// The user's 取消 of a print's run: the numbers it got stay in their orders, nothing prints, and
// the progress window says how many came.
void CancelRun(TForm12& dialog) {
    dialog.Timer2->SetEnabled(false);
    FinishBatch();
    const BatchTally tally = run->tally;
    run.reset();
    ShowStoredOrders(Form1->RunSession(), Variant(), dialog.BatchReturnRecNo);
    Form14->Finish(ProgressText(tally, dialog.TickedCount));
}

}  // namespace

void TForm12::StartBatchRun(int ticked) { StartRun(ticked, std::nullopt, {}, {}); }

void TForm12::NumbersBeforePrint(std::vector<long long> orderIds, std::unordered_map<long long, std::string> replacing,
                                 PrintAfterRun print) {
    if (!TakeFreightValues()) return;
    const int count = static_cast<int>(orderIds.size());
    StartRun(count, std::move(orderIds), std::move(replacing), std::move(print));
}

void TForm12::StartRun(int ticked, std::optional<std::vector<long long>> orderIds,
                       std::unordered_map<long long, std::string> replacing, PrintAfterRun print) {
    qlk::core::Session& session = Form1->RunSession();
    const MainWindowPart window = Form1->WaybillWindowPart();
    // A print's run goes on to its print: the user is told which job runs.
    if (run && run->print && qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Numbers)) return;
    // A run under way writes what it has before the new one starts over.
    if (run) {
        Timer2->SetEnabled(false);
        FinishBatch();
        run.reset();
    }
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Numbers)) return;
    BatchReturnRecNo = 1;
    TickedCount = std::to_string(ticked);
    Form14->Label1->SetCaption("");
    Form14->SetCaption("数据处理中，请稍等...");
    Form14->Show();
    session.ListQuery().First();
    run = std::make_unique<Run>();
    run->turn = session.Writers.TryBegin(qlk::core::OrderJob::Numbers);
    run->print = std::move(print);
    if (run->print && orderIds) run->asked = *orderIds;
    // Pressed between two slices it ends the run at once, else once the slice is over.
    if (run->print)
        Form14->OfferCancel([this] {
            if (!run) return;
            run->cancelled = true;
            if (!ticking) CancelRun(*this);
        });
    try {
        // Numbers an earlier run or program could not write go into their orders first.
        if (const std::optional<RecoveryReport> recovered = RecoverNumbers(session, window.handOverToUpdater))
            run->tally.kept = recovered->kept;
        else
            throw EDatabaseError("the order file has no waybill number journal");
        BatchSettings settings;
        settings.providerMode = session.ProviderMode;
        settings.inputs = CurrentInputs(session);
        settings.contents = window.contents;
        settings.templateTab = window.templateTab;
        settings.replacing = std::move(replacing);
        // Its exchanges go out on the exchange thread that numbers each slice.
        run->sender = std::make_unique<ProviderSender>(
            TakeProviderLink(session, window.makerDataUrl + "waybgeta.jsp", window.linkDigest));
        run->batch = std::make_unique<NumberBatch>(
            StorePlaceOf(session.OrderConnection(), session.Link), ProcessJournal(session.AppDir), *run->sender,
            std::move(settings), orderIds ? std::move(*orderIds) : OrdersToNumber(session.ListQuery()));
    } catch (const std::exception& e) {
        StopOnFailure(*this, e);
        return;
    }
    Timer2->SetEnabled(true);
}

// The timer gives no tick while one runs, so a box shown inside a tick cannot start another.
void TForm12::Timer2Timer(TObject*) {
    ticking = true;
    try {
        if (run && run->batch) NumberSlice(*this);
        do BatchStep();
        while (Timer2->Enabled() && run && !run->outcomes.empty());
        // The orders before an error count as they came.
        if (run && run->failure) std::rethrow_exception(std::exchange(run->failure, nullptr));
        if (run && run->cancelled) CancelRun(*this);
        if (run) ShowProgress(*this);
    } catch (const std::exception& e) {
        StopOnFailure(*this, e);
    }
    ticking = false;
}

void TForm12::BatchStep() {
    qlk::core::Session& session = Form1->RunSession();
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
        const BatchTally tally = run->tally;
        if (tally.failed == 0 && session.ListBuffer().Active()) BatchReturnRecNo = session.ListBuffer().RecNo();
        const Variant returnOrder = tally.failed == 0 ? Variant() : run->returnOrderId;
        const PrintAfterRun print = std::move(run->print);
        std::vector<long long> unnumbered = std::move(run->unnumbered);
        if (run->batch)
            for (const KeptNumber& k : run->batch->Kept()) unnumbered.push_back(k.issued.orderId);
        // A print goes on to its batch window when every order got its number.
        if (print && tally.failed == 0)
            Form14->Hide();
        else
            Form14->Finish(FinishedText(tally, TickedCount));
        ShowStoredOrders(session, returnOrder, BatchReturnRecNo);
        Close();
        run.reset();
        ShowMessages(EndMessages(tally));
        if (print) print(unnumbered);
        return;
    }
    if (event->outcome != OrderOutcome::Fetched)
        run->unnumbered.push_back(event->orderId);
    else if (run->print)
        run->fetched.insert(event->orderId);
    switch (Tally(run->tally, *event)) {
    case TalliedAs::Fetched: ShowProgress(*this); break;
    case TalliedAs::Failed:
        BatchReturnRecNo = session.ListQuery().RecNo();
        run->returnOrderId = Variant(event->orderId);
        break;
    case TalliedAs::Neither: break;
    }
    if (event->stop == StopReason::None) return;

    Timer2->SetEnabled(false);
    FinishBatch();
    const BatchTally stopped = run->tally;
    const Variant returnOrder = run->returnOrderId;
    // Stopped by the service at one order (its numbers ran out), a print goes on with the orders
    // that hold theirs once the user is told; one refused or not reached is left out.
    const bool serviceStopped = event->stop == StopReason::NumbersUsedUp || event->stop == StopReason::ExpressRefusal;
    const PrintAfterRun print = serviceStopped ? std::move(run->print) : nullptr;
    std::vector<long long> unnumbered;
    for (long long id : run->asked)
        if (!run->fetched.contains(id)) unnumbered.push_back(id);
    for (const KeptNumber& k : run->batch->Kept()) unnumbered.push_back(k.issued.orderId);
    run.reset();
    // The grid shows the numbers the run stored before it stopped.
    ShowStoredOrders(session, returnOrder, BatchReturnRecNo);
    const MainWindowPart window = Form1->WaybillWindowPart();
    switch (event->stop) {
    case StopReason::NumbersUsedUp:
        // Every number that came before the stop, though the last ones were not shown yet.
        Form14->Finish(ProgressText(stopped, TickedCount));
        if (print) {
            // The ticked orders print: the balance is read again instead of the dialog offered.
            ShowMessage("没有足够的可用单号数量！" + BalanceLine(window));
            break;
        }
        ShowMessage("没有足够的可用单号数量！");
        window.untickAll();
        window.getNumbers();
        break;
    case StopReason::ExpressRefusal:
        Form14->Close();
        // The service's words, how many orders got their numbers, and the balance it gives now
        // in place of the one read before the run.
        ShowMessage(event->text + "\n" + ProgressText(stopped, TickedCount) + BalanceLine(window));
        break;
    case StopReason::AuthorisationRefused:
        Form14->Close();
        // No later order would fare better: the user is sent to authorise the account.
        ExplainRefusalCause(session, window, event->cause, event->text, RefusalWording::SingleOrder);
        break;
    case StopReason::TransportFailure:
        // The express-data transport tells of a lost connection in its own words first.
        if (session.ProviderMode == 3 && event->exchange != Exchanged::Kind::Refused) ShowMessage("网络连接错误！");
        Application->MessageBox(event->text, "提示信息", MB_OK);
        Form14->Close();
        break;
    case StopReason::None: break;
    }
    ShowMessages(StopMessages(stopped));
    if (print) print(unnumbered);
}
