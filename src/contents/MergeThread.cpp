#include "contents/MergeThread.h"

#include <memory>

#include "contents/ContentsSettings.h"
#include "contents/domain/Merge.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "orders/OrderTable.h"
#include "platform/os/Log.h"

namespace qlk::contents {

namespace {

// A start that came while a run was going: the OrdersChanged it asked for.
int pendingOrdersChanged = 0;

using OnUi = std::function<void(const std::function<void()>&)>;

MergeSettings TakeMergeSettings(TForm1& form) {
    MergeSettings s;
    s.orderFile = form.ADOConnection2->DatabaseFile();
    s.ordersChanged = form.OrdersChanged;
    s.autoMerge = form.CheckBox47->Checked();
    s.includePrinted = form.CheckBox49->Checked();
    s.waitingList = form.ComboBox5->ItemIndex() == 0 || form.ComboBox5->Text() == "货到付款";
    TDataSet& shops = *form.ADOQuerya;
    s.taobaoShop = shops.Active() && !shops.IsEmpty() && shops.FieldByName("type")->AsString() == "TB";
    // Printed orders take part: the window comes afresh from the date and hour boxes, and stays.
    if (s.includePrinted && s.ordersChanged > 0 && s.autoMerge && s.waitingList)
        form.List.TimeFilter = form.ListTimeFilter("pay_time");
    s.timeFilter = form.List.TimeFilter;
    s.orderBy = form.List.OrderBy;
    s.listRows = form.ADOQuery1->Active() ? form.ADOQuery1->RecordCount() : 0;
    s.options = ContentsOptionsOf(form);
    s.catalogue = CatalogueOf(*form.ADOQuery4);
    return s;
}

// Before the contents pass: an order edited in the order form keeps the list as it is;
// otherwise a list beyond "未打印" goes back to it.
void PrepareListForContents(TForm1& form) {
    const bool editing = form.EditOrderId != 0;
    if (!editing && form.TabControl5->TabIndex() < 0 && form.TabControl2 && form.TabControl2->TabIndex() > 1) {
        form.TabControl2->SetTabIndex(1);
        form.List.TabFilter = TForm1::StatusTabFilter(1);
    }
    form.EditOrderId = 0;
}

void ClosingRefresh(TForm1& form) {
    if (form.ComboBox5->ItemIndex() != 0) {
        form.SpeedButton22Click(form.SpeedButton22);
        return;
    }
    form.ResetListToPlainHead();
    if (form.ComboBox7) form.ComboBox7->SetText("全部");
    form.OpenOrderList(form.List.OrderSql + form.List.OrderBy);
    if (form.TabControl5->TabIndex() > 0) {
        form.TabControl5->SetTabIndex(0);
        form.TabControlc5();
    }
}

// The run, the same in both forms; `onUi` hands window work to the UI thread.
void RunMerge(TForm1& form, bool threadForm, TLabel* label, const std::string& statusText, const OnUi& onUi,
              const std::atomic<bool>* stop) {
    MergeSettings settings;
    onUi([&] {
        if (threadForm) {
            Form14->Show();
            label->SetCaption(statusText);
        }
        settings = TakeMergeSettings(form);
    });
    MergeProgress progress = [&](const std::string& text, int left) {
        onUi([&] {
            label->SetLeft(TCustomForm::s(left));
            if (threadForm) label->SetCaption(text);
        });
    };
    MergeRun run(settings, progress, stop);
    MergeOutcome outcome;
    bool failed = false;
    try {
        if (run.MergePassWanted()) run.MergePass(outcome);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("merge pass", e);
        failed = true;
    }
    // After a failed group the orders merged before it still get their text.
    try {
        if (run.ContentsPassWanted(outcome)) {
            onUi([&] { PrepareListForContents(form); });
            run.ContentsPass(outcome);
        }
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("contents pass of the merge run", e);
        failed = true;
    }
    onUi([&] {
        if (outcome.stopped) {
            // The program is ending: the list is not shown again.
            Form14->Hide();
            return;
        }
        try {
            ClosingRefresh(form);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("order list after the merge run", e);
        }
        if (failed) {
            if (!Form14->Visible()) Form14->Show();
            Form14->Finish("订单合并未能全部完成，请稍后点“自动合并订单”再试！");
        } else {
            Form14->Hide();
        }
        if (form.AutoMergeUserSet == 0) {
            form.CheckBox47->SetChecked(false);
            form.AutoMergeUserSet = 1;
        }
        // A failed run leaves the request standing, so the next run takes it up again.
        if (!failed && !outcome.stopped) form.OrdersChanged = 0;
    });
}

}  // namespace

// The run before the current one: kept until the next start, since a caller may still be in
// its WaitFor when the next run begins.
std::unique_ptr<TThread>& EndedRun() {
    static std::unique_ptr<TThread> run;
    return run;
}

void StartMergeRun(TForm1& form) {
    auto* running = dynamic_cast<TMyThreadb*>(form.MergeThread);
    if (running && !running->RunEnded()) {
        pendingOrdersChanged = std::max(pendingOrdersChanged, form.OrdersChanged);
        return;
    }
    EndedRun().reset(form.MergeThread);
    form.MergeThread = new TMyThreadb(true, form.ThreadStatusText, Form14->Label1);
    form.MergeThread->OnTerminate = [&form](TObject*) {
        if (pendingOrdersChanged == 0) return;
        // The run just ended set OrdersChanged to 0; the start that waited asks again.
        form.OrdersChanged = std::max(form.OrdersChanged, pendingOrdersChanged);
        pendingOrdersChanged = 0;
        TThread::Queue([&form] {
            if (Form1 == &form) StartMergeRun(form);
        });
    };
    form.MergeThread->Resume();
}

void RebuildCutOffContents(TForm1& form) {
    if (!form.ADOQuery1->Active()) return;  // start-up did not get as far as the order list
    try {
        MergeRun run(TakeMergeSettings(form), nullptr);
        if (run.RebuildCutOffContents() > 0) qlk::orders::ReloadOrderList(form);
    } catch (const std::exception& e) {
        // The waybill requests compose a "-" text themselves; the next start tries again.
        qlk::os::LogSwallowed("contents of orders a stopped merge left", e);
    }
}

void StopMergeRun(TForm1& form) {
    pendingOrdersChanged = 0;
    if (auto* running = dynamic_cast<TMyThreadb*>(form.MergeThread)) {
        running->Stop();
        try {
            running->WaitFor();
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("waiting for the merge run at the exit", e);
        }
    }
    delete form.MergeThread;
    form.MergeThread = nullptr;
    EndedRun().reset();
}

}  // namespace qlk::contents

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
        *Form1, true, label_, statusText_, [this](const std::function<void()>& fn) { Synchronize(fn); }, &stop_);
}

void TForm1::jont() {
    qlk::contents::RunMerge(
        *this, false, Form14->Label1, ThreadStatusText, [](const std::function<void()>& fn) { fn(); }, nullptr);
}

void TForm1::N27Click(TObject*) {
    if (!odedit()) return;
    AutoMergeUserSet = 1;
    if (!CheckBox47->Checked()) {
        CheckBox47->SetChecked(true);
        AutoMergeUserSet = 0;
    }
    OrdersChanged = 1;
    qlk::contents::StartMergeRun(*this);
}
