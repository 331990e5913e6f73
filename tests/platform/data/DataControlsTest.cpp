// The data-aware controls over a memory table: the grid and the lookup boxes.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTableView>

#include "DataFixture.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/DBLookup.h"
#include "platform/vcl/Forms.h"

namespace {

// Drives real grid and lookup controls with synthesized mouse and key events and reads the outcome
// back from the view's model, the handlers and the dataset. The fixture's table, its data source
// and the controls form a chain: a move of the record shows in the view, and a move in the view
// sets the record. Tests build their controls on the shared form, set handlers, and show the form
// where painting, clicks or keys matter. View rows count from 0 and record numbers from 1, so row
// 2 is record 3.
class DataControls : public MemoryTable {
protected:
    DataControls() {
        source.SetDataSet(&memory);
        form->SetBounds(0, 0, 600, 400);
    }
    // This body runs before the members and the base class are destroyed, so the controls go while
    // their data source and table still exist. After a test has deleted the form itself, the
    // pointer must be null here.
    ~DataControls() override { delete form; }

    // The grid is owned by the form, so callers never delete it. The columns get their field names
    // before the data source is attached.
    TDBGridEh* MakeGrid(std::initializer_list<const char*> fields) {
        auto* grid = new TDBGridEh(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 580, 380);
        for (const char* name : fields) grid->Columns()->Add()->SetFieldName(name);
        grid->SetDataSource(&source);
        return grid;
    }

    // Asks the model for the display text, so it works without showing or painting the form.
    QString Cell(TDBGridEh* grid, int row, int column) {
        auto* model = grid->View()->model();
        return model->data(model->index(row, column)).toString();
    }

    TDataSource source;
    TForm* form = new TForm(nullptr);
};

TEST_F(DataControls, TheGridShowsItsColumnsAndFollowsTheCursorBothWays) {
    TDBGridEh* grid = MakeGrid({"订单号", "数量"});
    grid->Columns()->Items(1)->Title()->SetCaption("件数");
    EXPECT_EQ(grid->View()->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("件数"));
    EXPECT_EQ(Cell(grid, 3, 0), "O4");

    memory.SetRecNo(3);
    EXPECT_EQ(grid->View()->currentIndex().row(), 2);
    // Index (1, 1) is the second row and second column: the record must become 2 and the selected
    // field 数量.
    grid->View()->setCurrentIndex(grid->View()->model()->index(1, 1));
    EXPECT_EQ(memory.RecNo(), 2);
    EXPECT_EQ(grid->SelectedField()->FieldName(), "数量");

    // A column inserted at run time shows its field at once.
    grid->Columns()->Insert(1)->SetFieldName("店铺");
    // The insert at 1 pushes 数量 from column 1 to column 2; the delete below brings it back.
    EXPECT_EQ(Cell(grid, 0, 1), "shopA");
    EXPECT_EQ(Cell(grid, 0, 2), "1");
    grid->Columns()->Delete(1);
    EXPECT_EQ(Cell(grid, 0, 1), "1");
}

TEST_F(DataControls, ATextCutOffByItsColumnShowsWholeInTheTooltip) {
    TDBGridEh* grid = MakeGrid({"printime", "订单号"});
    auto* model = grid->View()->model();
    // An invalid variant means no tooltip, which is how the model says that the text is fully
    // visible.
    auto tooltip = [model](int column) { return model->data(model->index(0, column), Qt::ToolTipRole); };
    grid->View()->setColumnWidth(0, 40);
    EXPECT_EQ(tooltip(0).toString(), model->data(model->index(0, 0)).toString());
    EXPECT_GT(tooltip(0).toString().size(), 10);
    EXPECT_FALSE(tooltip(1).isValid()) << "\"O1\" fits its column";
    grid->View()->setColumnWidth(0, 400);
    EXPECT_FALSE(tooltip(0).isValid());

    // A text the cell wraps at its blank is whole when the row holds its lines.
    const QString date = model->data(model->index(0, 0)).toString().section(' ', 0, 0);
    // The column is just wide enough for the date, so the rest of the text after the blank has to
    // wrap to a second line.
    grid->View()->setColumnWidth(0, grid->View()->fontMetrics().horizontalAdvance(date) + grid->CellTextMargins());
    const int line = grid->View()->fontMetrics().lineSpacing();
    grid->SetRowHeight(line + 2);
    EXPECT_TRUE(tooltip(0).isValid()) << "one line of two";
    // Room for both lines: with a line spacing of 15 the row grows from 17 to 34 pixels, and the
    // tooltip must go.
    grid->SetRowHeight(2 * line + 4);
    EXPECT_FALSE(tooltip(0).isValid());
}

TEST_F(DataControls, CellClicksAndTheDrawingHandlerSeeTheRowTheyAreAbout) {
    TDBGridEh* grid = MakeGrid({"订单号", "数量"});
    std::vector<std::string> drawn;
    // Recording column 0 alone gives one entry per painted row. The field must read as the row
    // being drawn, although the table's cursor has to stay on record 1.
    grid->OnDrawColumnCell = [&](TObject*, const TRect&, int column, TColumnEh* c, TGridDrawState) {
        if (column == 0) drawn.push_back(c->Field()->AsString());
    };
    std::string clicked;
    grid->OnCellClick = [&](TColumnEh* column) {
        clicked = column->FieldName() + "@" + std::to_string(memory.RecNo());
    };
    form->Show();
    // grab() paints at once, so the handler has run when the next line looks at its list.
    grid->View()->grab();
    EXPECT_EQ(drawn, (std::vector<std::string>{"O1", "O2", "O3", "O4"}));
    EXPECT_EQ(memory.RecNo(), 1);

    QRect cell = grid->View()->visualRect(grid->View()->model()->index(2, 1));
    // A click is a press and a release, sent to the viewport because that is where the view takes
    // mouse input and what visualRect() measures in.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, cell.center(), grid->View()->viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->View()->viewport(), &event);
    }
    // The handler reads RecNo() itself, so the cursor must have moved to the clicked row before
    // OnCellClick runs: row 2 gives record 3.
    EXPECT_EQ(clicked, "数量@3");
}

TEST_F(DataControls, FrozenColumnsStayClickable) {
    TDBGridEh* grid = MakeGrid({"订单号", "数量", "店铺"});
    grid->SetFrozenCols(1);
    std::string clicked;
    grid->OnCellClick = [&](TColumnEh* column) {
        clicked = column->FieldName() + "@" + std::to_string(memory.RecNo());
    };
    form->Show();
    // The frozen columns are drawn by a second table view, a child of the main one. The click has
    // to go to its viewport to test that it is passed on.
    QTableView* frozen = grid->View()->findChild<QTableView*>();
    ASSERT_NE(frozen, nullptr);
    ASSERT_TRUE(frozen->isVisible());
    QRect cell = frozen->visualRect(frozen->model()->index(3, 0));
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, cell.center(), frozen->viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frozen->viewport(), &event);
    }
    EXPECT_EQ(clicked, "订单号@4");
}

TEST_F(DataControls, TheCellEditorOpensInCodeAndItsKeysReachOnKeyDown) {
    TDBGridEh* grid = MakeGrid({"订单号", "店铺"});
    form->Show();
    memory.SetRecNo(2);
    grid->SetSelectedIndex(1);
    std::vector<WORD> keys;
    grid->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        keys.push_back(key);
        // The key comes by reference: setting it to 0 keeps the editor from typing it, while Z
        // passes unchanged.
        if (key == 'X') key = 0;  // taken by the handler
    };
    grid->SetEditorMode(true);
    ASSERT_TRUE(grid->EditorMode());
    // The keys go to the open editor, not to the grid, so they reach OnKeyDown only if the grid
    // watches its editor.
    QWidget* editor = grid->View()->indexWidget(grid->View()->currentIndex());
    ASSERT_NE(editor, nullptr);
    for (auto [key, text] : {std::pair{Qt::Key_X, "x"}, std::pair{Qt::Key_Z, "z"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(editor, &press);
    }
    EXPECT_EQ(keys, (std::vector<WORD>{'X', 'Z'}));
    // Leaving editor mode must write the text to the field, which is read just below.
    grid->SetEditorMode(false);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(memory.FieldByName("店铺")->AsString().back(), 'z') << "the typed text is kept, the taken key is not";
}

// Keys that scroll the grid far: the frozen rows must stay beside their scrolling rows, and the
// current cell must never hide under the frozen columns.
TEST_F(DataControls, FrozenColumnsScrollInStepAndNeverCoverTheCurrentCell) {
    // Adds 296 rows, numbered 5 to 300, behind the dataset's back; the table is closed and
    // reopened around OpenLines() to take them in.
    qlktest::Execute(folder.OrderDb(),
                     "with recursive n(i) as (select 5 union all select i+1 from n where i<300) "
                     "insert into shou (tid, 订单号, 昵称, 姓名, 地址, 电话, 品名) select 'T'||i, 'O'||i, 'buyer'||i, "
                     "'name'||i, 'address '||i, '1380000'||i, 'goods '||i from n");
    memory.Close();
    OpenLines();
    memory.Open();
    TDBGridEh* grid = MakeGrid({"gid", "昵称", "姓名", "订单号", "地址", "电话", "品名", "数量", "单价", "店铺"});
    // Ten columns of 40 pixels need 400 of the grid's 520, so they fit at first; at 90 they need
    // 900 and must scroll.
    for (int i = 0; i < grid->Columns()->Count(); ++i) grid->Columns()->Items(i)->SetWidth(40);
    grid->SetRowHeight(39);
    grid->SetFrozenCols(3);
    grid->SetBounds(0, 0, 520, 300);
    form->Show();
    QApplication::processEvents();
    // Widened columns bring the horizontal scroll bar, which shortens the rows' area.
    for (int i = 0; i < grid->Columns()->Count(); ++i) grid->Columns()->Items(i)->SetWidth(90);
    QApplication::processEvents();
    QTableView* view = grid->View();
    QTableView* frozen = view->findChild<QTableView*>();
    ASSERT_NE(frozen, nullptr);

    // The jumps go to far ends of the grid; the single Left presses after End walk back towards
    // the frozen columns, where a cell could slip under them.
    struct Press {
        int key;
        Qt::KeyboardModifiers modifiers;
    } presses[] = {
        {Qt::Key_End, Qt::ControlModifier},  {Qt::Key_PageUp, Qt::NoModifier},   {Qt::Key_PageUp, Qt::NoModifier},
        {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End, Qt::NoModifier},      {Qt::Key_PageDown, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},      {Qt::Key_Left, Qt::NoModifier},     {Qt::Key_Left, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},      {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::NoModifier}};
    int step = 0;
    for (const Press& press : presses) {
        SCOPED_TRACE("press " + std::to_string(step++));
        QKeyEvent down(QEvent::KeyPress, press.key, press.modifiers);
        QApplication::sendEvent(view, &down);
        QApplication::processEvents();
        const int frozenWidth = frozen->width();
        // Rows are 39 pixels high, so a probe every 17 pixels hits each fully visible row at least
        // twice.
        for (int y = 1; y < view->viewport()->height(); y += 17)
            ASSERT_EQ(frozen->rowAt(y), view->rowAt(y)) << "at y " << y;
        const QModelIndex current = view->currentIndex();
        ASSERT_TRUE(current.isValid());
        // Columns 0 to 2 are the frozen ones and lie in that strip by design, so only later
        // columns are checked against its edge.
        if (current.column() >= 3) {
            const QRect cell = view->visualRect(current);
            EXPECT_GE(cell.left(), frozenWidth) << "column " << current.column() << " lies under the frozen columns";
            EXPECT_LE(cell.right(), view->viewport()->width());
        }
        EXPECT_EQ(memory.RecNo(), current.row() + 1);
    }
}

// Pictures that arrive later are drawn by repainting the cells, which live in the view's viewport.
TEST_F(DataControls, InvalidateRepaintsTheCells) {
    TDBGridEh* grid = MakeGrid({"订单号", "数量"});
    int drawn = 0;
    grid->OnDrawColumnCell = [&](TObject*, const TRect&, int, TColumnEh*, TGridDrawState) { ++drawn; };
    form->Show();
    QApplication::processEvents();
    // The first paint is over by now; counting from zero leaves only what Invalidate() causes.
    drawn = 0;
    grid->Invalidate();
    QApplication::processEvents();
    EXPECT_GT(drawn, 0);
}

TEST(DataGrid, OverAHundredThousandRowsDrawsOnlyTheRowsInView) {
    TMemTableEh lines;
    lines.FieldDefs() = {{"no", ftInteger, {}}, {"name", ftString, {}}};
    lines.CreateDataSet();
    // Notifications are off during the bulk load and must be on again before the grid is attached.
    lines.DisableControls();
    for (int i = 1; i <= 100000; ++i) {
        lines.Append();
        lines.Fields()->Fields(0)->SetAsInteger(i);
        lines.Fields()->Fields(1)->SetAsString("line " + std::to_string(i));
        lines.Post();
    }
    lines.EnableControls();
    TDataSource source;
    source.SetDataSet(&lines);
    // Declared after the table and the source, so the form and its grid are destroyed before them.
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    auto* grid = new TDBGridEh(&form);
    grid->SetParent(&form);
    grid->SetBounds(0, 0, 400, 300);
    grid->SetDataSource(&source);
    int drawn = 0;
    grid->OnDrawColumnCell = [&](TObject*, const TRect&, int, TColumnEh*, TGridDrawState) { ++drawn; };
    form.Show();
    // Going to the last record makes the grid draw at the far end, where painting all rows on the
    // way would show in the count.
    lines.Last();
    grid->View()->grab();
    EXPECT_GT(drawn, 0);
    // The handler runs per cell, not per row; 200 leaves ample room for the rows in 300 pixels,
    // yet is far below one call per record.
    EXPECT_LT(drawn, 200);
    EXPECT_EQ(grid->View()->model()->rowCount(), 100000);
}

TEST_F(DataControls, ALookupBoxShowsTheListFieldAndMovesTheListToTheChosenKey) {
    auto* lookup = new TDBLookupComboboxEh(form);
    lookup->SetParent(form);
    lookup->SetListSource(&source);
    lookup->SetKeyField("订单号");
    // Of the two list fields, the first supplies the box's text: key O3 shows shopB.
    lookup->SetListField("店铺;数量");
    int changes = 0;
    lookup->OnChange = [&](TObject*) { ++changes; };

    lookup->SetKeyValue("O3");
    EXPECT_EQ(lookup->Text(), "shopB");
    EXPECT_EQ(memory.RecNo(), 3);
    // SetKeyValue() moves the list but stays silent; SelectKeyValue() is the call that fires
    // OnChange.
    EXPECT_EQ(changes, 0);
    lookup->SelectKeyValue("O2");
    EXPECT_EQ(changes, 1);
    // A key missing from the list leaves the box with a null key and empty text, not with the
    // previous choice.
    lookup->SetKeyValue("none");
    EXPECT_TRUE(lookup->KeyValue().IsNull());
    EXPECT_EQ(lookup->Text(), "");
}

// A form's own data source member is destroyed before the base form destroys its controls.
TEST_F(DataControls, ControlsForgetADataSourceDestroyedBeforeThem) {
    auto own = std::make_unique<TDataSource>();
    own->SetDataSet(&memory);
    TDBGridEh* grid = MakeGrid({"订单号"});
    // Replaces the fixture's source, which would outlive the grid, with the one destroyed below.
    grid->SetDataSource(own.get());
    auto* lookup = new TDBLookupComboboxEh(form);
    lookup->SetParent(form);
    lookup->SetListSource(own.get());
    lookup->SetKeyField("订单号");

    own.reset();
    EXPECT_EQ(grid->DataSource(), nullptr);
    EXPECT_EQ(grid->View()->model()->rowCount(), 0);
    EXPECT_EQ(lookup->ListSource(), nullptr);
    memory.Next();  // the dataset outlives the source: nothing reaches the controls
    delete form;
    // Cleared so that the fixture's destructor does not delete the form a second time.
    form = nullptr;
}

}  // namespace
