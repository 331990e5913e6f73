#pragma once
// The order the template windows hand to the print engine.
#include <string>

namespace qlk::shops {

// Moves the main window's order query to the grid's current order and back to that order's
// first row (a merged order's later rows have gid 2 or more); its id, or "" with no order.
std::string CurrentOrderFirstRowId();

}  // namespace qlk::shops
