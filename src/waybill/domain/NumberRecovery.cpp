/*
 * Binds the number store, the journal file and the recovery to this program's station and the
 * server clock. RecoverNumbers checks the tables, opens the store and hands it over with the
 * process's one journal.
 */
#include "waybill/domain/NumberRecovery.h"

#include "core/domain/SchemaCheck.h"
#include "core/domain/ServerLink.h"
#include "platform/data/ADO.h"
#include "platform/text/SysUtils.h"

namespace qlk::waybill {

NumberStore StoreOf(TADOConnection& orders, const qlk::core::ServerLink& link) {
    // The clock refers to `link` itself, so `link` must outlive the store; StorePlaceOf copies it
    // instead.
    return NumberStore(orders, Station::ThisProcess().id, [&link] { return UnixToDateTime(link.ServerSeconds()); });
}

StorePlace StorePlaceOf(const TADOConnection& orders, const qlk::core::ServerLink& link) {
    return {.connectionString = orders.ConnectionString(),
            .busyTimeoutMs = orders.BusyTimeout(),
            .station = Station::ThisProcess().id,
            // Taken now: the store's and the exchange thread's clock is not the window's to read.
            .now = [clock = link] { return UnixToDateTime(clock.ServerSeconds()); }};
}

NumberJournalFile& ProcessJournal(const std::string& appDir) {
    // Built at the first call and kept until the process ends, so an `appDir` passed later has no
    // effect.
    static NumberJournalFile journal(appDir, Station::ThisProcess().id);
    return journal;
}

std::string NumbersPerhapsInUseQuestion(const RecoveryReport& report) {
    const std::string held = std::to_string(report.claimsPerhapsInUse) + "个订单";
    // Claims alone, journals alone and both together each get their own wording. With both counts
    // at zero this would ask about 0个订单, so it suits only a report with something left.
    if (report.journalsPerhapsInUse == 0)
        return "另一程序可能仍在为" + held +
               "获取单号，这些订单暂时不能获取单号。如确定那个程序已经结束，"
               "是否放开这些订单？";
    const std::string text = "另一程序可能仍在获取单号，其已获取但未写入订单的单号均已保留，未收回。";
    if (report.claimsPerhapsInUse == 0) return text + "如确定那个程序已经结束，是否收回这些单号？";
    return text + "它正在处理的" + held + "暂时不能获取单号。如确定那个程序已经结束，是否收回这些单号并放开这些订单？";
}

RecoveryReport RecoverNumbers(TADOConnection& orders, const qlk::core::ServerLink& link, const std::string& appDir,
                              OthersToTake which) {
    // Checked before the store and the journal are opened, so a missing column stops the recovery
    // before any journal is taken.
    qlk::core::RequireColumns(orders, "waybill_journal", {"order_id", "number", "previous", "appended", "state"});
    qlk::core::RequireColumns(orders, "waybill_claim", {"order_id", "station", "time", "life_lock"});
    NumberStore store = StoreOf(orders, link);
    return RecoverIssuedNumbers(store, &ProcessJournal(appDir), appDir, which);
}

}  // namespace qlk::waybill
