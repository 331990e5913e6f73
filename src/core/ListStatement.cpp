// The order list's statement pieces as the order page's controls set them, and the opening of the
// list under a statement.
#include "core/Unit1.h"
#include "core/domain/Refund.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace {

std::string DayText(const TDateTimePicker* picker) { return FormatDateTime("yyyy-MM-dd", picker->Date()); }

}  // namespace

SqlFragment TForm1::ListStatusClause() const {
    const std::string status = ComboBox5->Text();
    if (status == "货到付款") return " and statu='等待发货' and type='cod'";
    if (ComboBox5->ItemIndex() <= 0) return " and statu='等待发货'";
    return " and statu=" + SqlFragment::Value(status);
}

SqlFragment TForm1::ListShopClause() const {
    const std::string shop = DBLookupComboboxEh1->Text();
    if (shop == "admin") return " and 店铺 is null";
    if (shop == "淘系店铺") return " and (channel='TB' or channel='TM')";
    return " and 店铺=" + SqlFragment::Value(shop);
}

SqlFragment TForm1::ListTimeFilter(const char* column) const {
    const std::string from = DayText(DateTimePicker1) + " " + ComboBox1->Text() + ":" + ComboBox2->Text() + ":00";
    const std::string to = DayText(DateTimePicker2) + " " + ComboBox3->Text() + ":" + ComboBox4->Text() + ":59";
    return SqlFragment(column) + ">=" + SqlFragment::Value(from) + " and " + SqlFragment(column) +
           "<=" + SqlFragment::Value(to);
}

SqlFragment TForm1::TimeOrderBy() const {
    return TimeAscending != 0 ? " order by pay_time,tid,orderno" : " order by pay_time DESC,tid,orderno";
}

void TForm1::MarkTimeOrder(bool ascending) {
    // The list is in one order: the contents order's marker goes.
    if (TColumnEh* contents = DBGridEh1->Columns()->FindColumnByName("品名"))
        contents->Title()->SetSortMarker(smNoneEh);
    if (TColumnEh* time = DBGridEh1->Columns()->Items(3)) time->Title()->SetSortMarker(ascending ? smUpEh : smDownEh);
}

void TForm1::OpenOrderList(const SqlFragment& statement, ListSearch search) {
    // The old rows go before the new ones are read, so a long list is never held twice; nor may
    // they stay on screen under the new criteria.
    MemTableEh1->Close();
    ADOQuery1->Close();
    ADOQuery1->SetSQL(statement);
    // Only the quick search's statement differs from the parts; a sort by contents lists head rows
    // alone, yet every line of the listed orders counts.
    List.Listed = search == ListSearch::Quick ? statement : SqlFragment();
    // The quick search lives for one listing: its box is emptied with it.
    if (search != ListSearch::Quick && Edit22) Edit22->SetText("");
    if (search != ListSearch::ContentsOrder && DBGridEh1) MarkTimeOrder(TimeAscending != 0);
    try {
        ADOQuery1->Open();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("order list", e);
        // A sort that finds no room for its work on the disk is no fault of the order file.
        ShowMessage(qlk::os::IsDiskFull(e) ? "磁盘空间不足，订单列表无法读取，请清理磁盘后再查询！"
                                           : "订单列表读取失败，请检查订单数据库后再查询！");
        return;
    }
    MemTableEh1->Open();
}

SqlFragment TForm1::StatusTabFilter(int tab) {
    const SqlFragment notRefunded = qlk::core::OrderNotRefunded();
    switch (tab) {
    case 1: return " and 快单打印=false and " + notRefunded;
    case 2: return " and 快单打印=true";
    case 3: return " and 已发货=false and 快单打印=true and " + notRefunded;
    case 4: return " and 已发货=false and 快递单号<>'' and " + notRefunded;
    case 5: return " and 已发货=false and " + notRefunded;
    case 6: return " and 已发货=true";
    case 7: return " and " + qlk::core::OrderInRefund();
    default: return {};
    }
}
