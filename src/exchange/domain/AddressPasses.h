#pragma once
// The two address passes of a spreadsheet import row: the first splits the row's address (or the
// one carried over from the row before) into province, city, district, town and detail, looking
// a province up by its city when the text has none; the second completes the detail, finds a
// district for a row without one and builds the full address from the parts.
#include <string>

#include "exchange/domain/ImportRow.h"
#include "exchange/domain/RegionTable.h"

namespace qlk::exchange {

// `previous` is the address of the last row that had one, carried from row to row.
void FirstAddressPass(ImportRow& row, std::string& previous, RegionTable& regions);
void SecondAddressPass(ImportRow& row, RegionTable& regions);

}  // namespace qlk::exchange
