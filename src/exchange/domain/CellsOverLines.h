#pragma once
// Quoted cells of a text file over lines that a stray quote may have made of several orders
// (qlk::sheet::Sheet::FirstCellOverLines), and lone line breaks of a fixed-layout file that may
// end orders or stand in a cell: the user is asked before the rows are stored.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/sheet/SheetReader.h"

namespace qlk::exchange {

struct FixedFormatDoubts;

// The question, naming the first such cell by its lines and its column's header in `headers`
// (the header row's cells), the lines it took, the `ordersRead` the import would store and how
// many the lines hold, and what 是 and 否 do;
// empty when the file has none.
std::string CellsOverLinesQuestion(const qlk::sheet::Sheet& sheet, int headerRow,
                                   const std::vector<std::string>& headers, int ordersRead);
// The same for the first of `count` such cells, `headers` the header row's cells (none where no
// header names its column).
std::string CellsOverLinesQuestion(const qlk::sheet::Sheet::CellOverLines& first, std::size_t count,
                                   const std::vector<std::string>& headers, int ordersRead);

// The question for a fixed-layout file's doubtful lone line breaks: the line the first ends, how
// many there are, the orders each reading gives, and what 是 (the breaks end orders) and 否 (they
// stand in their cells) do.
std::string LoneBreaksQuestion(const FixedFormatDoubts& doubts);

}  // namespace qlk::exchange
