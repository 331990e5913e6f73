/*
 * Turns gaps in the database layout, raised as ESchemaMissing by RequireColumns, into a start-up
 * decision, and resets leftover download marks.
 */
#include "core/domain/StartupProbes.h"

#include "platform/data/ADO.h"

namespace qlk::core {

std::optional<ESchemaMissing> ProbeShopTable(TADOConnection& orders, TADOTable& shops) {
    try {
        // Asked before Open so that a missing table is returned as ESchemaMissing; exceptions of
        // other types pass to the caller.
        RequireColumns(orders, "tuser", {});
        shops.Open();
        shops.First();
        if (!shops.IsEmpty() && shops.FieldByName("ver")->AsInteger() == 2) RequireColumns(orders, "recent", {});
        RequireColumns(orders, "tuser", {"down", "sort", "tbid"});
    } catch (const ESchemaMissing& missing) {
        return missing;
    }
    return std::nullopt;
}

void RequireGoodsTable(TADOConnection& archive) {
    RequireColumns(archive, "jxc_citem", {"id", "zid", "品名", "简称", "modi", "type", "modified", "shop", "lb"});
}

MissingAnswer AnswerToMissing(const ESchemaMissing& missing, bool updaterPresent) {
    if (updaterPresent) return MissingAnswer::HandOver;
    // An empty column stands for the whole table: tuser lacking just tbid gives GoOn.
    return missing.Table() == "tuser" && missing.Column().empty() ? MissingAnswer::End : MissingAnswer::GoOn;
}

void ClearDownloadMarks(TADOConnection& orders, TADOTable& shops) {
    shops.Close();
    orders.Execute("update tuser set down=0 where down=1");
    shops.Open();
}

}  // namespace qlk::core
