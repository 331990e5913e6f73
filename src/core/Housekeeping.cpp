#include "core/Housekeeping.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>

#include "core/Databases.h"
#include "core/MakerServer.h"
#include "core/SelfUpdate.h"
#include "core/ServerClock.h"
#include "core/Settings.h"
#include "core/Shops.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "core/Unit22.h"
#include "core/Unit3.h"
#include "platform/data/ADO.h"
#include "platform/data/QuoteName.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace qlk::core {

namespace {

const char* const kOrderFileAlias = "orderfile";

std::string WorkingShou() { return WorkingFileAttachment::Orders(); }

// Columns the housekeeping statements name, in both files.
const std::vector<std::string> kHousekeepingColumns = {"id",   "订单号",   "oid",      "orderno",
                                                       "outb", "printime", "sendtime", "已发货"};

std::string WithoutLastCharacter(const std::string& text) {
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

// The statement's hour difference counts hour boundaries, as the classic datediff('h') does.
int PurgeArchived(TADOConnection& archive, TDateTime now, int hours) {
    return archive.Execute("delete from " + WorkingShou() +
                               " where outb=2 and cast(strftime('%s',?) as integer)/3600"
                               " - cast(strftime('%s',printime) as integer)/3600 > ?",
                           {DateTimeToText(now), hours});
}

// ---- start-up steps

// A start-up request runs on a thread of its own while the windows (the splash) keep painting;
// the request's own time-outs bound the wait. Raises what the request raised.
std::string RequestWhilePainting(TForm1& main, TLabel* base, const std::string& path, const std::string& body) {
    auto reply = std::async(std::launch::async,
                            [link = TakeMakerServerLink(main), address = base->Caption(), path, body]() mutable {
                                MakerServerClient client(std::move(link));
                                return client.Request(address, path, body);
                            });
    while (reply.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) Application->ProcessMessages();
    return reply.get();
}

std::optional<std::string> PostStartupExchange(TForm1& main, const std::string& ownVersion) {
    try {
        return RequestWhilePainting(main, main.Label65, kStartupExchangePath, "ver=" + ownVersion);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("start-up exchange failed", e);
        return std::nullopt;
    }
}

// The host name could not be reached: every later request goes to the numeric address.
void UseNumericServiceAddress(TForm1& main) {
    const std::string host = Deploy().ServiceHost();
    const std::string address = Deploy().ServiceAddress();
    if (host.empty()) return;
    for (TLabel* base : {main.Label65, main.Label61, main.Label80}) {
        std::string caption = base->Caption();
        if (size_t at = caption.find(host); at != std::string::npos) caption.replace(at, host.size(), address);
        base->SetCaption(caption);
    }
}

void EndWithMessage(TForm1& main, const std::string& message) {
    ShowMessage(message);
    main.ReleasePrintEngine();
    EndProgram();
}

// Without the server's time the clock runs on the machine's, in the server's zone.
void SetDateRanges(TForm1& main) {
    main.DateTimePicker1->SetDateTime(main.ServerNow() - 6);
    main.DateTimePicker2->SetDate(main.DateTimePicker1->Date() + 6);
    main.DateTimePicker3->SetDate(main.DateTimePicker1->Date());
    main.DateTimePicker4->SetDate(main.DateTimePicker2->Date());
}

// False when the program must end: the version check could not be made.
bool CheckForUpdate(TForm3& busy, TForm1& main) {
    std::string reply;
    try {
        reply = RequestWhilePainting(main, main.Label65, "noticea.jsp",
                                     "user=" + main.ADOTable1->FieldByName("用户名")->AsString());
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("version check failed", e);
        EndWithMessage(main, "网络连接错误，请连接后重新打开！");
        return false;
    }
    if (reply == "0") {
        if (Form22) Form22->UpdatePending = 0;
        busy.UpdateReply = std::string(1, '1');  // not from a literal: GCC 12 warns falsely on that
    } else {
        BeginStartupUpdate(busy, reply);
    }
    return true;
}

// False when the program was handed over to the updater.
bool ArchiveAtStartup(TForm1& main) {
    ArchiveWork work;
    work.copyPrinted = true;
    work.syncShipped = true;
    work.now = main.ServerNow();
    if (int keepDays = 0; TryStrToInt(Trim(main.Edit20->Text()), keepDays)) work.purgeAfterHours = keepDays * 24;
    try {
        ArchiveOrders(*main.ADOConnection1, *main.ADOConnection2, work);
        return true;
    } catch (const ESchemaMissing& missing) {
        qlk::os::LogSwallowed("archive housekeeping needs the updater", missing);
        if (FileExists(UpdaterFile(main.AppDir))) {
            main.UpdaterHandOver(missing, true);
            return false;
        }
    } catch (const std::exception& e) {
        // A busy share or a row the archive refuses: nothing was copied, marked or purged.
        qlk::os::LogSwallowed("archive housekeeping skipped", e);
    }
    ShowMessage("已打印订单本次未能转入历史订单库，订单都还在，下次启动时会再转。");
    return true;
}

void OpenFirstOrderList(TForm1& main) {
    main.OrderBy = main.TimeOrderBy();
    if (TColumnEh* time = main.DBGridEh1->Columns()->FindColumnByName("paytime"))
        time->Title()->SetSortMarker(main.TimeAscending != 0 ? smUpEh : smDownEh);
    main.ComboBox5->SetItemIndex(0);
    main.StatusFilter = main.ListStatusClause() + main.ListShopClause();
    main.TimeFilter = main.ListTimeFilter("pay_time");
    main.BaseSql = "select * from shou where " + main.TimeFilter + main.StatusFilter;
    main.TabFilter = TForm1::StatusTabFilter(1);
    main.OrderSql = main.BaseSql + main.SearchFilter + main.TabFilter;
    main.ADOQuery1->Close();
    main.ADOQuery1->SetSQL(main.OrderSql + main.OrderBy);
    main.ADOQuery1->Open();
}

}  // namespace

WorkingFileAttachment::WorkingFileAttachment(TADOConnection& archive, TADOConnection& orders) : archive_(archive) {
    archive_.Attach(orders.DatabaseFile(), kOrderFileAlias);
}

WorkingFileAttachment::~WorkingFileAttachment() {
    try {
        archive_.Detach(kOrderFileAlias);
    } catch (const std::exception& e) {
        // The alias stays until the connection closes; nothing is lost.
        qlk::os::LogSwallowed("working file not detached", e);
    }
}

std::string WorkingFileAttachment::Orders() { return qlkdata::QuoteName(kOrderFileAlias) + ".shou"; }

std::string WorkingFileAttachment::Schema() { return kOrderFileAlias; }

std::string CopyColumns(TADOConnection& connection, const std::string& fromSchema, const std::string& toSchema) {
    const std::vector<std::string> target = ColumnsOf(connection, "shou", toSchema);
    std::string list;
    for (const std::string& name : ColumnsOf(connection, "shou", fromSchema)) {
        if (name == "id") continue;
        if (std::find(target.begin(), target.end(), name) == target.end()) throw ESchemaMissing("shou", name);
        if (!list.empty()) list += ",";
        list += qlkdata::QuoteName(name);
    }
    return list;
}

StartupReply ParseStartupReply(const std::string& reply) {
    std::string kept = Trim(reply);
    if (size_t page = kept.find("</html>"); page != std::string::npos) {
        // The marker, a line break and four further characters come before the data.
        const size_t data = page + 13;
        kept = data < kept.size() ? kept.substr(data) : std::string();
    }
    StartupReply parsed;
    std::string rest = kept;
    if (size_t t = kept.find('t'); t != std::string::npos) {
        const std::string milliseconds = kept.substr(0, t);
        std::int64_t seconds = 0;
        if (milliseconds.size() > 3 && TryStrToInt64(milliseconds.substr(0, milliseconds.size() - 3), seconds))
            parsed.serverUnixSeconds = seconds;
        rest = kept.substr(t + 1);
    }
    parsed.latestVersion = rest.substr(0, rest.find(','));
    return parsed;
}

bool IsOlderVersion(const std::string& own, const std::string& latest) {
    std::int64_t ownNumber = 0, latestNumber = 0;
    return TryStrToInt64(own, ownNumber) && TryStrToInt64(latest, latestNumber) && ownNumber < latestNumber;
}

int StartDailySerial(const std::string& appDir, TDateTime today) {
    TIniFile settings(SettingsFile(appDir));
    const std::string day = FormatDateTime("d", today);
    if (settings.ReadString("secna", "pday", "") == day) return settings.ReadInteger("secna", "pnumb", 0);
    settings.WriteString("secna", "pday", day);
    return 0;
}

ArchiveResult ArchiveOrders(TADOConnection& archive, TADOConnection& orders, const ArchiveWork& work) {
    const std::string working = WorkingShou();
    WorkingFileAttachment attached(archive, orders);
    RequireColumns(archive, "shou", kHousekeepingColumns, kOrderFileAlias);
    RequireColumns(archive, "shou", kHousekeepingColumns);
    TADOTransaction transaction(&archive);
    ArchiveResult result;
    if (work.copyPrinted) {
        const std::string columns = CopyColumns(archive, kOrderFileAlias, "main");
        // A re-printed archived line replaces its earlier copy: the same platform order, line
        // and line number.
        archive.Execute("delete from shou where rowid in (select a.rowid from " + working +
                        " o join shou a on a.订单号 is o.订单号 and a.oid is o.oid and a.orderno is o.orderno"
                        " where o.outb=1)");
        result.copied = archive.Execute("insert into shou (" + columns + ") select " + columns + " from " + working +
                                        " where outb=1");
        archive.Execute("update " + working + " set outb=2 where outb=1");
    }
    if (work.syncShipped) {
        // One statement for all of them: each looks its archived rows up by order number.
        result.shipSynced =
            archive.Execute("update shou set 已发货=1,sendtime=s.sendtime from (select 订单号,sendtime from " +
                            working + " where outb=3) s where shou.订单号=s.订单号");
        result.shippedMarked = archive.Execute("update " + working + " set outb=2 where outb=3");
    }
    if (work.purgeAfterHours) result.purged = PurgeArchived(archive, work.now, *work.purgeAfterHours);
    transaction.Commit();
    return result;
}

}  // namespace qlk::core

void TForm3::FormCreate(TObject*) {
    using namespace qlk::core;
    TForm1& main = *Form1;
    // Start-up already failed (hand-over, missing or damaged files): nothing here applies.
    if (main.UpdaterStarted == 1 || main.DbOpenFailed == 1 || EndRequested() || !main.ADOTable1->Active()) return;
    OwnVersion = "770";
    UpdateMode = 0;
    LocateStartShop(*main.ADOTable1);

    std::optional<std::string> reply = PostStartupExchange(main, OwnVersion);
    if (!reply) {
        UseNumericServiceAddress(main);
        reply = PostStartupExchange(main, OwnVersion);
    }
    if (!reply) {
        main.SetBorderStyle(bsNone);
        main.SetWindowState(wsNormal);
        main.SetWidth(0);
        EndWithMessage(main, "请检查网络是否已连接？软件需要联网才能运行，请连接后重新打开！");
        return;
    }
    const StartupReply parsed = ParseStartupReply(*reply);
    StartServerClock(main, parsed.serverUnixSeconds);
    SetDateRanges(main);
    LatestVersion = parsed.latestVersion;

    main.DBLookupComboboxEh1->SetKeyValue(TIniFile(SettingsFile(main.AppDir)).ReadString("secna", "lcomi", "admin"));
    main.PrintSerial = StartDailySerial(main.AppDir, main.ServerNow());

    // The splash exists only when the program entry made it.
    int updatePending = Form22 ? Form22->UpdatePending : 0;
    if (WithoutLastCharacter(OwnVersion) != WithoutLastCharacter(LatestVersion))
        updatePending = IsOlderVersion(OwnVersion, LatestVersion) ? 1 : 0;
    if (Form22) Form22->UpdatePending = updatePending;
    if (updatePending == 1 && !CheckForUpdate(*this, main)) return;

    if (!ArchiveAtStartup(main)) return;
    OpenFirstOrderList(main);
    for (const char* column : {"cpcode", "oaid"}) {
        if (!main.ADOQuery1->FindField(column) && FileExists(UpdaterFile(main.AppDir))) {
            main.UpdaterHandOver(ESchemaMissing("shou", column), true);
            break;
        }
    }
    main.MemTableEh1->Open();
}
