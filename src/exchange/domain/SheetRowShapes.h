#pragma once
// What a sheet's rows mean beyond their own cells, as the spreadsheet import reads them: an order
// number merged down over a line of another recipient, a goods name merged across the quantity
// column with the quantity after it, and the totals under the last order.
#include <string>
#include <string_view>
#include <vector>

namespace qlk::sheet {
class Sheet;
}

namespace qlk::exchange {

struct RowImportSettings;

// Whether sheet row `row`, whose own cells are `own`, names a recipient of its own (a name, a
// phone or an address in its own cells) other than the one of row `firstRow`: an order number
// merged down from there over it then stands for another order. Phones are compared by their
// digits and addresses without their blanks.
bool OtherRecipient(const qlk::sheet::Sheet& source, int firstRow, const std::vector<std::string_view>& own,
                    const RowImportSettings& settings);

// The rows from `firstRow` on, up to `lastRow`, that an order number merged down over them joins
// to a line of another recipient: each is imported as an order of its own, without that number.
std::vector<int> RowsOfOtherRecipients(const qlk::sheet::Sheet& source, int firstRow, int lastRow,
                                       const RowImportSettings& settings);
// What the import's closing text says of those rows, "" for none.
std::string OtherRecipientsText(const std::vector<int>& rows);

// The orders of the rows from `firstRow` up to `lastRow` whose cells hold a character put in place
// of bytes the file's encoding has none for (U+FFFD), the first `atMost` of them: each by its
// order number, else its recipient, else its row.
std::vector<std::string> OrdersWithReplacedBytes(const qlk::sheet::Sheet& source, int firstRow, int lastRow,
                                                 const RowImportSettings& settings, std::size_t atMost);

// Whether `cells` (row `row`'s own, trimmed) are the totals under the file's orders ("合计：5单",
// the sums of the columns): a totals label and numbers, nothing of a recipient or goods, and the
// few rows after them up to the first empty one hold no order either.
bool EndsTheOrders(const qlk::sheet::Sheet& source, int row, const std::vector<std::string>& cells,
                   const RowImportSettings& settings);

// A goods name merged across the quantity column, its cell holding the quantity after a blank
// ("纪念品 2", as a spreadsheet program leaves a merge that kept the covered cell's value): the
// name goes to its own column and the number to the quantity's, which the merge left empty.
void SplitQuantityFromMergedGoods(const qlk::sheet::Sheet& source, int row, std::vector<std::string>& cells,
                                  const RowImportSettings& settings);

}  // namespace qlk::exchange
