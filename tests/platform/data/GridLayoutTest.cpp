// The grid's columns as the code sets them, whether the dataset was open then or opened later.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QTableView>

#include "DataFixture.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/Forms.h"

namespace {

// The sort arrow a header draws on a section, as its style is told it.
QStyleOptionHeader::SortIndicator DrawnMarker(const QHeaderView& header, int section) {
    // Qt keeps initStyleOptionForIndex protected, so a local subclass republishes it. Qt's own
    // step from sort order to arrow then runs, and callers compare the direction drawn, not the
    // order enum.
    struct Probe : QHeaderView {
        using QHeaderView::initStyleOptionForIndex;
        using QHeaderView::QHeaderView;
    } probe(header.orientation());
    // The model and the three sort settings are copied over; an arrow appears only for the section
    // that matches the indicator while it is shown.
    probe.setModel(header.model());
    probe.setSortIndicatorShown(header.isSortIndicatorShown());
    probe.setSortIndicator(header.sortIndicatorSection(), header.sortIndicatorOrder());
    QStyleOptionHeader option;
    probe.initStyleOptionForIndex(&option, section);
    return option.sortIndicator;
}

// Binds the source to the dataset but leaves the grid without a source, because each test picks
// its own moment to call SetDataSource.
class GridLayout : public MemoryTable {
protected:
    GridLayout() {
        source.SetDataSet(&memory);
        form->SetBounds(0, 0, 600, 400);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 580, 380);
    }
    // The form goes first, with the grid it was given as owner of; source is a member and outlives
    // this body, so the grid never sees a dead source.
    ~GridLayout() override { delete form; }

    // 订单号 90 wide, 数量 hidden, 店铺 sorted upwards, the first column frozen.
    void SetColumns() {
        TColumnEh* number = grid->Columns()->Add();
        number->SetFieldName("订单号");
        number->SetWidth(90);
        TColumnEh* count = grid->Columns()->Add();
        count->SetFieldName("数量");
        // Hiding does not drop the column from the model: the count stays 3 and the shop keeps
        // index 2.
        count->SetVisible(false);
        TColumnEh* shop = grid->Columns()->Add();
        shop->SetFieldName("店铺");
        shop->SetWidth(50);
        shop->Title()->SetSortMarker(smUpEh);
        grid->SetFrozenCols(1);
    }
    void ExpectColumnsAsSet() {
        QTableView* view = grid->View();
        // Asserted, not expected, since the checks below use column indexes up to 2.
        ASSERT_EQ(view->model()->columnCount(), 3);
        EXPECT_EQ(view->columnWidth(0), 90);
        EXPECT_TRUE(view->isColumnHidden(1));
        EXPECT_FALSE(view->isColumnHidden(2));
        EXPECT_EQ(view->columnWidth(2), 50);
        EXPECT_TRUE(view->horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), 2);
        EXPECT_EQ(DrawnMarker(*view->horizontalHeader(), 2), QStyleOptionHeader::SortUp)
            << "smUpEh draws an upward arrow";
        // Row 0 must hold real data as well, so the layout is checked on a model that reads the
        // dataset.
        EXPECT_EQ(view->model()->data(view->model()->index(0, 2)).toString(), "shopA");
    }

    TDataSource source;
    TForm* form = new TForm(nullptr);
    // Declared after form because its initializer uses it; members are initialized in the order of
    // declaration.
    TDBGridEh* grid = new TDBGridEh(form);
};

// Runs every pairing of "dataset open or closed" with "source set before or after the columns",
// then changes the columns while the data is closed. The passes share one grid and one dataset, so
// each has to undo what the one before left.
TEST_F(GridLayout, ColumnsSetBeforeOrAfterTheDataOpensShowAsSet) {
    const struct {
        const char* name;
        bool openFirst;
        bool sourceFirst;
    } cases[] = {
        {"open data, then the columns", true, true},
        {"columns without a source, then the open data", true, false},
        {"columns over closed data, then it opens", false, true},
        {"columns, then the source of closed data, then it opens", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the grid back to no source and no columns. The dataset is not opened here: a pass
        // ends with it open, and only the openFirst=false cases close it. The last case, for
        // example, runs Close, SetColumns, SetDataSource, Open.
        grid->SetDataSource(nullptr);
        grid->Columns()->Clear();
        if (!c.openFirst) memory.Close();
        if (c.sourceFirst) grid->SetDataSource(&source);
        SetColumns();
        if (!c.sourceFirst) grid->SetDataSource(&source);
        if (!c.openFirst) memory.Open();
        ExpectColumnsAsSet();

        // Closed, changed and opened again: the change shows.
        memory.Close();
        // A closed dataset leaves the view without columns, while the grid's own column objects
        // live on and still take the width and visibility set next.
        EXPECT_EQ(grid->View()->model()->columnCount(), 0);
        grid->Columns()->Items(0)->SetWidth(40);
        grid->Columns()->Items(1)->SetVisible(true);
        memory.Open();
        EXPECT_EQ(grid->View()->columnWidth(0), 40);
        EXPECT_FALSE(grid->View()->isColumnHidden(1));
        // Unfreezes the column so that the next SetColumns freezes it from 0 again.
        grid->SetFrozenCols(0);
    }

    // A column added while the controls are off and the data closed shows once both are back.
    memory.DisableControls();
    memory.Close();
    grid->Columns()->Add()->SetFieldName("gid");
    // With no refresh allowed yet, the header must still agree with its model on the number of
    // sections.
    EXPECT_EQ(grid->View()->horizontalHeader()->count(), grid->View()->model()->columnCount());
    memory.Open();
    // Opening came first, while the controls were still off, so the fourth column has to show by
    // the time they are on again.
    memory.EnableControls();
    EXPECT_EQ(grid->View()->model()->columnCount(), 4);
    // The width set in the last pass survives the added column.
    EXPECT_EQ(grid->View()->columnWidth(0), 40);
}

// The row numbers and the titles take the room a plain header finds for their texts, through
// reopens with longer numbers, a larger font and a sort marker taken off.
TEST_F(GridLayout, HeadersTakeTheRoomTheirTextsNeedAfterEveryChange) {
    grid->SetDataSource(&source);
    SetColumns();
    QTableView* view = grid->View();
    // Builds a new header over the same model, gives it whatever the size depends on, and compares
    // the two hints. A hint the grid's header kept from before a change would differ from the new
    // one.
    auto expectMeasuredAfresh = [&](const char* step) {
        SCOPED_TRACE(step);
        for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
            QHeaderView plain(header->orientation());
            plain.setModel(view->model());
            plain.reset();  // a header lays its sections out once shown
            plain.setFont(header->font());
            plain.setHighlightSections(header->highlightSections());
            plain.setSortIndicatorShown(header->isSortIndicatorShown());
            plain.setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
            // Hidden sections must be hidden in the copy too, or it could make room for a title
            // that the grid does not show.
            for (int i = 0; i < header->count(); ++i) plain.setSectionHidden(i, header->isSectionHidden(i));
            EXPECT_EQ(header->sizeHint(), plain.sizeHint()) << "orientation " << header->orientation();
        }
    };
    expectMeasuredAfresh("four rows, 店铺 sorted");
    // Kept for the comparison after the reopen, when the row numbers are longer.
    const int fourRows = view->verticalHeader()->sizeHint().width();

    // The recursion counts from 5 to 1200 and adds 1,196 rows to the four present, so the row
    // numbers grow from one digit to four.
    qlktest::Execute(folder.OrderDb(),
                     "WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i+1 FROM n WHERE i<1200)"
                     " INSERT INTO shou (tid, 订单号, 店铺) SELECT 'T'||i, 'O'||i, 'shopC' FROM n");
    OpenLines();
    memory.Close();
    memory.Open();
    expectMeasuredAfresh("1,200 rows");
    // Equal hints alone would not prove growth; this does.
    EXPECT_GT(view->verticalHeader()->sizeHint().width(), fourRows);

    QFont larger = view->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    // Set on the view only: Qt passes the font on to the headers, and the lambda reads it back
    // from each of them.
    view->setFont(larger);
    expectMeasuredAfresh("a font twice as large");

    grid->Columns()->Items(2)->Title()->SetSortMarker(smNoneEh);
    memory.Close();
    memory.Open();
    expectMeasuredAfresh("no sort marker");
}

}  // namespace
