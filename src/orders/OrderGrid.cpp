// The order grid: ticks, select-first-N, sub-rows, zebra rows, thumbnails, row heights, the
// first and last row buttons, the reveal buttons and the menus.
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include "core/Failures.h"
#include "core/Unit1.h"
#include "orders/domain/OrderTable.h"
#include "orders/Thumbnails.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ImgList.h"
#include "orders/RowColors.h"
#include "orders/SelectBox.h"

using qlk::orders::kBaseRowColor;
using qlk::orders::kZebraRowColor;

namespace {

// The gid values as this code uses them: 0 not ticked, 1 ticked, 2 a merged line shown opened, 3 a
// merged line. Hence "gid < 2" asks for a row that can carry a tick, and "gid >= 2" for a sub-row.
int GidOfCurrentRow(TDataSet& rows) { return rows.FieldByName("gid")->AsInteger(); }

bool IsTickColumn(TColumnEh* column) { return column && column->FieldName() == "gid"; }

}  // namespace

namespace qlk::orders {

// The select box stays over the tick column, right of the record numbers, whose column widens
// with their digits and narrows when the list has none.
void PlaceSelectBox(TDBGridEh& grid, TCheckBox& box) {
    QTableView* view = grid.View();
    const int numbers = view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0;
    const int tick = view->columnWidth(0);
    // Centres the box in the tick column. With the grid at 0, a frame of 1, record numbers 30
    // wide, a tick column of 20 and a box of 16, left is 0 + 1 + 30 + 2 = 33.
    const int left = grid.Left() + view->frameWidth() + numbers + (tick - box.Width()) / 2;
    const int top = grid.Top() + view->frameWidth() + (view->horizontalHeader()->height() - box.Height()) / 2;
    // The box is moved only when its place has changed. DBGridEh1DrawColumnCell calls this while
    // cells are painted, and moving the box each time could set off more painting.
    if (left != box.Left() || top != box.Top()) box.SetBounds(left, top, box.Width(), box.Height());
}

// Follows both headers, because the place depends on the width of the record numbers as well as on
// the tick column. The view is the context of the connections, so Qt drops them with it; grid and
// box are captured by reference and must live as long as the view. The direct call at the end sets
// the first position without waiting for a signal.
void KeepSelectBoxOverTickColumn(TDBGridEh& grid, TCheckBox& box) {
    QTableView* view = grid.View();
    // Queued: the view lays its headers out after they say they changed.
    auto place = [&grid, &box] { PlaceSelectBox(grid, box); };
    for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
        QObject::connect(header, &QHeaderView::geometriesChanged, view, place, Qt::QueuedConnection);
        QObject::connect(header, &QHeaderView::sectionResized, view, place, Qt::QueuedConnection);
    }
    PlaceSelectBox(grid, box);
}

}  // namespace qlk::orders

// A click on the tick column of a row with gid 0 or 1 flips its tick and ends there. Other clicks,
// those on the tick column of a merged line included, count as choosing a row.
void TForm1::DBGridEh1CellClick(TColumnEh* column) {
    TMemTableEh& rows = *MemTableEh1;
    if (!rows.Active() || rows.IsEmpty()) return;
    const int gid = GidOfCurrentRow(rows);
    if (IsTickColumn(column) && gid < 2) {
        // A merge may have made the row a line since the list was read: the file's mark decides.
        try {
            qlk::orders::TickShownOrder(RunSession(), gid == 0);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("order list tick", e);
            ShowMessage("勾选未能保存，" + qlk::core::InOwnWords(e));
        }
        return;
    }
    // A second click on the same record number does not announce the row again. The number is
    // stored before the callback runs, and the callback may be unset.
    if (rows.RecNo() == LastClickedRow) return;
    LastClickedRow = rows.RecNo();
    if (OnOrderRowChanged) OnOrderRowChanged();
}

// On the tick column of a merged line a double click opens the line, turning gid 3 into 2. On the
// buyer ID column it presses SpeedButton17, provided that button has been built.
void TForm1::DBGridEh1DblClick(TObject*) {
    TMemTableEh& rows = *MemTableEh1;
    if (!rows.Active() || rows.IsEmpty()) return;
    TColumnEh* column = DBGridEh1->ColumnAt(DBGridEh1->SelectedIndex());
    if (IsTickColumn(column) && GidOfCurrentRow(rows) >= 2) {
        // The buffer alone shows the sub-row opened; the database keeps its merge mark.
        rows.Edit();
        rows.FieldByName("gid")->SetAsInteger(2);
        rows.Post();
    } else if (column && column->FieldName() == "昵称" && SpeedButton17) {
        SpeedButton17->Click();
    }
}

// Editing follows the current row. A merged line locks the grid; a head or unmerged row unlocks it
// only while ManualEntryMode is 1. In other modes such a row leaves the setting as it was.
void TForm1::MemTableEh1AfterScroll(TDataSet* dataset) {
    if (!dataset->Active() || dataset->IsEmpty()) return;
    if (GidOfCurrentRow(*dataset) >= 2)
        DBGridEh1->SetReadOnly(true);
    else if (ManualEntryMode == 1)
        DBGridEh1->SetReadOnly(false);
}

// Ticks or unticks by one update statement instead of going row by row. With "50" in ComboBox16
// the sub-query takes the first 50 ids in list order; 全部, a text that is no number, or a number
// below 1 takes the whole list. Both forms keep to gid<2, since gid also holds the merge mark and
// an update would wipe it out.
void TForm1::CheckBox1Click(TObject*) {
    TMemTableEh& rows = *MemTableEh1;
    if (!rows.Active()) return;
    // An edit still open in the buffer is posted before the statement runs.
    if (rows.State() != dsBrowse) rows.Post();
    const SqlFragment tick = CheckBox1->Checked() ? "update shou set gid=1 where " : "update shou set gid=0 where ";
    const std::string count = ComboBox16->Text();
    int first = 0;
    SqlFragment statement;
    if (count == "全部" || !TryStrToInt(count, first) || first <= 0)
        statement = tick + "gid<2 and " + ListCondition();
    else
        // The first N head or unmerged rows of the list, in list order.
        statement = tick + "id in (select id from shou where gid<2 and " + ListCondition() + List.OrderBy + " limit " +
                    SqlFragment::Value(first) + ")";
    qlk::orders::RunOrderStatement(RunSession(), statement);
}

void TForm1::ZebraBoxClick(TObject*) {
    DBGridEh1->SetEvenRowColor(ZebraBox->Checked() ? kZebraRowColor : kBaseRowColor);
}

void TForm1::PictureBoxClick(TObject*) {
    TDBGridColumnsEh& columns = *DBGridEh1->Columns();
    if (PictureBox->Checked()) {
        // Leaving here when the column exists protects the saved height: a second pass would store
        // the enlarged row height in Tag and lose the former one.
        if (columns.FindColumnByName("pic")) return;
        // The cache is made at the first use and kept when the box is unticked. A picture that
        // arrives later repaints the grid through OnLoaded.
        if (!Thumbnails) {
            Thumbnails = std::make_shared<qlk::orders::ThumbnailCache>(AppDir + "pic", s(80));
            Thumbnails->OnLoaded = [this] { DBGridEh1->Invalidate(); };
        }
        DBGridEh1->SetTag(DBGridEh1->RowHeight());
        DBGridEh1->SetRowHeight(s(80));
        TColumnEh* beforeThis = columns.FindColumnByName("品名");
        // The picture goes directly before the 品名 column, or to the end if there is none. Columns
        // behind it move up by one index while it is shown.
        TColumnEh* picture = columns.Insert(beforeThis ? beforeThis->Index() : columns.Count());
        picture->SetFieldName("pic");
        picture->Title()->SetCaption(" ");
        picture->SetWidth(s(80));
        picture->SetTextVisible(false);
    } else {
        if (TColumnEh* picture = columns.FindColumnByName("pic")) {
            DBGridEh1->SetRowHeight(DBGridEh1->Tag());
            columns.Delete(picture->Index());
        }
    }
    DBGridEh1->Invalidate();
}

// Paints the thumbnail into its cell and, on the way, keeps the select box in place. If the cache
// has no picture for the address yet, nothing is drawn; the repaint that follows its loading
// brings the cell here again.
void TForm1::DBGridEh1DrawColumnCell(TObject*, const TRect& rect, int, TColumnEh* column, TGridDrawState) {
    qlk::orders::PlaceSelectBox(*DBGridEh1, *CheckBox1);

    if (!column || column->FieldName() != "pic" || !PictureBox->Checked() || !Thumbnails) return;
    const std::string url = column->Field() ? column->Field()->AsString() : std::string();
    if (url.empty()) return;
    if (const QImage* picture = Thumbnails->Find(url)) {
        QPainter painter(DBGridEh1->Canvas()->Image());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), *picture);
    }
}

// Fitting is switched on only while the buffer is closed and opened again, so it applies to the
// rows loaded in between and not to later changes.
void TForm1::FitRowsButtonClick(TObject*) {
    DBGridEh1->SetAutoFitRowHeight(true);
    MemTableEh1->Close();
    MemTableEh1->Open();
    DBGridEh1->SetAutoFitRowHeight(false);
}

void TForm1::LastRowButtonClick(TObject*) {
    MemTableEh1->Last();
    LastRowButton->Hide();
}

void TForm1::FirstRowButtonClick(TObject*) {
    MemTableEh1->First();
    LastRowButton->Show();
}

void TForm1::DBGridEh1ColEnter(TObject*) {
    TColumnEh* column = DBGridEh1->ColumnAt(DBGridEh1->SelectedIndex());
    if (!column) return;
    const std::string field = column->FieldName();
    if (field != "姓名" && field != "地址" && field != "电话") return;
    // The order counts as offline only when ADOQuerya has a row whose lb is 线下. A closed or empty
    // query counts as not offline.
    const bool offline =
        ADOQuerya->Active() && !ADOQuerya->IsEmpty() && ADOQuerya->FieldByName("lb")->AsString() == "线下";
    // Until the reveal command is there, a button would do nothing.
    column->EditButton()->SetVisible(!offline && column->EditButton()->OnClick != nullptr);
}

void TForm1::DBGridEh1MouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
    // Remembered for the waybill column's button, whose click brings no coordinates and which
    // opens its menu at this spot.
    GridMousePos = {x, y};
    if (button != mbRight) return;
    const TPoint at = DBGridEh1->ClientToScreen({x, y});
    PopupMenu2->Popup(at.X, at.Y);
}

void TForm1::MoreButtonClick(TObject*) {
    const TPoint below = MoreButton->ClientToScreen({0, MoreButton->Height()});
    PopupMenu2->Popup(below.X, below.Y);
}

void TForm1::SmsButtonClick(TObject*) { ShowMessage("您没有发送短信的权限！"); }

void TForm1::FormShow(TObject*) {
    if (DBGridEh1->CanFocus()) DBGridEh1->SetFocus();
}
