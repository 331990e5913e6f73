#include "core/domain/Housekeeping.h"

#include <chrono>
#include <exception>
#include <future>
#include <initializer_list>
#include <utility>

#include "core/Databases.h"
#include "core/MakerServer.h"
#include "core/SelfUpdate.h"
#include "core/ServerClock.h"
#include "core/Settings.h"
#include "core/domain/StartShop.h"
#include "core/Startup.h"
#include "core/StartupCleanup.h"
#include "core/Unit1.h"
#include "core/Unit22.h"
#include "core/Unit3.h"
#include "platform/data/ADO.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace qlk::core {

namespace {

// ---- start-up steps

// A start-up request runs on a thread of its own while the windows (the splash) keep painting;
// the request's own time-outs bound the wait. It goes to the notice base. Raises what the request
// raised.
std::string RequestWhilePainting(MakerServerLink link, const std::string& path, const std::string& body) {
    auto reply = std::async(std::launch::async, [link = std::move(link), path, body]() mutable {
        const std::string address = link.noticeBase;
        MakerServerClient client(std::move(link));
        return client.Request(address, path, body);
    });
    while (reply.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) Application->ProcessMessages();
    return reply.get();
}

std::optional<std::string> PostStartupExchange(const MakerServerLink& link, const std::string& ownVersion) {
    try {
        return RequestWhilePainting(link, kStartupExchangePath, "ver=" + ownVersion);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("start-up exchange failed", e);
        return std::nullopt;
    }
}

// The host name could not be reached: every later request goes to the numeric address.
void UseNumericServiceAddress(std::initializer_list<TLabel*> bases) {
    std::string host, address;
    try {
        host = Deploy().ServiceHost();
        address = Deploy().ServiceAddress();
    } catch (const EDeployKeyMissing& e) {
        qlk::os::LogSwallowed("the numeric service address is not used", e);
        return;
    }
    for (TLabel* base : bases) {
        std::string caption = base->Caption();
        if (size_t at = caption.find(host); at != std::string::npos) caption.replace(at, host.size(), address);
        base->SetCaption(caption);
    }
}

// False when the program must end: the version check could not be made.
bool CheckForUpdate(TForm3& busy, const MakerServerLink& link, const std::string& user) {
    std::string reply;
    try {
        reply = RequestWhilePainting(link, "noticea.jsp", "user=" + user);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("version check failed", e);
        return false;
    }
    if (reply == "0" || !UpdatesInstallable("the version check answered " + reply)) {
        if (Form22) Form22->UpdatePending = 0;
        busy.UpdateReply = std::string(1, '1');  // not from a literal: GCC 12 warns falsely on that
    } else {
        BeginStartupUpdate(busy, reply);
    }
    return true;
}

// The archive's start-up work: done, or left for the next start, with what the updater would
// have to add when that was the cause.
struct StartupArchive {
    bool done = true;
    std::optional<ESchemaMissing> missing;
};

// The copy and the ship sync touch the few rows printed or shipped since the last start; the
// keep-days purge, which may take many, is left to the clean-up after the windows are up.
StartupArchive ArchiveAtStartup(TADOConnection& archive, TADOConnection& orders, TDateTime now) {
    ArchiveWork work;
    work.copyPrinted = true;
    work.syncShipped = true;
    work.now = now;
    try {
        ArchiveOrders(archive, orders, work);
        return {};
    } catch (const ESchemaMissing& missing) {
        qlk::os::LogSwallowed("archive housekeeping needs the updater", missing);
        return {false, missing};
    } catch (const std::exception& e) {
        // A busy share or a row the archive refuses: nothing was copied, marked or purged.
        qlk::os::LogSwallowed("archive housekeeping skipped", e);
    }
    return {false, std::nullopt};
}

}  // namespace

}  // namespace qlk::core

void TForm1::EndWithMessage(const std::string& message) {
    ShowMessage(message);
    ReleasePrintEngine();
    qlk::core::EndProgram();
}

// Without the server's time the clock runs on the machine's, in the server's zone.
void TForm1::SetDateRanges() {
    DateTimePicker1->SetDateTime(ServerNow() - 6);
    DateTimePicker2->SetDate(DateTimePicker1->Date() + 6);
    DateTimePicker3->SetDate(DateTimePicker1->Date());
    DateTimePicker4->SetDate(DateTimePicker2->Date());
}

void TForm1::OpenFirstOrderList() {
    List.OrderBy = TimeOrderBy();
    if (TColumnEh* time = DBGridEh1->Columns()->FindColumnByName("paytime"))
        time->Title()->SetSortMarker(TimeAscending != 0 ? smUpEh : smDownEh);
    ComboBox5->SetItemIndex(0);
    List.StatusFilter = ListStatusClause() + ListShopClause();
    List.TimeFilter = ListTimeFilter("pay_time");
    List.TabFilter = StatusTabFilter(1);
    ADOQuery1->Close();
    ADOQuery1->SetSQL(List.ComposePlain());
    ADOQuery1->Open();
}

void TForm3::FormCreate(TObject*) {
    using namespace qlk::core;
    TForm1& main = *Form1;
    // Start-up already failed (hand-over, missing or damaged files): nothing here applies.
    if (main.UpdaterStarted == 1 || main.DbOpenFailed == 1 || EndRequested() || !main.ADOTable1->Active()) return;
    OwnVersion = "770";
    UpdateMode = 0;
    LocateStartShop(*main.ADOTable1);

    auto endStart = [&main](const std::string& message) {
        main.SetBorderStyle(bsNone);
        main.SetWindowState(wsNormal);
        main.SetWidth(0);
        main.EndWithMessage(message);
    };
    try {
        Deploy().ServiceHost();
    } catch (const EDeployKeyMissing& e) {
        endStart(e.Message());
        return;
    }
    std::optional<std::string> reply = PostStartupExchange(main.TakeMakerServerLink(), OwnVersion);
    if (!reply) {
        UseNumericServiceAddress({main.Label65, main.Label61, main.Label80});
        reply = PostStartupExchange(main.TakeMakerServerLink(), OwnVersion);
    }
    if (!reply) {
        endStart("请检查网络是否已连接？软件需要联网才能运行，请连接后重新打开！");
        return;
    }
    const StartupReply parsed = ParseStartupReply(*reply);
    StartServerClock(main.Link, parsed.serverUnixSeconds);
    main.SetDateRanges();
    LatestVersion = parsed.latestVersion;

    main.DBLookupComboboxEh1->SetKeyValue(TIniFile(SettingsFile(main.AppDir)).ReadString("secna", "lcomi", "admin"));
    main.PrintSerial = StartDailySerial(main.AppDir, main.ServerNow());

    // The splash exists only when the program entry made it.
    int updatePending = Form22 ? Form22->UpdatePending : 0;
    if (WithoutLastCharacter(OwnVersion) != WithoutLastCharacter(LatestVersion))
        updatePending = IsOlderVersion(OwnVersion, LatestVersion) ? 1 : 0;
    if (Form22) Form22->UpdatePending = updatePending;
    if (updatePending == 1 &&
        !CheckForUpdate(*this, main.TakeMakerServerLink(), main.ADOTable1->FieldByName("用户名")->AsString())) {
        main.EndWithMessage("网络连接错误，请连接后重新打开！");
        return;
    }

    const StartupArchive archived = ArchiveAtStartup(*main.ADOConnection1, *main.ADOConnection2, main.ServerNow());
    if (archived.missing && FileExists(UpdaterFile(main.AppDir))) {
        main.UpdaterHandOver(*archived.missing, true);
        return;
    }
    if (!archived.done) ShowMessage("已打印订单本次未能转入历史订单库，订单都还在，下次启动时会再转。");
    StartupCleanupWork cleanup;
    cleanup.orderFile = main.ADOConnection2->DatabaseFile().string();
    cleanup.now = main.ServerNow();
    cleanup.compactFile = main.AppDir + "order.dba";
    // Rows are purged only after a start whose archive step went through, as that step's own
    // transaction once purged them.
    if (int keepDays = 0; archived.done && TryStrToInt(Trim(main.Edit20->Text()), keepDays))
        cleanup.purgeAfterHours = keepDays * 24;
    AskStartupCleanup(std::move(cleanup));
    main.OpenFirstOrderList();
    for (const char* column : {"cpcode", "oaid", "收件人已改", "商品已改", "单独发货"}) {
        if (!main.ADOQuery1->FindField(column) && FileExists(UpdaterFile(main.AppDir))) {
            main.UpdaterHandOver(ESchemaMissing("shou", column), true);
            break;
        }
    }
    main.MemTableEh1->Open();
}
