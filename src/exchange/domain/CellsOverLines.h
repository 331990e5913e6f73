#pragma once
// Quoted cells of a text file over lines that a stray quote may have made of several orders
// (qlk::sheet::Sheet::FirstCellOverLines), and lone line breaks of a fixed-layout file that may
// end orders or stand in a cell: the user is asked before the rows are stored.
#include <cstddef>
#include <functional>
#include <optional>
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

// Lone line breaks that may end orders or stand in their cells: the file's line the first ends,
// how many there are, and the orders the file gives where they end orders and where they do not.
struct LoneBreaksAsked {
    std::size_t line = 0, breaks = 0;
    long long apart = 0, joined = 0;
};
// The question for them, naming those counts, and what 是 (the breaks end orders) and 否 (they
// stand in their cells) do.
std::string LoneBreaksQuestion(const LoneBreaksAsked& asked);

// A question a file's reading leaves to the seller before anything is stored: its text, whether
// 否 is the default button, and the orders of the reading as it stands and of the other one the
// question offers (none for 否 where it stores nothing).
struct ReadingQuestion {
    std::string text;
    bool noByDefault = false;
    long long orders = 0, other = 0;
};
// Asks one: true for 是, false for 否, nothing for 取消 or when the run is to end.
using AskReading = std::function<std::optional<bool>(const ReadingQuestion& question)>;

// What a sheet read from a file leaves to the seller, asked in turn through `ask`, the rows counted
// as the import takes them (RowsToImport) under `headerRow` with `headers` and `columns`: a cell
// over lines a stray quote may have made (否 stores nothing), then lone line breaks that may stand
// in their cells (Sheet::LoneBreaks; 否 takes `joined`, the reading that keeps them there). False
// where nothing is to be stored; `takeJoined` tells the reading chosen.
bool SettleSheetDoubts(const qlk::sheet::Sheet& sheet, const qlk::sheet::Sheet* joined, int headerRow,
                       const std::vector<std::string>& headers, int columns, const AskReading& ask, bool& takeJoined);

}  // namespace qlk::exchange
