#pragma once
// The lines of an order exchange file stored into the main window's order list.
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/domain/ExchangeFile.h"

class TADOConnection;
class TDataSet;

namespace qlk::exchange {

// Each line edits the row of the order list `orders` (a query over shou on `orderDb`) with its
// order number or appends one, stamped with the server's time, in one transaction; a later line
// with the same number wins. A row that cannot be stored ends the run there, the rows before it
// stay, and the message naming its line is returned (else "").
std::string StoreExchangeLines(TDataSet& orders, TADOConnection& orderDb, std::int64_t serverClockBase,
                               const std::vector<ExchangeLine>& lines);

}  // namespace qlk::exchange
