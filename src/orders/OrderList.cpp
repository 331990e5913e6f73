// The order list's views: the statement heads and their reopening.
#include "core/Unit1.h"
#include "core/domain/Refund.h"
#include "orders/domain/OrderCriteria.h"

// Drops the search condition and composes the plain head. It opens nothing itself, unlike the tab
// handlers below.
void TForm1::ResetListToPlainHead() {
    List.SearchFilter = {};
    List.ComposePlain();
}

// The status tabs and the delivery-note tabs share List.TabFilter, so choosing in one clears the
// selection of the other. The test for a negative index keeps a cleared control from setting a
// filter of its own.
void TForm1::TabControl2Change(TObject*) {
    if (TabControl2->TabIndex() < 0) return;
    TabControl5->SetTabIndex(-1);
    List.TabFilter = StatusTabFilter(TabControl2->TabIndex());
    OpenOrderList(qlk::orders::RecomposeList(List));
}

void TForm1::TabControl5Change(TObject*) {
    if (TabControl5->TabIndex() < 0) return;
    TabControl2->SetTabIndex(-1);
    // Tab 0 lists orders whose delivery note is not printed and leaves out refunded ones; tab 1
    // lists the printed ones without a refund condition.
    List.TabFilter = TabControl5->TabIndex() == 0 ? " and 货单打印=false and " + qlk::core::OrderNotRefunded()
                                                  : SqlFragment(" and 货单打印=true");
    OpenOrderList(qlk::orders::RecomposeList(List));
}

void TForm1::TabControlc5() {
    TabControl5->SetTabIndex(0);
    TabControl5Change(TabControl5);
}

// The button offers 刷新, with both download flags 0, only if ADOTable1 has a current row with down
// = 1 and the first status is chosen; otherwise it offers 下载 with both flags 1. The status filter
// is recomposed here, but the list is not reopened.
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
    MarkTimeOrder(ascending);
    TimeAscending = ascending ? 1 : 0;
    // Kept in List and not just used once: CheckBox1Click reads the same order to decide which
    // rows are the first N.
    List.OrderBy = TimeOrderBy();
    OpenOrderList(List.OrderSql + List.OrderBy);
}

void TForm1::SortByContents(bool ascending) {
    if (TColumnEh* contents = DBGridEh1->Columns()->FindColumnByName("品名"))
        contents->Title()->SetSortMarker(ascending ? smUpEh : smDownEh);
    // Head rows only, by their package contents; the next rebuild returns to the time order. In
    // the sub-query form the head rows are taken from the orders found, not searched for.
    const SqlFragment headRows = qlk::orders::IsSubQueryForm(List.BaseSql)
                                     ? List.BaseSql + List.SearchFilter + List.TabFilter + ") and gid<2"
                                     : List.BaseSql + " and gid<2" + List.SearchFilter + List.TabFilter;
    OpenOrderList(headRows + (ascending ? " order by 内件信息" : " order by 内件信息 DESC"), ListSearch::ContentsOrder);
}

// Column 3 is the time: a down marker turns to ascending, and any other state gives descending.
// For 品名 an up marker turns to descending and any other state gives ascending, so an unmarked 品名
// column sorts ascending first.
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
