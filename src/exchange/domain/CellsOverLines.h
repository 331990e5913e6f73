#pragma once
// Quoted cells of a text file that ran over lines holding the delimiter
// (qlk::sheet::Sheet::FirstCellOverLines): a stray quote may have made one cell of the orders
// between it and a later quote, so the user is asked before the rows are stored.
#include <string>
#include <vector>

namespace qlk::sheet {
class Sheet;
}

namespace qlk::exchange {

// The question, naming the first such cell by its lines and its column's header in `headers`
// (the header row's cells), and the `ordersRead` the import would store; empty when the file has
// none.
std::string CellsOverLinesQuestion(const qlk::sheet::Sheet& sheet, int headerRow,
                                   const std::vector<std::string>& headers, int ordersRead);

}  // namespace qlk::exchange
