#pragma once
// Quoted cells of a text file over lines that a stray quote may have made of several orders
// (qlk::sheet::Sheet::FirstCellOverLines): the user is asked before the rows are stored.
#include <string>
#include <vector>

namespace qlk::sheet {
class Sheet;
}

namespace qlk::exchange {

// The question, naming the first such cell by its lines and its column's header in `headers`
// (the header row's cells), the lines it took, the `ordersRead` the import would store and how
// many the lines hold, and what 是 and 否 do;
// empty when the file has none.
std::string CellsOverLinesQuestion(const qlk::sheet::Sheet& sheet, int headerRow,
                                   const std::vector<std::string>& headers, int ordersRead);

}  // namespace qlk::exchange
