#include "contents/MergeThread.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "contents/ContentsSettings.h"
#include "contents/domain/Merge.h"
#include "contents/domain/OwedMerge.h"
#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "orders/domain/OrderTable.h"
#include "platform/data/KnownData.h"
#include "platform/os/Log.h"
#include "platform/vcl/ExtCtrls.h"

namespace qlk::contents {

namespace {

// A start that came while a run or another writer of the orders was going: the OrdersChanged it
// asked for, and its request.
bool startWaits = false;
int pendingOrdersChanged = 0;
MergeRequest pendingRequest;
// The run under way in the table of the jobs that write orders.
qlk::core::OrderWriters::Hold runningHold;
// What the next run started leaves in the progress window at its end, and what it is asked.
std::string pendingEndText;
MergeRequest nextRequest;

// Two closing texts, one a line.
std::string JoinedText(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "\n" + second;
}

// A waiting start joined by another: the orders of both, or every order when either asks so.
void JoinWaiting(MergeRequest more) {
    if (!startWaits) {
        pendingRequest = std::move(more);
        return;
    }
    if (pendingRequest.orders.empty() || more.orders.empty())
        pendingRequest.orders.clear();
    else
        pendingRequest.orders.insert(pendingRequest.orders.end(), more.orders.begin(), more.orders.end());
    if (more.afterList)
        pendingRequest.afterList = [first = std::move(pendingRequest.afterList), then = std::move(more.afterList)] {
            if (first) first();
            then();
        };
    pendingRequest.closingText = JoinedText(pendingRequest.closingText, more.closingText);
    pendingRequest.endsEditing = pendingRequest.endsEditing || more.endsEditing;
}

// The order file the window works on and the stamp of its data; nothing when the file is not open
// or the data was switched under the window, whose take of the new data asks nothing of the old.
std::optional<std::pair<std::string, std::int32_t>> DataOfWindow() {
    try {
        if (!Form1->ADOConnection2->Connected() || Form1->RunSession().DataSwitched()) return std::nullopt;
        return std::make_pair(Form1->ADOConnection2->DatabaseFile().string(),
                              qlk::data::StampOf(*Form1->ADOConnection2));
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("the order file's stamp for the record of a merge owed", e);
        return std::nullopt;
    }
}

std::string MergeOwedOfWindowData() {
    const auto data = DataOfWindow();
    return data ? MergeOwed(data->first, data->second) : std::string();
}

using OnUi = std::function<void(const std::function<void()>&)>;

// The run; `onUi` hands window work to the UI thread.
void RunMerge(TLabel* label, const std::string& statusText, const std::string& endText, const MergeRequest& request,
              const OnUi& onUi, const std::atomic<bool>* stop) {
    MergeSettings settings;
    std::uint64_t turn = 0;
    std::string owed;  // the asking of a merge this run pays once it ends whole
    onUi([&] {
        turn = qlk::core::DataTurn();
        owed = MergeOwedOfWindowData();
        Form14->Show();
        label->SetCaption(statusText);
        settings = Form1->TakeMergeSettings();
    });
    settings.onlyOrders = request.orders;
    MergeProgress progress = [&](const std::string& text, int left) {
        onUi([&] {
            label->SetLeft(TCustomForm::s(left));
            label->SetCaption(text);
        });
    };
    MergeRun run(settings, progress, stop);
    MergeOutcome outcome;
    bool failed = false, switched = false;
    auto fail = [&](const char* what, const std::exception& e) {
        qlk::os::LogSwallowed(what, e);
        failed = true;
        switched = switched || dynamic_cast<const EDataSwitched*>(&e);
    };
    try {
        if (run.MergePassWanted()) run.MergePass(outcome);
    } catch (const std::exception& e) {
        fail("merge pass", e);
    }
    // After a failed group the orders merged before it still get their text.
    try {
        if (!switched && run.ContentsPassWanted(outcome)) {
            onUi([&] { Form1->PrepareListForContents(request.endsEditing); });
            run.ContentsPass(outcome);
        }
    } catch (const std::exception& e) {
        fail("contents pass of the merge run", e);
    }
    onUi([&] {
        if (outcome.stopped || switched) {
            // The program is ending, or the data was switched under the run: the list is not shown
            // again here; the take of the new data reads it and says what happened.
            Form14->Hide();
            if (switched && request.endsEditing) Form1->EditOrderId = 0;
            return;
        }
        try {
            // The order form's edit ends on the list the seller had, searched as it was.
            if (request.endsEditing)
                qlk::orders::ReloadOrderList(Form1->RunSession());
            else
                Form1->ShowListAfterMerge();
            if (request.afterList) request.afterList();
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("order list after the merge run", e);
        }
        // What the jobs before it stored went with data another program's restore has replaced
        // since: the seller is told of the switch instead.
        const std::string closing =
            qlk::core::SwitchedSince(turn)
                ? std::string()
                : JoinedText(failed ? "订单合并未能全部完成，请稍后点“自动合并订单”再试！" : endText,
                             request.closingText);
        if (!closing.empty()) {
            if (!Form14->Visible()) Form14->Show();
            Form14->Finish(closing);
        } else {
            Form14->Hide();
        }
        if (Form1->AutoMergeUserSet == 0) {
            Form1->CheckBox47->SetChecked(false);
            Form1->AutoMergeUserSet = 1;
        }
        // A failed run leaves the request standing, so the next run takes it up again.
        if (!failed && !outcome.stopped) {
            Form1->OrdersChanged = 0;
            if (const auto data = DataOfWindow()) MergePaid(data->first, owed);
        }
    });
}

}  // namespace

void LeaveAfterNextMerge(std::string text) { pendingEndText = std::move(text); }

bool ImportMergeGoing() {
    if (!pendingEndText.empty()) return true;
    const auto* run = Form1 ? dynamic_cast<TMyThreadb*>(Form1->MergeThread) : nullptr;
    return run && run->HasEndText() && !run->RunEnded();
}

void AskOfNextMerge(MergeRequest request) { nextRequest = std::move(request); }

void OweMergeBeforeWriting() {
    if (const auto data = DataOfWindow()) OweMerge(data->first, data->second);
}

void RunOwedMerge() {
    if (!Form1 || !Form1->ADOQuery1->Active() || MergeOwedOfWindowData().empty()) return;
    qlk::os::Log("a merge run a program ended before it ran is run now");
    Form1->OrdersChanged = std::max(Form1->OrdersChanged, 1);
    Form1->StartMergeRun();
}

// The run before the current one: kept until the next start, since a caller may still be in
// its WaitFor when the next run begins.
std::unique_ptr<TThread>& EndedRun() {
    static std::unique_ptr<TThread> run;
    return run;
}

}  // namespace qlk::contents

using qlk::contents::EndedRun;
using qlk::contents::MergeRequest;
using qlk::contents::MergeRun;
using qlk::contents::MergeSettings;
using qlk::contents::nextRequest;
using qlk::contents::pendingEndText;
using qlk::contents::pendingOrdersChanged;
using qlk::contents::pendingRequest;
using qlk::contents::runningHold;
using qlk::contents::startWaits;

MergeSettings TForm1::TakeMergeSettings() {
    MergeSettings s;
    s.orderFile = ADOConnection2->DatabaseFile();
    s.ordersChanged = OrdersChanged;
    s.autoMerge = CheckBox47->Checked();
    s.includePrinted = CheckBox49->Checked();
    s.waitingList = ComboBox5->ItemIndex() == 0 || ComboBox5->Text() == "货到付款";
    TDataSet& shops = *ADOQuerya;
    s.taobaoShop = shops.Active() && !shops.IsEmpty() && shops.FieldByName("type")->AsString() == "TB";
    // Printed orders take part: the window comes afresh from the date and hour boxes, and stays.
    if (s.includePrinted && s.ordersChanged > 0 && s.autoMerge && s.waitingList)
        List.TimeFilter = ListTimeFilter("pay_time");
    s.timeFilter = List.TimeFilter;
    s.orderBy = List.OrderBy;
    s.listRows = ADOQuery1->Active() ? ADOQuery1->RecordCount() : 0;
    s.options = ContentsOptionsShown();
    s.catalogue = qlk::contents::CatalogueOf(*ADOQuery4);
    return s;
}

// Before the contents pass: an order edited in the order form keeps the list as it is;
// otherwise a list beyond "未打印" goes back to it.
void TForm1::PrepareListForContents(bool endsEditing) {
    const bool editing = EditOrderId != 0;
    if (!editing && TabControl5->TabIndex() < 0 && TabControl2 && TabControl2->TabIndex() > 1) {
        TabControl2->SetTabIndex(1);
        List.TabFilter = StatusTabFilter(1);
    }
    // An order still open in the form stays its: 确定 writes it back, not a copy.
    if (endsEditing) EditOrderId = 0;
}

void TForm1::ShowListAfterMerge() {
    if (ComboBox5->ItemIndex() != 0) {
        SpeedButton22Click(SpeedButton22);
        return;
    }
    ResetListToPlainHead();
    if (ComboBox7) ComboBox7->SetText("全部");
    OpenOrderList(List.OrderSql + List.OrderBy);
    if (TabControl5->TabIndex() > 0) {
        TabControl5->SetTabIndex(0);
        TabControlc5();
    }
}

void TForm1::StartMergeRun() {
    // Kept beside the data until a run ends whole: a kill before then leaves it to the next start.
    qlk::contents::OweMergeBeforeWriting();
    MergeRequest request = std::exchange(nextRequest, {});
    auto* running = dynamic_cast<TMyThreadb*>(MergeThread);
    qlk::core::OrderWriters& writers = RunSession().Writers;
    // A print batch, an import, a backup... writing the orders: the run waits for them, and
    // for the run before it, and is not lost.
    if ((running && !running->RunEnded()) || writers.Blocker(qlk::core::OrderJob::Merge)) {
        const bool first = !startWaits;
        qlk::contents::JoinWaiting(std::move(request));
        startWaits = true;
        pendingOrdersChanged = std::max(pendingOrdersChanged, OrdersChanged);
        if (first) {
            writers.WhenFree(qlk::core::OrderJob::Merge, [this] {
                TThread::Queue([this] {
                    if (Form1 == this) StartWaitingMergeRun();
                });
            });
            qlk::core::RecheckWhileWaiting(qlk::core::OrderJob::Merge);
        }
        return;
    }
    EndedRun().reset(MergeThread);
    runningHold = writers.TryBegin(qlk::core::OrderJob::Merge);
    auto* run = new TMyThreadb(true, ThreadStatusText, Form14->Label1);
    run->SetEndText(std::exchange(pendingEndText, {}));
    run->SetRequest(std::move(request));
    MergeThread = run;
    // Its end lets a start that waited for it go on.
    MergeThread->OnTerminate = [](TObject*) { runningHold.Release(); };
    MergeThread->Resume();
}

void TForm1::StartWaitingMergeRun() {
    if (!startWaits) return;
    startWaits = false;
    // The run just ended set OrdersChanged to 0; the start that waited asks again.
    OrdersChanged = std::max(OrdersChanged, pendingOrdersChanged);
    pendingOrdersChanged = 0;
    qlk::contents::AskOfNextMerge(std::exchange(pendingRequest, {}));
    StartMergeRun();
}

void TForm1::RebuildCutOffContents() {
    if (!ADOQuery1->Active()) return;  // start-up did not get as far as the order list
    try {
        MergeRun run(TakeMergeSettings(), nullptr);
        if (run.RebuildCutOffContents() > 0) qlk::orders::ReloadOrderList(RunSession());
    } catch (const std::exception& e) {
        // The waybill requests compose a "-" text themselves; the next start tries again.
        qlk::os::LogSwallowed("contents of orders a stopped merge left", e);
    }
}

void TForm1::StopMergeRun() {
    startWaits = false;
    pendingOrdersChanged = 0;
    pendingRequest = {};
    pendingEndText.clear();
    nextRequest = {};
    if (auto* running = dynamic_cast<TMyThreadb*>(MergeThread)) {
        running->Stop();
        try {
            running->WaitFor();
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("waiting for the merge run at the exit", e);
        }
    }
    delete MergeThread;
    MergeThread = nullptr;
    EndedRun().reset();
    runningHold.Release();
}

TMyThreadb::TMyThreadb(bool createSuspended, std::string statusText, TLabel* progressLabel)
    : TThread(createSuspended), label_(progressLabel), statusText_(std::move(statusText)) {}

TMyThreadb::~TMyThreadb() = default;

void TMyThreadb::Execute() {
    qlk::os::SetThreadName("merge");
    struct Ended {
        std::atomic<bool>& flag;
        ~Ended() { flag = true; }
    } ended{ended_};
    qlk::contents::RunMerge(
        label_, statusText_, endText_, request_, [this](const std::function<void()>& fn) { Synchronize(fn); }, &stop_);
}

void TForm1::N27Click(TObject*) {
    if (!odedit()) return;
    AutoMergeUserSet = 1;
    if (!CheckBox47->Checked()) {
        CheckBox47->SetChecked(true);
        AutoMergeUserSet = 0;
    }
    OrdersChanged = 1;
    StartMergeRun();
}
