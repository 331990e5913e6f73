#include "waybill/domain/NumberRecovery.h"

#include "core/domain/SchemaCheck.h"
#include "core/domain/ServerLink.h"
#include "platform/data/ADO.h"
#include "platform/text/SysUtils.h"

namespace qlk::waybill {

NumberStore StoreOf(TADOConnection& orders, const qlk::core::ServerLink& link) {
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
    static NumberJournalFile journal(appDir, Station::ThisProcess().id);
    return journal;
}

std::string NumbersPerhapsInUseQuestion() {
    return "另一程序可能仍在获取单号，其已获取但未写入订单的单号均已保留，未收回。如确定那个程序已经结束，"
           "是否收回这些单号？";
}

RecoveryReport RecoverNumbers(TADOConnection& orders, const qlk::core::ServerLink& link, const std::string& appDir,
                              JournalsToTake which) {
    qlk::core::RequireColumns(orders, "waybill_journal", {"order_id", "number", "previous", "appended", "state"});
    qlk::core::RequireColumns(orders, "waybill_claim", {"order_id", "station", "time", "life_lock"});
    NumberStore store = StoreOf(orders, link);
    return RecoverIssuedNumbers(store, &ProcessJournal(appDir), appDir, which);
}

}  // namespace qlk::waybill
