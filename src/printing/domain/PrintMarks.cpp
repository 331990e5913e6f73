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
    if (row.FieldByName("ordercount")->AsInteger() > 1)
        db.Execute("update shou set 快单打印=1,outb=1,printime=" + SqlFragment::Value(now) +
                   " where tid=" + SqlFragment::Value(row.FieldByName("tid")->AsString()));
    marks.Commit();
}

SpreadNumber SpreadWaybill(TADOConnection& db, long long headId, const std::string& tid, const std::string& replaced) {
    static const char* const kColumns[] = {"快递单号",   "快递",   "cpcode",    "目的地",
                                           "目的地编码", "集包地", "集包地编码"};
    std::string names;
    for (const char* column : kColumns) names += (names.empty() ? "" : ",") + std::string(column);
    // The rows read are the rows written.
    TADOSavepoint spread(db, "spread_waybill");
    TADOQuery head(db);
    head.SetSQL(SqlFragment("select " + names + " from shou where id=?", {Variant(headId)}));
    head.Open();
    SpreadNumber written;
    if (head.IsEmpty()) return written;
    for (const char* column : kColumns) written.values.emplace_back(column, head.FieldByName(column)->Value());
    const std::vector<Variant> others = {Variant(tid), Variant(headId), Variant(replaced)};
    for (const std::string& id : qlk::data::FirstColumnTexts(
             db, SqlFragment("select id from shou where tid=? and id<>? and 快递单号=?", others)))
        written.rows.push_back(StrToInt64(id));
    db.Execute(SqlFragment("update shou set (" + names + ")=(select " + names +
                               " from shou where id=?) where tid=? and id<>? and 快递单号=?",
                           {Variant(headId), Variant(tid), Variant(headId), Variant(replaced)}));
    spread.Release();
    return written;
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
