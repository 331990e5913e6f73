#pragma once
// What the ship run reads of the order list and the order file, and what it writes back.
#include <cstdint>
#include <string>
#include <vector>

#include "download/domain/Shipping.h"
#include "platform/data/SqlFragment.h"

class TADOConnection;
class TDataSet;

namespace qlk::download {

// The list's order rows as the orders query holds them.
std::vector<ShipRow> ListedRows(TDataSet& orders);

// The wpid of the first template `condition` finds; empty when none does.
std::string TemplateWpid(TADOConnection& orders, const SqlFragment& condition);

// Writes the rows a request left shipped or unticked, all or none; a shipped row is stamped `now`.
void WriteShipped(TADOConnection& orders, const std::vector<RowWrite>& writes, const std::string& now);

// The row of a Pinduoduo order the platform took: shipped, its first send time kept, unticked
// unless it is a merged row.
void MarkPddRowShipped(TADOConnection& orders, long long id, const std::string& now);

}  // namespace qlk::download
