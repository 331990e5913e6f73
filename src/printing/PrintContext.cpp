#include "printing/PrintContext.h"

#include "core/Unit1.h"
#include "platform/data/DataSet.h"
#include "platform/text/SysUtils.h"
#include "shops/Unit2.h"

namespace qlk::printing {

ExpressTemplate CurrentExpressTemplate() {
    ExpressTemplate t;
    TDataSet& list = *Form2->MemTableEh1;
    if (!list.Active() || list.IsEmpty()) return t;
    auto text = [&list](const char* column) {
        TField* field = list.FindField(column);
        return field ? field->AsString() : std::string();
    };
    t.id = text("id");
    t.name = text("name");
    t.group = text("group");
    t.gname = text("gname");
    t.code = text("code");
    t.numbo = text("numbo");
    t.cmid = text("cmid");
    t.did = text("did");
    t.wpid = text("wpid");
    t.zjid = StrToIntDef(Trim(text("zjid")), 0);
    return t;
}

OrderWaybill OrderWaybillOf(TDataSet& row) {
    return {row.FieldByName("快递单号")->AsString(), row.FieldByName("快递")->AsString(),
            row.FieldByName("目的地")->AsString(), row.FieldByName("目的地编码")->AsString()};
}

int WholeNumber(TDataSet& row, const char* column) {
    double value = 0;
    return TryStrToFloat(Trim(row.FieldByName(column)->AsString()), value) ? static_cast<int>(value) : 0;
}

int TickedOrderCount() {
    TForm1& main = *Form1;
    // The condition begins with its time window; without one it is every listed order.
    const SqlFragment listed = main.List.TimeFilter.Empty() ? "1" + main.ListCondition() : main.ListCondition();
    TADOQuery& scratch = *main.ADOQuery3;
    scratch.Close();
    scratch.SetSQL(SqlFragment("select count(gid) as gid from shou where gid=1 and ") + listed);
    scratch.Open();
    const int count = scratch.FieldByName("gid")->AsInteger();
    scratch.Close();
    return count;
}

}  // namespace qlk::printing
