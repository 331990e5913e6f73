#pragma once
// The lines of an order exchange file stored into the main window's order list.
#include <string>
#include <vector>

#include "exchange/domain/ExchangeFile.h"

class TForm1;

namespace qlk::exchange {

// Each line edits the row of the current order list with its order number or appends one, in
// one transaction; a later line with the same number wins. A row that cannot be stored ends the
// run there, the rows before it stay, and the message naming its line is returned (else "").
std::string StoreExchangeLines(TForm1& form, const std::vector<ExchangeLine>& lines);

}  // namespace qlk::exchange
