// The statistics page: trade analysis, sales ranking, buyer distribution and order sources over a
// range of payment dates, counted over the archive and the open orders of the working file.
#include <algorithm>
#include <exception>
#include <optional>

#include "core/Failures.h"
#include "core/FormBuild.h"
#include "core/domain/Housekeeping.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "orders/domain/ArchiveSync.h"
#include "orders/domain/Statistics.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

using qlk::orders::Statistic;

// Lays one line of the trade page: a right-aligned caption and, 4 units past its end at 130, an
// empty value label at 134. `value` is a reference to the form's own field, so Compute later
// writes through that field. The caption's component takes the name with "Caption" appended,
// because two components of one owner may not share a name.
void LayLabel(TComponent* owner, TWinControl* parent, TLabel*& value, const char* name, const char* caption, int top) {
    PlaceCaptioned<TLabel>(owner, parent, (std::string(name) + "Caption").c_str(), caption, 40, top, 90, 20)
        ->SetAlignment(taRightJustify);
    value = PlaceCaptioned<TLabel>(owner, parent, name, "", 134, top, 160, 20);
}

// Returns the grid without columns; the caller adds them, in an order Compute relies on when it
// sets the sort marker.
TDBGridEh* StatisticsGrid(TComponent* owner, TDataSource* rows, TTabSheet* sheet, const char* name) {
    TDBGridEh* grid = Place<TDBGridEh>(owner, sheet, name, 0, 0, 900, 500);
    grid->SetAlign(alClient);
    grid->SetDataSource(rows);
    grid->SetReadOnly(true);
    grid->SetRowHeight(TCustomForm::s(26));
    return grid;
}

void AddColumn(TDBGridEh* grid, const char* field, const char* title, int width) {
    TColumnEh* column = grid->Columns()->Add();
    column->SetFieldName(field);
    column->Title()->SetCaption(title);
    column->SetWidth(TCustomForm::s(width));
}

// Opens the ranking or distribution in the grids' memory table, sorted by `order`.
void ShowRows(TADOQuery& result, TMemTableEh& rows, const SqlFragment& statement, const std::string& order) {
    // The query is closed before it gets new SQL, since it may still be open from the last
    // ranking. The order comes last, when the rows that hold its fields are open.
    result.Close();
    result.SetSQL(statement);
    result.Open();
    rows.Open();
    rows.SetSortOrder(order);
}

// A sum over no rows shows nothing, a count "0".
void ShowValues(TADOQuery& result, const SqlFragment& statement,
                const std::vector<std::pair<TLabel*, const char*>>& labels) {
    result.Close();
    result.SetSQL(statement);
    result.Open();
    // The fields are read from the row the query stands on after opening, so this suits statements
    // that give one row of totals.
    for (const auto& [label, field] : labels) label->SetCaption(FieldText(result, field));
    result.Close();
}

// Runs the statistic of the page in front. Pages 0 and 3 write their totals into labels, pages 1
// and 2 fill the one memory table that both grids share. The case numbers are the positions in
// which CreateStatisticsPageControls adds the sheets, so moving a sheet means moving its case too.
void Compute(TForm1& form, const std::string& firstDay, const std::string& lastDay) {
    using qlk::orders::StatisticStatement;
    switch (form.PageControl2->ActivePageIndex()) {
    case 0:
        ShowValues(*form.ADOQuery5, StatisticStatement(Statistic::Trade, firstDay, lastDay),
                   {{form.Label46, "orders"}, {form.Label47, "paym"}, {form.Label48, "post"}, {form.Label49, "cunt"}});
        break;
    case 1:
        // Item 1 is the qty column, the second one added to this grid. The marker has to agree
        // with the "qty desc" given below.
        form.DBGridEh4->Columns()->Items(1)->Title()->SetSortMarker(smDownEh);
        ShowRows(*form.ADOQuery5, *form.MemTableEh4, StatisticStatement(Statistic::Ranking, firstDay, lastDay),
                 "qty desc");
        break;
    case 2:
        // Item 0 is the 省 column; its upward marker goes with the plain ascending order below.
        form.DBGridEh5->Columns()->Items(0)->Title()->SetSortMarker(smUpEh);
        ShowRows(*form.ADOQuery5, *form.MemTableEh4, StatisticStatement(Statistic::Distribution, firstDay, lastDay),
                 "省");
        break;
    case 3:
        // The same statement runs twice: with false for the PC端 row, with true for the 无线端 row
        // under it.
        ShowValues(*form.ADOQuery5, StatisticStatement(Statistic::Sources, firstDay, lastDay, false),
                   {{form.Label53, "nicker"}, {form.Label54, "num"}, {form.Label55, "pay"}});
        ShowValues(*form.ADOQuery5, StatisticStatement(Statistic::Sources, firstDay, lastDay, true),
                   {{form.Label56, "nicker"}, {form.Label57, "num"}, {form.Label58, "pay"}});
        break;
    default: break;
    }
}

// A click on a sortable title sorts the rows by that column and marks it.
void SortByTitle(TMemTableEh& rows, TColumnEh* column,
                 const std::vector<std::pair<std::string, TSortMarkerEh>>& sortable) {
    // A click before the first query, or one that comes without a column, changes nothing.
    if (!column || !rows.Active()) return;
    // Each sortable column has one fixed direction, so a second click does not reverse it: qty
    // with smDownEh gives "qty desc", 省 with smUpEh gives "省". A column that is not listed leaves
    // order and markers as they are.
    for (const auto& [field, marker] : sortable) {
        if (column->FieldName() != field) continue;
        column->Title()->SetSortMarker(marker);
        rows.SetSortOrder(marker == smDownEh ? field + " desc" : field);
        return;
    }
}

}  // namespace

// Builds the page from the outside in: the bar along the top, the buttons on the left, then the
// panel that takes the remaining space. DataSource4 and OrderTabsBar must exist by now, as the
// grids are tied to the one and the last button is placed on the other.
void TForm1::CreateStatisticsPageControls() {
    TPanel* bar = Place<TPanel>(this, TabSheet6, "StatisticsBar", 0, 0, 1270, 44);
    bar->SetAlign(alTop);
    bar->SetBevelOuter(bvNone);
    PlaceCaptioned<TLabel>(this, bar, "StatisticsFromLabel", "时间：", 126, 14, 40, 16);
    DateTimePicker5 = Place<TDateTimePicker>(this, bar, "DateTimePicker5", 166, 10, 100, 24);
    PlaceCaptioned<TLabel>(this, bar, "StatisticsToLabel", "至", 272, 14, 16, 16);
    DateTimePicker6 = Place<TDateTimePicker>(this, bar, "DateTimePicker6", 290, 10, 100, 24);
    for (TDateTimePicker* picker : {DateTimePicker5, DateTimePicker6})
        picker->OnChange = [this](TObject* s) { TimeRangeChange(s); };
    // `button` refers to the form's field, so the loops below can fill that field although the
    // table itself is const.
    struct Button {
        TSpeedButton*& button;
        const char* name;
        const char* caption;
        int left, width;
        void (TForm1::*click)(TObject*);
    };
    const Button ranges[] = {
        {SpeedButton47, "SpeedButton47", "今日", 400, 48, &TForm1::SpeedButton47Click},
        {SpeedButton50, "SpeedButton50", "最近7天", 452, 64, &TForm1::SpeedButton50Click},
        {SpeedButton51, "SpeedButton51", "最近15天", 520, 70, &TForm1::SpeedButton51Click},
        {SpeedButton52, "SpeedButton52", "最近30天", 594, 70, &TForm1::SpeedButton52Click},
        {SpeedButton48, "SpeedButton48", "查询", 680, 60, &TForm1::SpeedButton48Click},
    };
    for (const Button& b : ranges) {
        b.button = PlaceCaptioned<TSpeedButton>(this, bar, b.name, b.caption, b.left, 8, b.width, 28);
        // The handler outlives this function and its table, so it keeps its own copy of the member
        // pointer instead of referring to `b`.
        b.button->OnClick = [this, click = b.click](TObject* s) { (this->*click)(s); };
    }

    TPanel* side = Place<TPanel>(this, TabSheet6, "StatisticsSide", 0, 44, 116, 600);
    side->SetAlign(alLeft);
    side->SetBevelOuter(bvNone);
    const Button pages[] = {
        {SpeedButton46, "SpeedButton46", "交易分析", 8, 100, &TForm1::SpeedButton46Click},
        {SpeedButton49, "SpeedButton49", "销售排名", 8, 100, &TForm1::SpeedButton49Click},
        {SpeedButton53, "SpeedButton53", "买家分布", 8, 100, &TForm1::SpeedButton53Click},
        {SpeedButton54, "SpeedButton54", "订单来源", 8, 100, &TForm1::SpeedButton54Click},
    };
    // The side buttons stand one below the other, at 8, 48, 88 and 128.
    int top = 8;
    for (const Button& b : pages) {
        b.button = PlaceCaptioned<TSpeedButton>(this, side, b.name, b.caption, b.left, top, b.width, 34);
        b.button->OnClick = [this, click = b.click](TObject* s) { (this->*click)(s); };
        top += 40;
    }

    Panel43 = Place<TPanel>(this, TabSheet6, "Panel43", 116, 44, 1150, 600);
    Panel43->SetAlign(alClient);
    Panel43->SetBevelOuter(bvNone);
    PageControl2 = Place<TPageControl>(this, Panel43, "PageControl2", 0, 0, 1150, 600);
    PageControl2->SetAlign(alClient);
    // The order here sets the page indexes that Compute and the side buttons use.
    const char* const sheetCaptions[] = {"交易分析", "销售排名", "买家分布", "订单来源"};
    std::vector<TTabSheet*> sheets;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "StatisticsSheet" + std::to_string(i);
        sheets.push_back(qlk::core::AddPage(this, PageControl2, name.c_str(), sheetCaptions[i]));
    }

    LayLabel(this, sheets[0], Label46, "Label46", "订单数量：", 30);
    LayLabel(this, sheets[0], Label47, "Label47", "交易额：", 60);
    LayLabel(this, sheets[0], Label48, "Label48", "运费：", 90);
    LayLabel(this, sheets[0], Label49, "Label49", "宝贝件数：", 120);

    // Both grids read through DataSource4, so they show one set of rows and cannot keep a ranking
    // and a distribution side by side.
    DBGridEh4 = StatisticsGrid(this, DataSource4, sheets[1], "DBGridEh4");
    AddColumn(DBGridEh4, "品名", "品名", 420);
    AddColumn(DBGridEh4, "qty", "销量", 90);
    AddColumn(DBGridEh4, "amount", "销售金额", 110);
    DBGridEh4->OnTitleClick = [this](TColumnEh* c) { DBGridEh4TitleClick(c); };
    DBGridEh5 = StatisticsGrid(this, DataSource4, sheets[2], "DBGridEh5");
    AddColumn(DBGridEh5, "省", "省份", 110);
    AddColumn(DBGridEh5, "城市", "城市", 130);
    AddColumn(DBGridEh5, "nick", "买家数量", 90);
    AddColumn(DBGridEh5, "num", "交易笔数", 90);
    AddColumn(DBGridEh5, "pay", "销售额", 110);
    DBGridEh5->OnTitleClick = [this](TColumnEh* c) { DBGridEh5TitleClick(c); };

    const char* const columnCaptions[] = {"买家数量", "交易笔数", "销售金额"};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "SourcesHead" + std::to_string(i);
        PlaceCaptioned<TLabel>(this, sheets[3], name.c_str(), columnCaptions[i], 130 + i * 130, 30, 120, 20);
    }
    PlaceCaptioned<TLabel>(this, sheets[3], "SourcesPc", "PC端", 40, 60, 80, 20);
    PlaceCaptioned<TLabel>(this, sheets[3], "SourcesMobile", "无线端", 40, 90, 80, 20);
    TLabel** const cells[] = {&Label53, &Label54, &Label55, &Label56, &Label57, &Label58};
    // Fills two rows of three, left to right. For i = 4 the name is Label57, at left 130 + 1 * 130
    // = 260 and top 60 + 1 * 30 = 90: the 交易笔数 of 无线端.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "Label" + std::to_string(53 + i);
        *cells[i] = Place<TLabel>(this, sheets[3], name.c_str(), 130 + (i % 3) * 130, 60 + (i / 3) * 30, 120, 20);
    }

    // 备货单 ends the order page's tabs row, after the buttons placed on it before (详单).
    int barEnd = 0;
    for (int i = 0; i < OrderTabsBar->ControlCount(); ++i)
        barEnd = std::max(barEnd, OrderTabsBar->Controls(i)->Left() + OrderTabsBar->Controls(i)->Width());
    // The controls report their place in screen pixels, while the placing below counts in units of
    // 96 dpi. At 144 dpi a row ending at pixel 300 gives 300 * 96 / 144 + 4 = 204.
    const int left = barEnd * 96 / Screen->PixelsPerInch() + 4;
    SpeedButton23 = PlaceCaptioned<TSpeedButton>(this, OrderTabsBar, "SpeedButton23", "备货单", left, 2, 56, 24);
    SpeedButton23->SetHint("按品名、商家编码和规格汇总当前列表的商品数量");
    SpeedButton23->SetShowHint(true);
    SpeedButton23->OnClick = [this](TObject* s) { SpeedButton23Click(s); };
}

// The range includes both end days, so `daysBack` is one less than the number of days: 6 on the
// 10th gives the 4th to the 10th, seven days. Today is taken from the server's time, not from this
// computer's clock.
void TForm1::SetStatisticsRange(int daysBack) {
    const TDateTime today = ServerNow();
    DateTimePicker5->SetDate(today - daysBack);
    DateTimePicker6->SetDate(today);
}

// Hides the tabs, which leaves the side buttons to change pages, and starts on the trade page with
// today as the range.
void TForm1::OpenStatisticsPage() {
    for (int i = 0; i < PageControl2->PageCount(); ++i) PageControl2->Pages(i)->SetTabVisible(false);
    PageControl2->SetActivePageIndex(0);
    SetStatisticsRange(0);
}

// These four only bring a page to the front; its figures are computed when 查询 is clicked.
void TForm1::SpeedButton46Click(TObject*) { PageControl2->SetActivePageIndex(0); }
void TForm1::SpeedButton49Click(TObject*) { PageControl2->SetActivePageIndex(1); }
void TForm1::SpeedButton53Click(TObject*) { PageControl2->SetActivePageIndex(2); }
void TForm1::SpeedButton54Click(TObject*) { PageControl2->SetActivePageIndex(3); }
void TForm1::SpeedButton47Click(TObject*) { SetStatisticsRange(0); }
void TForm1::SpeedButton50Click(TObject*) { SetStatisticsRange(6); }
void TForm1::SpeedButton51Click(TObject*) { SetStatisticsRange(14); }
void TForm1::SpeedButton52Click(TObject*) { SetStatisticsRange(29); }

// Runs in a fixed order: archive the printed orders, empty the shared rows, attach the working
// file, compute. The busy window has to be hidden on every way out, and before a message is shown,
// because the message waits for the user.
void TForm1::SpeedButton48Click(TObject*) {
    qlk::core::SetProgramDateFormats();
    // Years first and fixed widths make these texts compare in the order of the days.
    const std::string firstDay = FormatDateTime("yyyy-MM-dd", DateTimePicker5->Date());
    const std::string lastDay = FormatDateTime("yyyy-MM-dd", DateTimePicker6->Date());
    Form3->ShowBusy("正在查询,请稍等...");
    // Printed orders would otherwise be counted nowhere: the statistics wait for their archiving.
    if (!qlk::orders::RunArchiveStep(RunSession(), qlk::orders::ArchiveStep::Printed)) {
        Form3->Hide();
        ShowMessage("已打印订单本次未能转入历史订单库，统计没有进行，订单都还在，请稍后再试！");
        return;
    }
    // Closed first, so that no rows of the last statistic are left when the order is dropped.
    MemTableEh4->Close();
    // The rows of another statistic may not hold the fields of its order.
    MemTableEh4->SetSortOrder("");
    // The message is kept until the attachment has ended and the busy window is gone.
    std::optional<std::string> failed;
    try {
        // Lives as long as the try block, so it covers all of Compute and ends on a throw too,
        // before the handler below runs.
        qlk::core::WorkingFileAttachment attached(*ADOConnection1, *ADOConnection2);
        Compute(*this, firstDay, lastDay);
    } catch (const std::exception& e) {
        // A failed statistic leaves the grids empty instead of showing part of a result.
        MemTableEh4->Close();
        ADOQuery5->Close();
        qlk::os::LogSwallowed("statistics", e);
        failed = "统计失败，" + qlk::core::InOwnWords(e);
    }
    Form3->Hide();
    if (failed) ShowMessage(*failed);
}

// A click on 品名 has no effect, as it is not in the list.
void TForm1::DBGridEh4TitleClick(TColumnEh* column) {
    SortByTitle(*MemTableEh4, column, {{"qty", smDownEh}, {"amount", smDownEh}});
}

// 城市 is likewise left out.
void TForm1::DBGridEh5TitleClick(TColumnEh* column) {
    SortByTitle(*MemTableEh4, column, {{"省", smUpEh}, {"nick", smDownEh}, {"num", smDownEh}, {"pay", smDownEh}});
}
