/*
 * Connects the line composer to stored rows, both datasets and the OrderRow values of a single
 * order. Each row is first read into a ContentsLine by column number, composed, and then written
 * back or returned as text. For a single order, ComposeRowLine settles name and variant row by row
 * before ComposeOrderText joins the rows; RewriteListContents does the whole job for an open list.
 */
#include "contents/domain/ListContents.h"

#include "platform/data/ADO.h"
#include "platform/text/SysUtils.h"

namespace qlk::contents {

GoodsCatalogue CatalogueOf(TDataSet& goods) {
    std::vector<GoodsEntry> entries;
    if (!goods.Active()) return GoodsCatalogue();
    // Field positions are looked up once, and RowValue then reads by row number, which leaves the
    // cursor where the user has it.
    const int zid = goods.FieldByName("zid")->Index();
    const int title = goods.FieldByName("品名")->Index();
    const int shortName = goods.FieldByName("简称")->Index();
    entries.reserve(static_cast<std::size_t>(goods.RecordCount()));
    for (int row = 0; row < goods.RecordCount(); ++row)
        entries.push_back({goods.RowValue(row, zid).ToString(), goods.RowValue(row, title).ToString(),
                           goods.RowValue(row, shortName).ToString()});
    return GoodsCatalogue(std::move(entries));
}

namespace {

const std::string& ContentsColumn(int column) {
    // The comma-separated column list is split once and kept for later calls. Its order fixes what
    // each column number means, and the index below is unchecked, so callers must stay within the
    // list.
    static const std::vector<std::string> columns = SplitFieldNames(StringReplace(kContentsColumns, ",", ";"));
    return columns[static_cast<std::size_t>(column)];
}

// The composer's view of a road's row.
ContentsLine ContentsLineOf(const OrderRow& row) {
    return ContentsLineFrom([&](int column) { return row.Text(ContentsColumn(column)); });
}

}  // namespace

ContentsLine ContentsLineOf(const TDataSet& order) {
    return ContentsLineFrom([&](int column) { return order.FieldByName(ContentsColumn(column))->AsString(); });
}

std::string ComposeRowLine(OrderRow& row, const ContentsOptions& options, const GoodsCatalogue& catalogue) {
    const ContentsLine line = ContentsLineOf(row);
    const GoodsEntry* found = options.shortNames ? FindGoods(catalogue, GoodsKeyOf(line)) : nullptr;
    const ComposedLine composed = ComposeLine(line, found, options);
    // Without a catalogue match the row keeps its name, while the variant is written either way.
    // The composed contents are only returned, so storing them is up to the caller.
    if (found) row.Set("品名", composed.name);
    row.Set("规格", composed.spec);
    return composed.contents;
}

std::string ComposeOrderText(const std::vector<OrderRow>& rows, const ContentsOptions& options,
                             const GoodsCatalogue& catalogue) {
    std::vector<ContentsLine> lines;
    for (const OrderRow& row : rows) lines.push_back(ContentsLineOf(row));
    const std::vector<ComposedLine> composed =
        ComposeRows(lines, options, kMergePolicy, catalogue, {.spec = false, .text = true});
    // Only the first row's text is handed back, which is why the head must lead; no rows give an
    // empty text.
    return composed.empty() ? std::string() : composed.front().contents;
}

void RewriteListContents(TDataSet& orders, TADOConnection& orderDb, const ContentsOptions& options,
                         const GoodsCatalogue& catalogue, ContentsSteps steps) {
    if (!orders.Active() || orders.IsEmpty()) return;
    std::vector<ContentsLine> rows;
    rows.reserve(static_cast<std::size_t>(orders.RecordCount()));
    orders.DisableControls();
    // Turns the controls back on at every exit, exceptions included.
    struct Enable {
        TDataSet& set;
        ~Enable() { set.EnableControls(); }
    } enable{orders};
    for (orders.First(); !orders.Eof(); orders.Next()) rows.push_back(ContentsLineOf(orders));
    // All rows are read and composed before the first write, so no result depends on a row already
    // rewritten. There must be one result per row, as the loop below pairs them by index.
    const std::vector<ComposedLine> composed = ComposeRows(rows, options, kRebuildPolicy, catalogue, steps);
    try {
        TADOTransaction transaction(&orderDb);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ContentsLine& was = rows[i];
            const ComposedLine& now = composed[i];
            // Unchanged rows are skipped, which spares the file a write for each.
            if (now.name == was.name && now.spec == was.spec && now.contents == was.contents) continue;
            // Record numbers start at 1, so rows[0] is record 1. This holds only while posting
            // does not reorder the dataset.
            orders.SetRecNo(static_cast<int>(i) + 1);
            orders.Edit();
            orders.FieldByName("品名")->SetAsString(now.name);
            orders.FieldByName("规格")->SetAsString(now.spec);
            orders.FieldByName("内件信息")->SetAsString(now.contents);
            orders.Post();
        }
        transaction.Commit();
    } catch (...) {
        // The transaction object belongs to the try block and is destroyed before this handler
        // runs, so the reopened query reads the file after the transaction has ended. The error
        // then goes on to the caller.
        orders.Close();
        orders.Open();
        throw;
    }
}

}  // namespace qlk::contents
