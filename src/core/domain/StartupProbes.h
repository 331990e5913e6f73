#pragma once
// What start-up asks of the installed databases before the windows use them: the probes of the
// shop and goods tables, and what the program does about a piece of the layout they lack.
#include <optional>

#include "core/domain/SchemaCheck.h"

class TADOConnection;
class TADOTable;

namespace qlk::core {

// The shop table, the recent-orders table when the first shop works on the Pinduoduo service
// (ver 2), and the shop columns later versions added. Leaves `shops` open on its first row when
// the table is there. Nothing when all is there.
std::optional<ESchemaMissing> ProbeShopTable(TADOConnection& orders, TADOTable& shops);

// Raises ESchemaMissing for what the goods list needs of jxc_citem and the archive lacks.
void RequireGoodsTable(TADOConnection& archive);

// With the updater beside the program every missing piece is handed over to it. Without it only a
// missing shop table ends the run; anything else waits for the updater and the program goes on.
enum class MissingAnswer { GoOn, HandOver, End };
MissingAnswer AnswerToMissing(const ESchemaMissing& missing, bool updaterPresent);

// Shops a killed download left marked (down=1) can be downloaded again; `shops` is reopened.
void ClearDownloadMarks(TADOConnection& orders, TADOTable& shops);

}  // namespace qlk::core
