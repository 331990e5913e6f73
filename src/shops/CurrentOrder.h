#pragma once
// The order the template windows hand to the print engine.
#include <string>

class TDataSet;

namespace qlk::shops {

// Moves the order query `orders` to the grid buffer's current order and back to that order's
// first row (a merged order's later rows have gid 2 or more); its id, or "" with no order.
std::string CurrentOrderFirstRowId(TDataSet& orders, TDataSet& buffer);

}  // namespace qlk::shops
