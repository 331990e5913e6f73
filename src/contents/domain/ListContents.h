#pragma once
// The composer over datasets: the goods rows and order rows the program's queries hold, and the
// rewrite of an order list's contents.
#include <string>
#include <vector>

#include "contents/domain/Contents.h"
#include "contents/domain/MergedOrder.h"

class TADOConnection;
class TDataSet;

namespace qlk::contents {

// The goods rows a dataset over jxc_citem holds, in its order; the cursor does not move.
GoodsCatalogue CatalogueOf(TDataSet& goods);
// The composer's view of a dataset's current row of shou.
ContentsLine ContentsLineOf(const TDataSet& order);

// The line builder on a road's row: writes its 规格 (and 品名, where a short name is found) and
// gives its piece.
std::string ComposeRowLine(OrderRow& row, const ContentsOptions& options, const GoodsCatalogue& catalogue);
// The text of an order of several rows for its head, head first; their names and variants are
// already as the line builder left them.
std::string ComposeOrderText(const std::vector<OrderRow>& rows, const ContentsOptions& options,
                             const GoodsCatalogue& catalogue);

// Rewrites 品名, 规格 and 内件信息 of every row of `orders` (a query over shou on `orderDb`) that
// the rebuild changes, all rows in one transaction. A failure reopens `orders`, so it shows what
// the file holds, and raises.
void RewriteListContents(TDataSet& orders, TADOConnection& orderDb, const ContentsOptions& options,
                         const GoodsCatalogue& catalogue, ContentsSteps steps);

}  // namespace qlk::contents
