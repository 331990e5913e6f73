#pragma once
// The data grid: a Qt table view over the dataset of a data source. It asks only for the rows it
// draws, so a memory table of 100,000 rows opens as fast as the table itself.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/DataSource.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class QTableView;
class QPainter;
class QRect;
class QPoint;
class TImageList;
class TDBGridEh;
class TColumnEh;

enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };
enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

class TColumnTitleEh {
public:
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TSortMarkerEh SortMarker() const { return sortMarker_; }
    void SetSortMarker(TSortMarkerEh marker);

private:
    friend class TColumnEh;
    TColumnEh* column_ = nullptr;
    std::string caption_;
    TSortMarkerEh sortMarker_ = smNoneEh;
};

class TEditButtonEh {
public:
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    TNotifyEvent OnClick;

private:
    friend class TColumnEh;
    TColumnEh* column_ = nullptr;
    bool visible_ = false;
};

class TColumnEh : public TObject {
public:
    explicit TColumnEh(TDBGridEh* grid);

    int Index() const;
    TDBGridEh* Grid() const { return grid_; }
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name);
    TField* Field() const;  // null while the dataset is closed or has no such field
    TColumnTitleEh* Title() { return &title_; }
    int Width() const;
    void SetWidth(int width);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    // Texts offered in a drop-down while the cell is edited.
    TStringList* PickList() { return &pickList_; }
    // Shows the field as a check box (Yes/No, or 0/1 integers).
    bool Checkboxes() const { return checkboxes_; }
    void SetCheckboxes(bool on);
    // False leaves the cells blank for OnDrawColumnCell to fill (pictures named by the field).
    bool TextVisible() const { return textVisible_; }
    void SetTextVisible(bool visible);
    // The text a cell shows for its field's text, where the column shows a stored text otherwise
    // (editing and searching keep the stored text).
    std::function<std::string(const std::string& text)> OnGetCellText;
    // Leaves a cell blank when its value repeats the row above, so a group's name shows once.
    bool HideDuplicates() const { return hideDuplicates_; }
    void SetHideDuplicates(bool on);
    // Shows picture number <field value> of the list instead of the text.
    TImageList* ImageList() const { return imageList_; }
    void SetImageList(TImageList* list);
    // The column's edit button, shown at the right of the current cell.
    TEditButtonEh* EditButton() { return &editButton_; }
    TEditButtonEh* EditButtons(int index) { return index == 0 ? &editButton_ : nullptr; }

private:
    friend class TDBGridEh;
    friend class TColumnTitleEh;
    friend class TEditButtonEh;
    void Changed();
    TDBGridEh* grid_;
    std::string fieldName_;
    TColumnTitleEh title_;
    TEditButtonEh editButton_;
    int width_ = 64;
    bool readOnly_ = false;
    bool visible_ = true;
    TAlignment alignment_ = taLeftJustify;
    TStringList pickList_;
    bool checkboxes_ = false;
    bool textVisible_ = true;
    bool hideDuplicates_ = false;
    TImageList* imageList_ = nullptr;
};

class TDBGridColumnsEh {
public:
    int Count() const { return static_cast<int>(columns_.size()); }
    TColumnEh* Items(int index) const { return columns_.at(index).get(); }
    TColumnEh* operator[](int index) const { return Items(index); }
    TColumnEh* Add();
    TColumnEh* Insert(int index);
    void Delete(int index);
    void Clear();
    // The first column showing `fieldName`, or null.
    TColumnEh* FindColumnByName(const std::string& fieldName) const;

private:
    friend class TDBGridEh;
    friend class TColumnEh;
    explicit TDBGridColumnsEh(TDBGridEh* grid) : grid_(grid) {}
    TDBGridEh* grid_;
    std::vector<std::unique_ptr<TColumnEh>> columns_;
};

using TDBGridEhCellClickEvent = std::function<void(TColumnEh* column)>;
using TDBGridEhTitleClickEvent = std::function<void(TColumnEh* column)>;
// Runs after the grid drew the cell; `rect` is the cell on `canvas`, which covers only the cell.
using TDrawColumnEhCellEvent =
    std::function<void(TObject* sender, const TRect& rect, int dataCol, TColumnEh* column, TGridDrawState state)>;

class TDBGridEh : public TWinControl {
public:
    explicit TDBGridEh(TComponent* owner);
    ~TDBGridEh() override;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

    // Without columns the grid shows every field.
    TDBGridColumnsEh* Columns() { return &columns_; }
    int VisibleColumnCount() const;

    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    TField* SelectedField() const;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    int FrozenCols() const { return frozenCols_; }
    void SetFrozenCols(int count);
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height);
    // Rows take the height their text needs each time the dataset reopens.
    bool AutoFitRowHeight() const { return autoFitRowHeight_; }
    void SetAutoFitRowHeight(bool on);
    TColor EvenRowColor() const { return evenRowColor_; }
    void SetEvenRowColor(TColor color);
    TColor OddRowColor() const { return oddRowColor_; }
    void SetOddRowColor(TColor color);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);
    // The indicator column at the left, showing record numbers.
    bool IndicatorVisible() const { return indicatorVisible_; }
    void SetIndicatorVisible(bool on);
    // Enter moves to the next cell (and row) instead of doing nothing.
    bool EnterAsTab() const { return enterAsTab_; }
    void SetEnterAsTab(bool on) { enterAsTab_ = on; }
    // The editor of the current cell: opening it lets the user type; closing it keeps the text.
    bool EditorMode() const;
    void SetEditorMode(bool on);
    // The cell canvas of the running OnDrawColumnCell.
    TCanvas* Canvas() const { return canvas_; }
    // The grid draws every cell before OnDrawColumnCell, so there is nothing left to draw here.
    void DefaultDrawColumnCell(const TRect&, int, TColumnEh*, TGridDrawState) {}
    // Repaints the cells, the frozen ones too.
    void Invalidate();
    // The rows in view, top and count, for callers that work on the visible part only.
    int TopRow() const;
    int VisibleRowCount() const;

    QTableView* View() const;
    // The pixels of a column's width its text cannot use: the cell's text margins and the grid line.
    int CellTextMargins() const;
    // Called from OnCellClick: the click ends with the handler, so a check box cell keeps the
    // value the handler left instead of being flipped.
    void KeepCellValue() { cellValueKept_ = true; }

    TDBGridEhCellClickEvent OnCellClick;
    TDBGridEhTitleClickEvent OnTitleClick;
    TDrawColumnEhCellEvent OnDrawColumnCell;
    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;

    // Internal to the grid's model and delegate.
    class Model;
    class Delegate;
    TColumnEh* ColumnAt(int column) const;
    TField* FieldAt(int column) const;
    void LayoutColumns();
    void DrawCellByHandler(QPainter* painter, const QRect& rect, int row, int column, bool selected);

protected:
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    friend class TColumnEh;
    friend class TDBGridColumnsEh;
    void SyncToDataSet();
    void CurrentCellChanged(int row, int column, int oldRow, int oldColumn);
    bool EditButtonHit(QTableView* view, const QPoint& at) const;
    // The frozen columns are a second view laid over the left edge, sharing model and selection.
    void PlaceFrozenView();
    void CreateFrozenView();
    // The header's sort indicator on the column whose title carries a marker, none without one.
    void ShowSortMarkers();
    void LinkAfterViews();

    TDBGridColumnsEh columns_;
    std::unique_ptr<Model> model_;
    std::unique_ptr<Delegate> delegate_;
    TDataSource* dataSource_ = nullptr;
    int sourceListener_ = 0;
    bool readOnly_ = false;
    int frozenCols_ = 0;
    QTableView* frozen_ = nullptr;
    int rowHeight_ = 22;
    bool autoFitRowHeight_ = false;
    TColor evenRowColor_ = clWindow;
    TColor oddRowColor_ = clWindow;
    TColor fixedColor_ = clBtnFace;
    bool indicatorVisible_ = true;
    bool enterAsTab_ = false;
    bool syncing_ = false;
    bool cellValueKept_ = false;
    QMetaObject::Connection currentLink_;
    QMetaObject::Connection resetLink_;
    TCanvas* canvas_ = nullptr;
};
