/*
 * Shows a dataset in a Qt table view and keeps the view's current cell and the dataset's current
 * record in step. The model turns cells into field values by way of the configured columns, or of
 * all fields when there are none; the delegate paints and edits them. Changes to the columns reset
 * the model or lay the columns out again. Frozen columns are a second view over the left edge that
 * shares model, delegate and selection with the first. The syncing_ flag keeps the cell and the
 * record from driving each other in circles.
 */
#include "DBGridEh.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>

#include "platform/data/DataSetModel.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/QtText.h"

using qlk::vcl::Q;

namespace {

// In pixels. Painting the button and testing a click on it both use this, so the drawn and the
// clickable area agree.
constexpr int kEditButtonWidth = 16;
// A text laid out at fractional advances can need one pixel more than its rounded width.
constexpr int kTextRounding = 1;

Qt::Alignment ToQtAlignment(TAlignment a) {
    return Qt::AlignVCenter | (a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
}

// The scrolling part of the grid. The frozen columns lie over its left edge, so a cell brought
// into view must come out to the right of them, not under them.
class ScrollingView : public QTableView {
public:
    std::function<int()> frozenCount;
    // Called without a test as soon as frozenCount gives more than 0, so the two have to be set
    // together.
    std::function<int()> frozenWidth;

    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        if (!index.isValid()) return;
        const int frozen = frozenCount ? frozenCount() : 0;
        // Kept because the base class knows nothing of the overlay and may scroll sideways even
        // for a column that the frozen view shows.
        const int before = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        if (frozen == 0) return;
        if (index.column() < frozen) {
            // A frozen cell is always in view: only the rows move.
            horizontalScrollBar()->setValue(before);
            return;
        }
        // With 120 pixels covered and the cell starting at 80, the bar goes back by 40 and the
        // cell starts at 120, just right of the frozen part.
        const int covered = frozenWidth();
        const QRect cell = visualRect(index);
        if (cell.left() < covered)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (covered - cell.left()));
    }
};

// A header that keeps the sizes of the texts it measured. Every reopen of the dataset resets the
// model, and a plain header lays out its titles and up to 200 row numbers again to find its own
// size, though they seldom change; a size holds while the font and the style stay.
class MeasuringHeader : public QHeaderView {
public:
    explicit MeasuringHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
        // As the table view's own headers are.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override {
        // Without a model there is no title to build a key from.
        if (!model()) return QHeaderView::sectionSizeFromContents(logicalIndex);
        // The viewport may take a new font, and the header measure again, before the header's
        // own change event comes.
        if (font() != measuredFont_ || style() != measuredStyle_) {
            sizes_.clear();
            measuredFont_ = font();
            measuredStyle_ = style();
        }
        // The sort indicator and the state take room of their own, so they are part of the key.
        const bool marked = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
        // A shown indicator on this section of an enabled header adds 1 + 2 + 4 and gives the
        // character '7'. Being one character long, the prefix cannot run into the title.
        const QChar flags(u'0' + (isSortIndicatorShown() ? 1 : 0) + (marked ? 2 : 0) + (isEnabled() ? 4 : 0));
        // Keyed by text and not by section number, so sizes survive a model reset and equal titles
        // share one entry.
        const QString key = flags + model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        if (const auto known = sizes_.constFind(key); known != sizes_.constEnd()) return *known;
        // Emptied as a whole at the limit, which bounds the memory without keeping track of age.
        if (sizes_.size() >= kMostSizes) sizes_.clear();
        const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        sizes_.insert(key, size);
        return size;
    }

    // A style sheet changes what a section needs without a new style.
    bool event(QEvent* event) override {
        // Before the base class, which may measure sections while it handles the event and must
        // not find old sizes.
        Forget(event);
        return QHeaderView::event(event);
    }
    bool viewportEvent(QEvent* event) override {
        Forget(event);
        return QHeaderView::viewportEvent(event);
    }

private:
    // Font changes are not listed, because sectionSizeFromContents compares the font itself.
    void Forget(const QEvent* event) const {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange) sizes_.clear();
    }

    static constexpr qsizetype kMostSizes = 4096;
    mutable QHash<QString, QSize> sizes_;
    mutable QFont measuredFont_;
    // Only compared as an address, not followed, so it does no harm if that style is gone.
    mutable const QStyle* measuredStyle_ = nullptr;
};

}  // namespace

// ---- model: the grid's columns over the dataset's fields ----

class TDBGridEh::Model : public TDataSetModel {
public:
    explicit Model(TDBGridEh* grid) : grid_(grid) {}

    // Called after the column list has changed. A full reset replaces single insertions and
    // removals, and the grid's link on modelReset then lays the columns out.
    void ColumnsChanged() {
        // Without an open dataset the grid shows no column before the change or after it.
        const QTableView* view = grid_->View();
        // Both counts matter: a model without columns must still reset while the header shows old
        // ones.
        if (columnCount() == 0 && (!view || view->horizontalHeader()->count() == 0)) return;
        beginResetModel();
        endResetModel();
    }

    // Invisible columns count too and are hidden in the view, so a model column number is also the
    // index into the column list.
    int columnCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid() || !DataSet() || !DataSet()->Active()) return 0;
        return grid_->columns_.Count() ? grid_->columns_.Count() : DataSet()->FieldCount();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        TField* field = grid_->FieldAt(index.column());
        TColumnEh* column = grid_->ColumnAt(index.column());
        if (!DataSet() || !index.isValid()) return {};
        int row = index.row();
        switch (role) {
        case Qt::BackgroundRole: {
            // Rows count from 1 here: row 0 is the first and gets the odd colour, row 1 the even
            // one. clWindow gives no colour, which leaves the view's own background.
            TColor color = (row + 1) % 2 == 0 ? grid_->evenRowColor_ : grid_->oddRowColor_;
            return color == clWindow ? QVariant() : QVariant(qlk::vcl::ToQColor(color));
        }
        case Qt::TextAlignmentRole: return column ? QVariant(ToQtAlignment(column->Alignment())) : QVariant();
        default: break;
        }
        // Colour and alignment are answered above, so a column whose field is missing still looks
        // like its neighbours, only empty.
        if (!field) return {};
        Variant value = DataSet()->RowValue(row, field->Index());
        // Such a cell shows a box, a picture or nothing, so it has neither text nor a tooltip for
        // cut-off text.
        bool pictureOnly = column && (column->Checkboxes() || column->ImageList() || !column->TextVisible());
        // Any text but "" and "0" counts as checked.
        if (role == Qt::CheckStateRole && column && column->Checkboxes())
            return value.ToString() != "" && value.ToString() != "0" ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DecorationRole && column && column->ImageList()) {
            TBitmap picture;
            int number = value.IsNull() ? -1 : static_cast<int>(value.ToDouble());
            if (column->ImageList()->GetBitmap(number, &picture)) return picture.Image();
            return {};
        }
        // Compares with the row directly above only: the values A, A, B show as A, blank, B. The
        // edit role is not affected, so an editor opens on the real value.
        if (role == Qt::DisplayRole && column && column->HideDuplicates() && row > 0 &&
            DataSet()->RowValue(row - 1, field->Index()).ToString() == value.ToString())
            return QString();
        // Without OnGetCellText: that handler changes what is shown, and its result must not be
        // written back as data.
        if (role == Qt::EditRole) return Q(TField::FormatValue(field->DataType(), value));
        if (role == Qt::DisplayRole && !pictureOnly) return Q(ShownText(column, field, value));
        if (role == Qt::ToolTipRole && !pictureOnly) return CutOffText(index, ShownText(column, field, value));
        return {};
    }

    static std::string ShownText(TColumnEh* column, TField* field, const Variant& value) {
        std::string text = TField::FormatValue(field->DataType(), value);
        return column && column->OnGetCellText ? column->OnGetCellText(text) : text;
    }

    // A text its cell cannot show whole shows whole in the cell's tooltip: one too wide for its
    // column, or, where the cell wraps its text, one that needs more lines than the row holds.
    QVariant CutOffText(const QModelIndex& index, const std::string& shown) const {
        const QString text = Q(shown);
        const QTableView* view = grid_->View();
        // CellTextMargins includes the rounding pixel, which makes the one-line test slightly
        // strict; the layout below adds that pixel back.
        const int width = view->columnWidth(index.column()) - grid_->CellTextMargins();
        if (view->fontMetrics().horizontalAdvance(text) <= width) return {};
        // On a single line, too wide already means cut off.
        if (!view->wordWrap()) return text;
        // Laid out as the cell lays it out, in the cell's whole text width: broken at word
        // boundaries, a word wider than the line running past it.
        const qreal lineWidth = width + kTextRounding;
        QTextLayout layout(text, view->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        qreal height = 0, widest = 0;
        layout.beginLayout();
        // Adds up the line heights and keeps the widest line: a long word without a break can
        // stick out although the lines fit in height.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            height += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // The grid line takes one pixel of the row. A row of 20 leaves 19, so two lines of 15 do
        // not fit and the tooltip appears.
        const int rowHeight = view->rowHeight(index.row()) - (view->showGrid() ? 1 : 0);
        return widest > lineWidth || height > rowHeight ? QVariant(text) : QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Row headers come from the base class; only the titles are the grid's own.
        if (orientation == Qt::Vertical) return TDataSetModel::headerData(section, orientation, role);
        if (role != Qt::DisplayRole) return {};
        // A configured column shows its caption; without configured columns the title is the
        // field's name.
        if (TColumnEh* column = grid_->ColumnAt(section)) return Q(column->Title()->Caption());
        TField* field = grid_->FieldAt(section);
        return field ? Q(field->FieldName()) : QVariant();
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        TField* field = grid_->FieldAt(index.column());
        if (!field || !Editable(index)) return false;
        // The field reads and writes the current record, so the cell's record must become current
        // before the comparison and the edit. Records count from 1, rows from 0.
        DataSet()->SetRecNo(index.row() + 1);
        // An editor closed on the text it opened with changes nothing, so the row is not edited.
        if (role == Qt::EditRole && value.toString().toStdString() == field->AsString()) return true;
        DataSet()->Edit();
        if (role == Qt::CheckStateRole) {
            field->SetAsBoolean(value.toInt() == Qt::Checked);
            // A ticked box is saved at once. Typed text below stays in the dataset's edit until
            // something else posts it.
            DataSet()->Post();
        } else if (role == Qt::EditRole) {
            field->SetAsString(value.toString().toStdString());
        } else {
            return false;
        }
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        TColumnEh* column = grid_->ColumnAt(index.column());
        // A check box column is checkable instead of editable, so no text editor opens over the
        // box.
        if (Editable(index)) flags |= column && column->Checkboxes() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
        return flags;
    }

private:
    // Needs a writable grid, a writable column and a field behind the cell; without configured
    // columns only the grid's own flag and the field count.
    bool Editable(const QModelIndex& index) const {
        TColumnEh* column = grid_->ColumnAt(index.column());
        return !grid_->readOnly_ && !(column && column->ReadOnly()) && grid_->FieldAt(index.column());
    }
    TDBGridEh* grid_;
};

// ---- delegate: pick lists, edit buttons, the drawing handler, Enter as Tab ----

class TDBGridEh::Delegate : public QStyledItemDelegate {
public:
    // One delegate serves both views, so frozen cells paint and edit like the others.
    explicit Delegate(TDBGridEh* grid) : grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        TColumnEh* column = grid_->ColumnAt(index.column());
        // Asking the main view is enough for frozen cells too, since both views share one
        // selection model.
        bool current = grid_->View()->currentIndex() == index;
        if (column && column->EditButton()->Visible() && current) {
            // Covers the last 16 pixels. In a cell from 0 to 99 it runs from 84 to 99, because
            // right() is the last pixel inside.
            QRect button(option.rect.right() - kEditButtonWidth + 1, option.rect.top(), kEditButtonWidth,
                         option.rect.height());
            painter->fillRect(button, option.palette.button());
            painter->drawText(button, Qt::AlignCenter, QStringLiteral("…"));
        }
        // Last, so the handler can draw over the standard cell and the button.
        if (grid_->OnDrawColumnCell)
            grid_->DrawCellByHandler(painter, option.rect, index.row(), index.column(),
                                     option.state & QStyle::State_Selected);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        TColumnEh* column = grid_->ColumnAt(index.column());
        if (!column || column->PickList()->Count() == 0)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        // Editable, so the list only offers values and others can still be typed. The base class
        // fills and reads the box through its user property, the current text.
        box->setEditable(true);
        for (int i = 0; i < column->PickList()->Count(); ++i) box->addItem(Q(column->PickList()->Strings(i)));
        return box;
    }

    bool eventFilter(QObject* editor, QEvent* event) override {
        // Keys typed into a cell reach the grid's OnKeyDown first, as they do outside the editor.
        if (event->type() == QEvent::KeyPress && grid_->OnKeyDown) {
            auto* ke = static_cast<QKeyEvent*>(event);
            WORD key = qlk::vcl::VirtualKeyOf(ke->key());
            TShiftState shift = 0;
            if (ke->modifiers() & Qt::ShiftModifier) shift |= ssShift;
            if (ke->modifiers() & Qt::AltModifier) shift |= ssAlt;
            if (ke->modifiers() & Qt::ControlModifier) shift |= ssCtrl;
            // Keys without a virtual code go straight to the editor.
            if (key) {
                grid_->Guarded([&] { grid_->OnKeyDown(grid_, key, shift); });
                // The handler set the key to 0: neither the Enter handling below nor the editor
                // gets it.
                if (key == 0) return true;
            }
        }
        if (event->type() == QEvent::KeyPress && grid_->enterAsTab_) {
            int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* widget = static_cast<QWidget*>(editor);
                // The text has to be committed before the editor closes, or it is lost.
                // EditNextItem then makes the view open the next cell for editing.
                emit commitData(widget);
                emit closeEditor(widget, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    TDBGridEh* grid_;
};

// ---- columns ----

void TColumnTitleEh::SetCaption(const std::string& caption) {
    caption_ = caption;
    // column_ is filled in by the column's constructor; a title without a column just keeps the
    // value.
    if (column_) column_->Changed();
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh marker) {
    sortMarker_ = marker;
    if (column_) column_->Changed();
}

void TEditButtonEh::SetVisible(bool visible) {
    visible_ = visible;
    if (column_) column_->Changed();
}

TColumnEh::TColumnEh(TDBGridEh* grid) : grid_(grid) {
    // The title and the button point back to this object, so a column must stay at its address.
    // The list therefore holds columns by pointer.
    title_.column_ = this;
    editButton_.column_ = this;
}

// Searched each time and not stored, because insertions and deletions shift the numbers. A column
// not in the list gives -1.
int TColumnEh::Index() const {
    const auto& all = grid_->columns_.columns_;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == this) return static_cast<int>(i);
    return -1;
}

void TColumnEh::SetFieldName(const std::string& name) {
    // The caption follows the field name until it is given a text of its own: caption "A" on field
    // "A" becomes "B" with the field, while "Price" stays.
    if (title_.caption_.empty() || title_.caption_ == fieldName_) title_.caption_ = name;
    fieldName_ = name;
    grid_->model_->ColumnsChanged();
    grid_->LayoutColumns();
}

// Looked up on each call, so no field pointer outlives a closed dataset; null while it is closed.
TField* TColumnEh::Field() const {
    TDataSet* dataset = grid_->DataSet();
    return dataset && dataset->Active() ? dataset->FindField(fieldName_) : nullptr;
}

int TColumnEh::Width() const { return width_; }

void TColumnEh::SetWidth(int width) {
    width_ = width;
    // The layout passes the width to the header, whose sectionResized signal writes the size back
    // to width_.
    Changed();
}

void TColumnEh::SetVisible(bool visible) {
    visible_ = visible;
    Changed();
}

void TColumnEh::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Changed();
}

void TColumnEh::SetCheckboxes(bool on) {
    checkboxes_ = on;
    Changed();
}

void TColumnEh::SetTextVisible(bool visible) {
    textVisible_ = visible;
    Changed();
}

void TColumnEh::SetHideDuplicates(bool on) {
    hideDuplicates_ = on;
    Changed();
}

void TColumnEh::SetImageList(TImageList* list) {
    imageList_ = list;
    Changed();
}

// Enough for properties that leave the column list and its fields alone. Changes to those go
// through the model's ColumnsChanged as well.
void TColumnEh::Changed() { grid_->LayoutColumns(); }

TColumnEh* TDBGridColumnsEh::Add() { return Insert(Count()); }

TColumnEh* TDBGridColumnsEh::Insert(int index) {
    // An index out of range is moved to the nearest end: 99 among three columns appends.
    index = std::clamp(index, 0, Count());
    // The list keeps ownership; the returned pointer holds until the column is deleted or the list
    // is cleared.
    auto* column = columns_.insert(columns_.begin() + index, std::make_unique<TColumnEh>(grid_))->get();
    // After the insertion, as the model counts its columns from this list.
    grid_->model_->ColumnsChanged();
    grid_->LayoutColumns();
    return column;
}

void TDBGridColumnsEh::Delete(int index) {
    // Unlike Insert, a wrong index is reported here and not adjusted.
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    columns_.erase(columns_.begin() + index);
    grid_->model_->ColumnsChanged();
    grid_->LayoutColumns();
}

void TDBGridColumnsEh::Clear() {
    // With no configured columns the grid falls back to showing all fields of the dataset.
    columns_.clear();
    grid_->model_->ColumnsChanged();
    grid_->LayoutColumns();
}

// Matches the field name exactly, not the caption, and returns the first hit.
TColumnEh* TDBGridColumnsEh::FindColumnByName(const std::string& fieldName) const {
    for (auto& column : columns_)
        if (column->FieldName() == fieldName) return column.get();
    return nullptr;
}

// ---- grid ----

TDBGridEh::TDBGridEh(TComponent* owner)
    : TWinControl(owner, new ScrollingView),
      columns_(this),
      model_(std::make_unique<Model>(this)),
      delegate_(std::make_unique<Delegate>(this)) {
    QTableView* view = View();
    auto* scrolling = static_cast<ScrollingView*>(view);
    // Gives 0 while the frozen view is missing or hidden, so scrolling then works as in a plain
    // table.
    scrolling->frozenCount = [this] { return frozen_ && frozen_->isVisible() ? frozenCols_ : 0; };
    scrolling->frozenWidth = [this] { return frozen_ ? frozen_->width() : 0; };
    // By pixels, so the frozen part and the scrolling part always show the same rows.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Needed by ScrollingView::scrollTo as well, which takes pixels off the bar's value; scrolling
    // by whole columns would count in another unit.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalHeader(new MeasuringHeader(Qt::Horizontal, view));
    view->setVerticalHeader(new MeasuringHeader(Qt::Vertical, view));
    // Neither setModel nor setItemDelegate takes ownership; the grid's own pointers delete both.
    view->setModel(model_.get());
    view->setItemDelegate(delegate_.get());
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->setDefaultSectionSize(rowHeight_);
    view->verticalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setSectionsClickable(true);
    // A table's mouse events go to its viewport, so a filter on the view alone would miss them.
    Watch(view->viewport());

    // The way from the dataset to the view; CurrentCellChanged is the way back.
    QObject::connect(model_.get(), &TDataSetModel::currentRowChanged, view, [this](int) { SyncToDataSet(); });
    LinkAfterViews();
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view, [this](int section) {
        // The header has moved its indicator onto the clicked title by itself; the markers are
        // the columns' own, which only the click's handler changes.
        ShowSortMarkers();
        if (OnTitleClick) Guarded([&] { OnTitleClick(ColumnAt(section)); });
    });
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view, [this](int section, int, int size) {
        // Keeps a width dragged by the user, which the next LayoutColumns would otherwise undo.
        if (TColumnEh* column = ColumnAt(section)) column->width_ = size;
        if (frozen_) frozen_->setColumnWidth(section, size);
        PlaceFrozenView();
    });
    SetBounds(0, 0, 320, 120);
}

TDBGridEh::~TDBGridEh() {
    // First of all, so the source no longer calls into a grid being taken down and the model lets
    // go of its dataset while the views still exist.
    SetDataSource(nullptr);
    // The views go before the model and the delegate they show: their links then end with them,
    // not one by one, and no view asks a model that is half gone.
    frozen_ = nullptr;
    // The frozen view is a child of the table view and goes with it. ~TControl later finds widget_
    // empty.
    DeleteWidget();
}

// Links on signals the frozen view listens to as well: made after it has its own, so the
// frozen view has taken a model reset or a new current cell before the grid acts on it.
void TDBGridEh::LinkAfterViews() {
    QTableView* view = View();
    // Qt calls slots in the order of their connection, so dropping and making the links again
    // moves them to the end. On the first call there is nothing to drop, which is harmless.
    QObject::disconnect(currentLink_);
    QObject::disconnect(resetLink_);
    currentLink_ = QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                                    [this](const QModelIndex& now, const QModelIndex& before) {
                                        CurrentCellChanged(now.row(), now.column(), before.row(), before.column());
                                    });
    resetLink_ = QObject::connect(model_.get(), &QAbstractItemModel::modelReset, view, [this] {
        // A reset makes the header start over with default sizes, so the columns' own settings are
        // applied again.
        LayoutColumns();
        // After the widths are set, because the height of wrapped text depends on them.
        if (autoFitRowHeight_) View()->resizeRowsToContents();
    });
}

// Most grids freeze no column: the second view is made for the first that does.
void TDBGridEh::CreateFrozenView() {
    QTableView* view = View();
    // A child of the table view, so it lies over it and is deleted with it.
    frozen_ = new QTableView(view);
    frozen_->setHorizontalHeader(new MeasuringHeader(Qt::Horizontal, frozen_));
    frozen_->setVerticalHeader(new MeasuringHeader(Qt::Vertical, frozen_));
    frozen_->setModel(model_.get());
    // After setModel, since a selection model must belong to the view's model. Sharing it gives
    // both parts one current cell.
    frozen_->setSelectionModel(view->selectionModel());
    frozen_->setItemDelegate(delegate_.get());
    frozen_->setEditTriggers(view->editTriggers());
    // Keyboard focus stays with the main view, where the key events are filtered.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    frozen_->verticalHeader()->setMinimumSectionSize(1);
    frozen_->verticalHeader()->setDefaultSectionSize(rowHeight_);
    frozen_->hide();
    Watch(frozen_->viewport());
    // Linked both ways. The circle ends by itself, because a bar set to the value it already has
    // sends no signal.
    QObject::connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, view->verticalScrollBar(),
                     &QAbstractSlider::setValue);
    QObject::connect(view->verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
                     &QAbstractSlider::setValue);
    // Row heights are changed in the main view and copied; there is no link back.
    QObject::connect(view->verticalHeader(), &QHeaderView::sectionResized, frozen_,
                     [this](int row, int, int size) { frozen_->setRowHeight(row, size); });
    QObject::connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, view, [this](int section) {
        if (OnTitleClick) Guarded([&] { OnTitleClick(ColumnAt(section)); });
    });
    // The link above reports only later changes, so rows that already have another height are
    // copied once.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (view->rowHeight(row) != frozen_->rowHeight(row)) frozen_->setRowHeight(row, view->rowHeight(row));
    // The new view has now made its own connections, and the grid's must come after them.
    LinkAfterViews();
}

QTableView* TDBGridEh::View() const { return static_cast<QTableView*>(widget_.data()); }

int TDBGridEh::CellTextMargins() const {
    const QTableView* view = View();
    // Style margin plus one pixel on each side: a margin of 2 gives 2 * 3 = 6, and with the grid
    // line and the rounding pixel 8.
    const int textMargins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    return textMargins + (view->showGrid() ? 1 : 0) + kTextRounding;
}

bool TDBGridEh::EditorMode() const { return View()->indexWidget(View()->currentIndex()) != nullptr; }

void TDBGridEh::SetEditorMode(bool on) {
    QTableView* view = View();
    const QModelIndex current = view->currentIndex();
    if (on) {
        // An editor already open is left alone, and without a current cell there is nothing to
        // edit.
        if (!EditorMode() && current.isValid()) view->edit(current);
        return;
    }
    if (!EditorMode()) return;
    if (QWidget* editor = view->indexWidget(current)) {
        // Committed first: switching editor mode off keeps the typed text.
        emit delegate_->commitData(editor);
        emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGridEh::SetDataSource(TDataSource* source) {
    // The listener number belongs to the old source, so it is returned there before the pointer
    // changes.
    if (dataSource_) dataSource_->RemoveControlListener(sourceListener_);
    dataSource_ = source;
    sourceListener_ = 0;
    model_->SetDataSet(DataSet());
    if (!dataSource_) return;
    sourceListener_ = dataSource_->AddControlListener(
        [this](DataChange change) {
            // A dying dataset is let go at once. A reset matters here only when the source now
            // points at another dataset.
            if (change == DataChange::Destroyed) {
                model_->SetDataSet(nullptr);
            } else if (change == DataChange::Reset && model_->DataSet() != DataSet()) {
                model_->SetDataSet(DataSet());
            }
        },
        [this] {
            // The source itself is ending: its pointer and listener number are forgotten, so no
            // later call tries to unsubscribe from it.
            dataSource_ = nullptr;
            sourceListener_ = 0;
            model_->SetDataSet(nullptr);
        });
}

// Null for any number outside the list, including the -1 of an invalid index, and for each column
// while none is configured.
TColumnEh* TDBGridEh::ColumnAt(int column) const {
    return column >= 0 && column < columns_.Count() ? columns_.Items(column) : nullptr;
}

TField* TDBGridEh::FieldAt(int column) const {
    TDataSet* dataset = model_->DataSet();
    if (!dataset || !dataset->Active()) return nullptr;
    // Without configured columns the number is the field's own index; otherwise the column's field
    // name decides, and a name the dataset lacks gives null.
    if (columns_.Count() == 0)
        return column >= 0 && column < dataset->FieldCount() ? dataset->Fields()->Fields(column) : nullptr;
    TColumnEh* c = ColumnAt(column);
    return c ? dataset->FindField(c->FieldName()) : nullptr;
}

int TDBGridEh::VisibleColumnCount() const {
    int count = 0;
    for (int i = 0; i < model_->columnCount(); ++i) count += View()->isColumnHidden(i) ? 0 : 1;
    return count;
}

void TDBGridEh::LayoutColumns() {
    QTableView* view = View();
    // The view is gone once DeleteWidget has run.
    if (!view) return;
    // The columns of a dataset not open yet are laid out when it opens, which resets the model.
    if (model_->columnCount() == 0 && view->horizontalHeader()->count() == 0) {
        PlaceFrozenView();
        return;
    }
    for (int i = 0; i < columns_.Count(); ++i) {
        TColumnEh* column = columns_.Items(i);
        view->setColumnHidden(i, !column->Visible());
        view->horizontalHeader()->resizeSection(i, column->width_);
    }
    ShowSortMarkers();
    // Makes the header read and measure the titles again. The maximum keeps the last section from
    // becoming -1 when there are no columns.
    model_->headerDataChanged(Qt::Horizontal, 0, std::max(0, model_->columnCount() - 1));
    view->viewport()->update();
    PlaceFrozenView();
    // A model reset clears the current cell, so it is put back on the dataset's record.
    SyncToDataSet();
}

void TDBGridEh::ShowSortMarkers() {
    QHeaderView* header = View()->horizontalHeader();
    // The header has a single indicator. It is switched off first and then set for each marked
    // column in turn, so with markers on columns 0 and 2 it ends on 2.
    header->setSortIndicatorShown(false);
    for (int i = 0; i < columns_.Count(); ++i) {
        const TSortMarkerEh marker = columns_.Items(i)->Title()->SortMarker();
        if (marker == smNoneEh) continue;
        header->setSortIndicatorShown(true);
        // Qt draws an ascending order as a downward arrow: an upward marker is its descending one.
        header->setSortIndicator(i, marker == smUpEh ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void TDBGridEh::SyncToDataSet() {
    TDataSet* dataset = model_->DataSet();
    // While syncing_ is set, the view or the dataset is already being moved by the other side.
    if (!dataset || syncing_) return;
    int row = dataset->RecNo() - 1;
    // RecNo counts from 1, so 0 gives row -1 and leaves the view alone, as does a record beyond
    // the model's rows.
    if (row < 0 || row >= model_->rowCount()) return;
    // Keeps the column the user is in; without a current cell it starts at the first.
    int column = std::max(0, View()->currentIndex().column());
    syncing_ = true;
    View()->setCurrentIndex(model_->index(row, column));
    syncing_ = false;
}

void TDBGridEh::CurrentCellChanged(int row, int column, int oldRow, int oldColumn) {
    // The dataset started this move, so it is not moved again; only the column events are
    // reported.
    if (syncing_) {
        if (column != oldColumn && oldColumn >= 0 && OnColExit) Guarded([&] { OnColExit(this); });
        if (column != oldColumn && column >= 0 && OnColEnter) Guarded([&] { OnColEnter(this); });
        return;
    }
    if (column != oldColumn && oldColumn >= 0 && OnColExit) Guarded([&] { OnColExit(this); });
    TDataSet* dataset = model_->DataSet();
    if (dataset && row >= 0 && row != oldRow) {
        // Keeps the dataset's answer to SetRecNo from moving the view again. An exception from it
        // is caught in Guarded, so the flag is still reset. Row 4 becomes record 5.
        syncing_ = true;
        Guarded([&] { dataset->SetRecNo(row + 1); });
        syncing_ = false;
    }
    // Last, so the handler finds the dataset on the new record; OnColExit above still runs on the
    // old one.
    if (column != oldColumn && column >= 0 && OnColEnter) Guarded([&] { OnColEnter(this); });
}

int TDBGridEh::SelectedIndex() const { return View()->currentIndex().column(); }

void TDBGridEh::SetSelectedIndex(int column) {
    int row = std::max(0, View()->currentIndex().row());
    // The dataset's record wins over the view's row, so choosing a column does not change the
    // record.
    if (model_->DataSet()) row = std::max(0, model_->DataSet()->RecNo() - 1);
    View()->setCurrentIndex(model_->index(row, column));
}

TField* TDBGridEh::SelectedField() const { return FieldAt(SelectedIndex()); }

void TDBGridEh::SetFrozenCols(int count) {
    frozenCols_ = std::max(0, count);
    // Once made, the frozen view stays; a later count of 0 only hides it.
    if (frozenCols_ > 0 && !frozen_) CreateFrozenView();
    LayoutColumns();
}

void TDBGridEh::PlaceFrozenView() {
    QTableView* view = View();
    if (!view || !frozen_) return;
    int columns = model_->columnCount();
    int width = 0;
    for (int i = 0; i < columns; ++i) {
        // Counts by column index, hidden ones included: with two frozen columns and the first one
        // hidden, only the second shows in the frozen part.
        bool frozen = i < frozenCols_ && !view->isColumnHidden(i);
        frozen_->setColumnHidden(i, !frozen);
        if (frozen) {
            frozen_->setColumnWidth(i, view->columnWidth(i));
            width += view->columnWidth(i);
        }
    }
    // Also reached when all frozen columns are hidden or no dataset is open.
    if (frozenCols_ == 0 || width == 0) {
        frozen_->hide();
        return;
    }
    // Starts right of the row header when that is visible, so the frozen cells lie exactly over
    // their originals.
    int left = view->frameWidth() + (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0);
    // Equal header heights make the rows of both parts start on the same line.
    frozen_->horizontalHeader()->setFixedHeight(view->horizontalHeader()->height());
    frozen_->setGeometry(left, view->frameWidth(), width,
                         view->viewport()->height() + view->horizontalHeader()->height());
    // After the geometry, because the range of the bar depends on the view's height.
    frozen_->verticalScrollBar()->setValue(view->verticalScrollBar()->value());
    frozen_->show();
}

void TDBGridEh::SetRowHeight(int height) {
    rowHeight_ = height;
    View()->verticalHeader()->setDefaultSectionSize(height);
    if (frozen_) frozen_->verticalHeader()->setDefaultSectionSize(height);
    // Rows already there are brought to the new height, unless they are fitted to their contents.
    // The frozen view follows through the sectionResized link.
    for (int row = 0; row < model_->rowCount() && !autoFitRowHeight_; ++row)
        if (View()->rowHeight(row) != height) View()->setRowHeight(row, height);
}

// Only remembered here; rows are fitted at the next model reset.
void TDBGridEh::SetAutoFitRowHeight(bool on) { autoFitRowHeight_ = on; }

void TDBGridEh::SetEvenRowColor(TColor color) {
    evenRowColor_ = color;
    View()->viewport()->update();
}

void TDBGridEh::SetOddRowColor(TColor color) {
    oddRowColor_ = color;
    View()->viewport()->update();
}

void TDBGridEh::SetFixedColor(TColor color) {
    fixedColor_ = color;
    QPalette palette = View()->horizontalHeader()->palette();
    palette.setColor(QPalette::Button, qlk::vcl::ToQColor(color));
    View()->horizontalHeader()->setPalette(palette);
}

void TDBGridEh::SetIndicatorVisible(bool on) {
    indicatorVisible_ = on;
    View()->verticalHeader()->setVisible(on);
}

void TDBGridEh::Invalidate() {
    View()->viewport()->update();
    if (frozen_) frozen_->viewport()->update();
}

// rowAt gives -1 for an empty grid, which becomes 0.
int TDBGridEh::TopRow() const { return std::max(0, View()->rowAt(0)); }

int TDBGridEh::VisibleRowCount() const {
    int top = View()->rowAt(0);
    if (top < 0) return 0;
    int bottom = View()->rowAt(View()->viewport()->height() - 1);
    // Below the last row rowAt gives -1, so the last row stands in: with 10 rows and row 2 on top,
    // 9 - 2 + 1 = 8. Rows partly in view count.
    return (bottom < 0 ? model_->rowCount() - 1 : bottom) - top + 1;
}

void TDBGridEh::DrawCellByHandler(QPainter* painter, const QRect& rect, int row, int column, bool selected) {
    // The handler draws in coordinates that start at 0, 0, on an image of its own, which is then
    // put in the cell's place.
    QImage cell(rect.size(), QImage::Format_ARGB32_Premultiplied);
    // Transparent, so the standard drawing shows wherever the handler paints nothing.
    cell.fill(Qt::transparent);
    TCanvas canvas(&cell, [] {});
    // Kept and restored, so a drawing call inside another one gives the outer canvas back.
    TCanvas* outer = canvas_;
    canvas_ = &canvas;
    TGridDrawState state = (selected ? unsigned{gdSelected} : 0u) |
                           (View()->currentIndex() == model_->index(row, column) ? unsigned{gdFocused} : 0u);
    // The handler reads the fields of the row being drawn, without the cursor moving.
    TDataSet* dataset = model_->DataSet();
    if (dataset) dataset->BeginDrawRow(row);
    Guarded([&] { OnDrawColumnCell(this, TRect{0, 0, rect.width(), rect.height()}, column, ColumnAt(column), state); });
    // Always paired with BeginDrawRow: Guarded returns even when the handler throws.
    if (dataset) dataset->EndDrawRow();
    canvas_ = outer;
    painter->drawImage(rect.topLeft(), cell);
}

bool TDBGridEh::EditButtonHit(QTableView* view, const QPoint& at) const {
    QModelIndex index = view->indexAt(at);
    TColumnEh* column = ColumnAt(index.column());
    // Only the current cell shows its button. A point outside the cells gives column -1 and so no
    // column.
    if (!column || !column->EditButton()->Visible() || index != view->currentIndex()) return false;
    // For a right edge of 99 this takes 84 to 99, the same pixels that the delegate paints.
    return at.x() > view->visualRect(index).right() - kEditButtonWidth;
}

bool TDBGridEh::WidgetEvent(QObject* watched, QEvent* event) {
    QTableView* view = View();
    // The rows' area shrinks and grows with the horizontal scroll bar: the frozen part follows it,
    // or the two parts would scroll over different ranges.
    if ((watched == view || watched == view->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PlaceFrozenView();
    // Tells which part the event belongs to; null for the view itself, whose key events are
    // handled further down.
    QTableView* part = watched == view->viewport()                 ? view
                       : frozen_ && watched == frozen_->viewport() ? frozen_
                                                                   : nullptr;
    if (part && !Quiet()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            QPoint at = me->position().toPoint();
            if (me->button() == Qt::LeftButton && EditButtonHit(part, at)) {
                TColumnEh* column = ColumnAt(part->indexAt(at).column());
                if (column->EditButton()->OnClick) Guarded([&] { column->EditButton()->OnClick(this); });
                // Swallowed even without a handler, so a press on the button does not reach the
                // cell below it.
                return true;
            }
        }
        if (auto* me = dynamic_cast<QMouseEvent*>(event)) {
            // The base class reports mouse positions in the grid's own coordinates.
            QPointF inGrid = part->viewport()->mapTo(view, me->position().toPoint());
            QMouseEvent moved(me->type(), inGrid, me->globalPosition(), me->button(), me->buttons(), me->modifiers());
            // Passed as an event of the view, so the base class does not map the position again.
            // Handlers get grid coordinates from either part.
            bool handled = TWinControl::WidgetEvent(view, &moved);
            // From the original position, since indexAt works in the part's own viewport.
            QModelIndex index = part->indexAt(me->position().toPoint());
            if (me->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && index.isValid() &&
                OnCellClick) {
                // Cleared before the handler. If it is set afterwards, the release is kept from
                // the view, which would otherwise toggle a check box in the cell.
                cellValueKept_ = false;
                Guarded([&] { OnCellClick(ColumnAt(index.column())); });
                if (cellValueKept_) return true;
            }
            return handled;
        }
    }
    if (watched == view && event->type() == QEvent::KeyPress && enterAsTab_) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            // The handlers come first and may take the key; then the cell does not move.
            if (TWinControl::WidgetEvent(watched, event)) return true;
            QModelIndex now = view->currentIndex();
            int column = now.column() + 1, row = now.row();
            while (column < model_->columnCount() && view->isColumnHidden(column)) ++column;
            // Past the last column it goes to the start of the next row: with three columns, row 4
            // column 2 leads to row 5 column 0. In the last row it stays in that row.
            if (column >= model_->columnCount()) {
                column = 0;
                row = std::min(row + 1, model_->rowCount() - 1);
            }
            view->setCurrentIndex(model_->index(row, column));
            // The base class has already had this event, so it must not reach the call below and
            // run the handlers twice.
            return true;
        }
    }
    return TWinControl::WidgetEvent(watched, event);
}
