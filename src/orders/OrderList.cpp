// The order list's shared statement pieces and the reopening of the list.
#include "core/Unit1.h"
#include "orders/OrderSearch.h"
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

void TForm1::OpenOrderList(const SqlFragment& statement) {
    ADOQuery1->Close();
    ADOQuery1->SetSQL(statement);
    try {
        ADOQuery1->Open();
    } catch (const std::exception& e) {
        // Old rows must not stay on screen under the new criteria.
        MemTableEh1->Close();
        qlk::os::LogSwallowed("order list", e);
        ShowMessage("订单列表读取失败，请检查订单数据库后再查询！");
        return;
    }
    MemTableEh1->Close();
    MemTableEh1->Open();
}

SqlFragment TForm1::StatusTabFilter(int tab) {
    // Single-line orders without a refund, and merged orders not wholly refunded.
    const SqlFragment notRefunded = "((ordercount<2 and (退款 is null or 退款='')) or (ordercount>1 and refound<2))";
    switch (tab) {
    case 1: return " and 快单打印=false and " + notRefunded;
    case 2: return " and 快单打印=true";
    case 3: return " and 已发货=false and 快单打印=true and " + notRefunded;
    case 4: return " and 已发货=false and 快递单号<>'' and " + notRefunded;
    case 5: return " and 已发货=false and " + notRefunded;
    case 6: return " and 已发货=true";
    case 7: return " and ((ordercount<2 and 退款 is not null and 退款<>'') or (ordercount>1 and refound>0))";
    default: return {};
    }
}

namespace {

using qlk::orders::kPlainHead;
using qlk::orders::kSubQueryHead;

// The sub-query head is the only one whose lower-case "where" stands this far in.
bool IsSubQueryForm(const SqlFragment& baseSql) {
    const size_t where = baseSql.Text().find("where");
    return where != std::string::npos && where + 1 + 6 > 60;
}

// Rebuilds the list strings in the form the current List.BaseSql has and reopens the list.
void ComposeAndOpen(TForm1& form) {
    const bool subQuery = IsSubQueryForm(form.List.BaseSql);
    form.List.BaseSql = (subQuery ? kSubQueryHead : kPlainHead) + form.List.TimeFilter + form.List.StatusFilter;
    form.List.OrderSql = form.List.BaseSql + form.List.SearchFilter + form.List.TabFilter + (subQuery ? ")" : "");
    form.OpenOrderList(form.List.OrderSql + form.List.OrderBy);
}

}  // namespace

void TForm1::ResetListToPlainHead() {
    List.SearchFilter = {};
    List.ComposePlain();
}

void TForm1::TabControl2Change(TObject*) {
    if (TabControl2->TabIndex() < 0) return;
    TabControl5->SetTabIndex(-1);
    List.TabFilter = StatusTabFilter(TabControl2->TabIndex());
    ComposeAndOpen(*this);
}

void TForm1::TabControl5Change(TObject*) {
    if (TabControl5->TabIndex() < 0) return;
    TabControl2->SetTabIndex(-1);
    List.TabFilter =
        TabControl5->TabIndex() == 0
            ? " and 货单打印=false and ((ordercount<2 and (退款 is null or 退款='')) or (ordercount>1 and refound<2))"
            : " and 货单打印=true";
    ComposeAndOpen(*this);
}

void TForm1::TabControlc5() {
    TabControl5->SetTabIndex(0);
    TabControl5Change(TabControl5);
}

void TForm1::ComboBox5Change(TObject*) {
    const bool refresh = ADOTable1->Active() && !ADOTable1->IsEmpty() &&
                         ADOTable1->FieldByName("down")->AsInteger() == 1 && ComboBox5->ItemIndex() == 0;
    SpeedButton10->SetCaption(refresh ? "刷新" : "下载");
    Download.FullDownload = Download.FullDownloadStart = refresh ? 0 : 1;
    Download.FilterChanged = 1;
    List.StatusFilter = ListStatusClause() + ListShopClause();
}

void TForm1::TimeRangeChange(TObject*) {
    SpeedButton10->SetCaption("下载");
    Download.FullDownload = Download.FullDownloadStart = Download.FilterChanged = 1;
}

void TForm1::SortByTime(bool ascending) {
    if (TColumnEh* time = DBGridEh1->Columns()->Items(3)) time->Title()->SetSortMarker(ascending ? smUpEh : smDownEh);
    TimeAscending = ascending ? 1 : 0;
    List.OrderBy = TimeOrderBy();
    OpenOrderList(List.OrderSql + List.OrderBy);
}

void TForm1::SortByContents(bool ascending) {
    if (TColumnEh* contents = DBGridEh1->Columns()->FindColumnByName("品名"))
        contents->Title()->SetSortMarker(ascending ? smUpEh : smDownEh);
    // Head rows only, by their package contents; the next rebuild returns to the time order. In
    // the sub-query form the head rows are taken from the orders found, not searched for.
    const SqlFragment headRows = IsSubQueryForm(List.BaseSql)
                                     ? List.BaseSql + List.SearchFilter + List.TabFilter + ") and gid<2"
                                     : List.BaseSql + " and gid<2" + List.SearchFilter + List.TabFilter;
    OpenOrderList(headRows + (ascending ? " order by 内件信息" : " order by 内件信息 DESC"));
}

void TForm1::DBGridEh1TitleClick(TColumnEh* column) {
    if (!column) return;
    if (column->Index() == 3)
        SortByTime(column->Title()->SortMarker() == smDownEh);
    else if (column->FieldName() == "品名")
        SortByContents(column->Title()->SortMarker() != smUpEh);
}

void TForm1::SpeedButton70Click(TObject*) {
    const TPoint below = SpeedButton70->ClientToScreen({0, SpeedButton70->Height()});
    DownloadModeMenu->Popup(below.X, below.Y);
}
