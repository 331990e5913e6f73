#pragma once
// Where the own print engine takes its rows from and where it records what it printed. The
// engine knows no table: the program's order store stands behind this.
#include <string>
#include <vector>

#include "platform/data/SqlFragment.h"
#include "platform/printengine/Render.h"
#include "platform/text/SysUtils.h"

namespace qlk::print {

enum class TemplateList { Express, Note };

// An order of a batch of waybills: the id of its head row, the serial it printed with, and the
// rows its waybill stands for as they were when it was drawn.
struct PrintedWaybill {
    long long head = 0;
    int serial = 0;
    std::vector<long long> rows;
};

class PrintRows {
public:
    virtual ~PrintRows() = default;
    // Connects to the order store in `folder` (ending in a separator), leaving any earlier one;
    // throws when it cannot be read.
    virtual void Open(const std::string& folder) = 0;
    virtual void Close() = 0;

    // The rows of a template window's list, in its order; a template is chosen by its row.
    virtual std::vector<Row> Templates(TemplateList list) = 0;
    // The shops in the order the main window's shop list shows them.
    virtual std::vector<Row> Shops() = 0;
    // The row of order `id`: none or one.
    virtual std::vector<Row> Order(const std::string& id) = 0;
    // The goods lines of the order of `head`, in their order.
    virtual std::vector<Row> Lines(const Row& head) = 0;
    // The ids of the ticked orders among the list's condition, in the list's order: the first
    // ticked row of each order.
    virtual std::vector<long long> TickedHeads(const SqlFragment& condition, const SqlFragment& order) = 0;
    // The rows of these ids, in the same order; an id without a row is left out. Raises
    // EDataSwitched once the order store was switched since TickedHeads read it: the ids name
    // other orders now.
    virtual std::vector<Row> Rows(const std::vector<long long>& ids) = 0;
    // Name, code, variant and quantity summed over the rows of the condition.
    virtual std::vector<Row> StockLines(const SqlFragment& condition) = 0;

    // The ids of the rows that the waybill, and the delivery note, of the order of `head` stand
    // for, read when the batch draws it: its marks land on what it drew, whatever becomes of
    // the order before the batch ends.
    virtual std::vector<long long> WaybillRows(const Row& head) = 0;
    virtual std::vector<long long> NoteRows(const Row& head) = 0;

    // Records the batch's waybills as printed at `printed`, in one transaction.
    virtual void MarkWaybillsPrinted(const std::vector<PrintedWaybill>& orders, TDateTime printed) = 0;
    // Records the delivery notes of these rows (NoteRows of the orders drawn) as printed, in one
    // transaction.
    virtual void MarkNotesPrinted(const std::vector<long long>& rows) = 0;
};

}  // namespace qlk::print
