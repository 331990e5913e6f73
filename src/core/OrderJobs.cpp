#include "core/OrderJobs.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/Unit1.h"
#include "platform/data/KnownData.h"
#include "platform/os/Log.h"
#include "platform/os/Threads.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Dialogs.h"

namespace qlk::core {

namespace {

constexpr const char* kDataSwitched =
    "订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。订单列表已重新读取，"
    "请核对后重试！";

// A take of the switched data waits for the jobs that run.
bool& TakeWaiting() {
    static bool waiting = false;
    return waiting;
}

bool Switched(Session& session) {
    try {
        return session.DataSwitched();
    } catch (const std::exception& e) {
        // A stamp that cannot be read is no switch seen: the commits check it again.
        qlk::os::LogSwallowed("the data's stamps not read", e);
        return false;
    }
}

// The switch is this run's own restore's: the run starts again on the restored data.
bool OwnRestore(Session& session) { return session.Writers.Running(OrderJob::Restore); }

// Takes the switched data now, when no job runs; false when it waits for one.
bool TakeSwitchedDataNow() {
    Session& session = Form1->RunSession();
    if (OwnRestore(session) || !Switched(session)) return true;
    // A job that runs still holds ids of the old data: it stops at its next write, and the new data
    // is taken after it.
    if (std::ranges::any_of(kOrderJobs, [&](OrderJob job) { return session.Writers.Running(job); })) {
        if (!std::exchange(TakeWaiting(), true)) {
            session.Writers.WhenFree(OrderJob::Restore, [] {
                TakeWaiting() = false;
                TakeSwitchedData();
            });
            RecheckWhileWaiting(OrderJob::Restore);
        }
        return false;
    }
    qlk::os::Log("the order file was switched under this run by another program's restore: the data is read again");
    session.AcceptData();
    try {
        session.ReadListAgain();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("the order list not read again after the switch", e);
    }
    ShowMessage(kDataSwitched);
    return true;
}

}  // namespace

void TakeSwitchedData() {
    if (Form1) TakeSwitchedDataNow();
}

bool RefusedOnSwitchedData() {
    if (!Form1 || OwnRestore(Form1->RunSession()) || !Switched(Form1->RunSession())) return false;
    if (!TakeSwitchedDataNow()) ShowMessage("订单数据已被另一个程序恢复为备份中的数据，请等正在进行的工作停止后重试！");
    return true;
}

void RecheckWhileWaiting(OrderJob job) {
    if (!Form1) return;
    TForm1& main = *Form1;
    const std::string name = "WaitTimer" + std::to_string(static_cast<int>(job));
    auto* timer = dynamic_cast<TTimer*>(main.FindComponent(name));
    if (!timer) {
        timer = new TTimer(&main);
        timer->SetName(name);
        timer->SetInterval(500);
        timer->OnTimer = [&main, timer, job](TObject*) {
            OrderWriters& writers = main.RunSession().Writers;
            writers.Recheck();
            if (!writers.Waiting(job)) timer->SetEnabled(false);
        };
    }
    timer->SetEnabled(true);
}

std::uint64_t DataTurn() { return Form1 ? Form1->RunSession().DataTurn() : 0; }

bool SwitchedSince(std::uint64_t turn) {
    if (!Form1 || OwnRestore(Form1->RunSession())) return false;
    if (Switched(Form1->RunSession())) {
        TakeSwitchedDataNow();
        return true;
    }
    return Form1->RunSession().DataTurn() != turn;
}

void WatchForSwitchedData() {
    qlk::data::KnownData::OnRefused([] { TThread::Queue([] { TakeSwitchedData(); }); });
}

bool RefusedBesideWriters(OrderJob job) {
    if (!Form1) return false;
    if (RefusedOnSwitchedData()) return true;
    const std::optional<OrderJob> running = Form1->RunSession().Writers.Blocker(job);
    if (!running) return false;
    const std::string text = RefusalText(*running, job);
    qlk::os::Log("order job refused while another writes the orders: " + std::to_string(static_cast<int>(job)) +
                 " beside " + std::to_string(static_cast<int>(*running)));
    ShowMessage(text);
    return true;
}

}  // namespace qlk::core
