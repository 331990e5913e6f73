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

// The orders a ship run sends, each whole as the order file holds it (its head, then its lines),
// whatever rows of it the list shows: every ticked order of the list `list`, in list order; with
// none ticked, the order of list row `current` (from 0).
struct OrdersToShip {
    std::vector<ShipRow> rows;
    std::size_t position = 0;  // where the run starts: the first ticked head, or the order's head
    bool ticked = false;
};
OrdersToShip ReadOrdersToShip(TADOConnection& orders, TDataSet& list, std::size_t current);

// Reads what 确定 would ship from the list `list` with the cursor on row `current` (from 0), as
// ReadOrdersToShip takes it, and the ticked orders the list does not show; the list's cursor
// stays where it was.
ShipTarget ReadShipTarget(TADOConnection& orders, TDataSet& list, std::size_t current);

// The shops a run reports for, `current` the one the list stands on.
ShipShops ReadShipShops(TADOConnection& orders, const std::string& current);

// The wpid of the first template `condition` finds; empty when none does.
std::string TemplateWpid(TADOConnection& orders, const SqlFragment& condition);

// Whether `code` is the courier code of a Pinduoduo template, one the platform ships with.
bool IsPddCourierCode(TADOConnection& orders, const std::string& code);
// The shown Pinduoduo templates of the courier of template `name`, in the strip's order.
std::vector<std::string> PddTemplatesOfCourier(TADOConnection& orders, const std::string& name);

// The number the platform order `orderNo` left with on a label other than order `tid`'s (a part
// split off it): the first number of the label of a shipped row of it; empty when none left.
std::string ShippedElsewhereWith(TADOConnection& orders, const std::string& orderNo, const std::string& tid);

// Writes the rows a request left shipped or unticked, all or none; a shipped row is stamped `now`.
void WriteShipped(TADOConnection& orders, const std::vector<RowWrite>& writes, const std::string& now);

// The rows of a Pinduoduo order the platform took, all or none: shipped, each its first send time
// kept, unticked unless it is a merged row.
void MarkPddRowsShipped(TADOConnection& orders, const std::vector<long long>& ids, const std::string& now);

}  // namespace qlk::download
