#pragma once
// Marking printed orders in order.dba.
#include <string>
#include <utility>
#include <vector>

#include "platform/data/Variant.h"
#include "platform/text/SysUtils.h"

class TDataSet;
class TADOConnection;

namespace qlk::printing {

// Marks the order under `row` (an orders query on `db`) as its waybill printed: 快单打印, outb 1
// where it was 0 (2 and 3 stay), printime `now`; every row of a merged order (ordercount above 1)
// through its tid as well, with outb 1. The row and the statement change in one transaction.
void MarkWaybillPrinted(TDataSet& row, TADOConnection& db, TDateTime now);

// Marks the order under `row` as its delivery note printed: every row of a merged order
// (ordercount above 1) through its tid, a single row through the row itself; one transaction.
void MarkNotePrinted(TDataSet& row, TADOConnection& db);

}  // namespace qlk::printing
