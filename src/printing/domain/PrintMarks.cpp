/*
 * Records in the orders table that a waybill or a delivery note was printed. Both functions open a
 * transaction, write through the dataset row, an update by tid or both, depending on ordercount,
 * and commit last, so an exception on the way skips the commit.
 */
#include "printing/domain/PrintMarks.h"

#include "platform/data/ADO.h"

namespace qlk::printing {

void MarkWaybillPrinted(TDataSet& row, TADOConnection& db, TDateTime now) {
    TADOTransaction marks(&db);
    row.Edit();
    row.FieldByName("快单打印")->SetAsBoolean(true);
    if (row.FieldByName("outb")->AsInteger() == 0) row.FieldByName("outb")->SetAsInteger(1);
    row.FieldByName("printime")->SetAsDateTime(now);
    row.Post();
    // The statement reaches the other rows of the merged order, which the dataset edit above does
    // not touch.
    if (row.FieldByName("ordercount")->AsInteger() > 1)
        db.Execute("update shou set 快单打印=1,outb=1,printime=" + SqlFragment::Value(now) +
                   " where tid=" + SqlFragment::Value(row.FieldByName("tid")->AsString()));
    marks.Commit();
}

void MarkNotePrinted(TDataSet& row, TADOConnection& db) {
    TADOTransaction marks(&db);
    if (row.FieldByName("ordercount")->AsInteger() > 1) {
        db.Execute("update shou set 货单打印=1 where tid=" + SqlFragment::Value(row.FieldByName("tid")->AsString()));
    } else {
        row.Edit();
        row.FieldByName("货单打印")->SetAsBoolean(true);
        row.Post();
    }
    marks.Commit();
}

}  // namespace qlk::printing
