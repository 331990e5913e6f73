#pragma once
// The spreadsheet import's rows: one sheet row at a time made into an order row by the column
// mapping, with the telephone split, the carry-over of recipient, phones and address from the
// row before, the address passes, defaults, times, the channel and the order number.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/domain/ImportRow.h"
#include "exchange/domain/LineContent.h"

namespace qlk::sheet {
class Sheet;
}

namespace qlk::exchange {

class OrderRowWriter;
class RegionTable;

// What goes on from row to row; the mapping window's 确定 starts it afresh.
struct RowCarry {
    int importedRows = 0;
    // The row just made brought no order number of its own: it has a key.
    bool keyed = false;
    std::string prevRecipient, prevMobile, prevLandline, prevAddress;
    // The import time of the row before, as text: the rows of one second share it.
    std::int64_t timeSeconds = -1;
    std::string timeText;
};

struct RowImportSettings {
    std::vector<std::string> mapping;  // order column per source column, "" for none
    int columnCount = 0;
    std::string platform;  // channel of every row
    std::int64_t serverClockBase = 0;
    // Gives a row its package-contents text from its goods columns as they stand.
    std::function<void(ImportRow& row)> addContents;
    // The keys earlier runs gave the rows without an order number of their own, by file row
    // (KeysOfContents): such a row gets its key again instead of a new one.
    const std::unordered_map<int, std::string>* keptKeys = nullptr;
};

// The cells of sheet row `sheetRow`, trimmed, as the import reads them: a cell a merge covers
// holds nothing of its own, but where the range runs down its column from a line above and the
// column is one of the order's (its number, recipient, buyer, waybill), it reads the range's
// value; an order number does not where the line names another recipient (SheetRowShapes.h).
// Sums and remarks stay on the range's first line, as the merge adds them up over the lines. A
// goods name merged across the quantity gives its number to the quantity. Returns how many cells
// hold a value of their own; 0 for an empty row and for the totals under the orders, where the
// import ends.
int ImportCells(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings,
                std::vector<std::string>& cells);

// Makes `row` the order row of `sheetRow`, whose number is `carry.importedRows` (the row's room
// serves again); false when every cell of the row is empty, or the row holds the totals under the
// orders (ImportCells), which ends the import. Cells are
// converted as their columns take them; a cell its column refuses is left out.
bool BuildImportRow(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings, RowCarry& carry,
                    OrderRowWriter& writer, RegionTable& regions, ImportRow& row);

// How many rows from `firstRow` on the import takes: up to the first whose cells are all empty.
int RowsToImport(const qlk::sheet::Sheet& source, int firstRow, int columnCount);

// What told sheet row `sheetRow` from the other lines of its order in a run over the same file,
// as runs recorded lines of orders in part before they went by GoodsDigest: a digest of its cells
// as the file gives them, trimmed, as 16 hexadecimal digits.
std::string FileLineDigest(const qlk::sheet::Sheet& source, int sheetRow, int columnCount);

// The lines of a file from `firstRow` on as the import takes them, up to the row that ends it.
struct FileLines {
    // The order number (订单号) each row brings of its own, "" for none.
    std::vector<std::string> numbers;
    // The content key (ContentKeys) of each row without a number of its own, its order the
    // numbered one above it of the same recipient, its recipient carried down as BuildImportRow
    // does; 0 for a row with a number of its own.
    std::vector<std::uint64_t> contents;
    // Whether each row without a number of its own goes on a numbered order above it.
    std::vector<bool> onNumbered;
};
FileLines ReadFileLines(const qlk::sheet::Sheet& source, int firstRow, const RowImportSettings& settings);

// The file's orders whose own numbers are among `wanted`, by their numbers: their lines as
// ReadFileLines reads them, their versions of their cells as they stand.
std::unordered_map<std::string, NumberedOrder> NumberedOrders(const qlk::sheet::Sheet& source, int firstRow,
                                                              const RowImportSettings& settings,
                                                              const std::unordered_set<std::string>& wanted);
// The version (LineVersion) of sheet row `sheetRow`, as NumberedOrders sums it; `numbered` says
// whether the row brings an order number of its own.
std::uint64_t LineVersionAt(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings,
                            bool& numbered);

// What tells sheet row `sheetRow` among the lines of its numbered order, whatever file brings it
// (GoodsDigest).
std::string LineGoodsDigest(const qlk::sheet::Sheet& source, int sheetRow, const RowImportSettings& settings);

}  // namespace qlk::exchange
