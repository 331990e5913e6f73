// The goods lines of the manual order form: the grid, 添加 and 删除, ticks for 分单, the single-line
// fields that edit the current line, and the 更多 button that opens and closes the goods area.
#include <algorithm>

#include "core/Failures.h"
#include "core/Unit1.h"
#include "entry/Unit10.h"
#include "entry/domain/GoodsLineRows.h"
#include "entry/domain/ManualOrder.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

using qlk::entry::FlagScope;

namespace {

// A hidden or disabled control raises when it is given the focus, so the field is focused only
// when it can take it.
void RefuseLine(const std::string& text, TWinControl* focus) {
    ShowMessage(text);
    if (focus->CanFocus()) focus->SetFocus();
}

}  // namespace

void TForm10::BindGoodsEvents() {
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton12->OnClick = [this](TObject* s) { SpeedButton12Click(s); };
    DBGridEh1->OnCellClick = [this](TColumnEh* column) { DBGridEh1CellClick(column); };
    DBGridEh1->OnColExit = [this](TObject* s) { DBGridEh1ColExit(s); };
    MemTableEh1->AfterEdit = [this](TDataSet* d) { MemTableEh1AfterEdit(d); };
    MemTableEh1->AfterPost = [this](TDataSet* d) { MemTableEh1AfterPost(d); };
    MemTableEh1->AfterInsert = [this](TDataSet* d) { MemTableEh1AfterInsert(d); };
    ComboBox5->OnChange = [this](TObject* s) { ComboBox5Change(s); };
}

// Typing into a single-line field goes straight into the goods lines, with no button press. On an
// empty table the first keystroke creates the line; after that the current line is edited and
// posted on each call.
void TForm10::WriteLineField(const char* column, const std::string& text) {
    Modified = 1;
    // The table's handlers run inside this call. With the flag at 0, MemTableEh1AfterInsert would
    // cancel the new row and MemTableEh1AfterEdit would take the edit for one made in the grid.
    FlagScope writing(GoodsWriting);
    TMemTableEh& lines = *MemTableEh1;
    try {
        if (!lines.Active()) lines.Open();
        if (lines.IsEmpty()) {
            lines.Append();
            lines.FieldByName("gid")->SetAsInteger(0);
        } else {
            lines.Edit();
        }
        // What is typed stays in the field; the line keeps a number.
        const std::string name = column;
        TField& field = *lines.FieldByName(name);
        const auto kind = name == "数量" ? qlk::entry::NumberKind::Quantity : qlk::entry::NumberKind::Amount;
        // Blank text is tested separately because StrToInt and StrToFloat raise on it. A cleared
        // quantity is stored as 1 and a cleared price as 0, as 添加 does.
        const bool acceptable = !Trim(text).empty() && qlk::entry::AcceptableNumber(text, kind);
        if (name == "数量")
            field.SetAsInteger(acceptable ? StrToInt(Trim(text)) : 1);
        else if (name == "单价")
            field.SetAsFloat(acceptable ? StrToFloat(Trim(text)) : 0);
        else
            field.SetAsString(text);
        lines.Post();
    } catch (const std::exception& e) {
        // Cancelling takes the table out of its edit or insert state, so the next keystroke starts
        // from a whole line. The failure is only logged.
        if (lines.Active() && lines.State() != dsBrowse) lines.Cancel();
        qlk::os::LogSwallowed("goods line of the order form", e);
    }
}

void TForm10::LoadCurrentLine() {
    TMemTableEh& lines = *MemTableEh1;
    if (!lines.Active() || lines.IsEmpty()) return;
    const std::string quantity = lines.FieldByName("数量")->AsString();
    ComboBox5->SetText(lines.FieldByName("品名")->AsString());
    Edit6->SetText(lines.FieldByName("编码")->AsString());
    Edit15->SetText(lines.FieldByName("规格")->AsString());
    Edit17->SetText(lines.FieldByName("单价")->AsString());
    // A line without a quantity shows 1, the number WriteLineField stores for a blank field.
    Edit3->SetText(quantity.empty() ? "1" : quantity);
}

// Both numbers are checked before anything changes, so a refused line leaves the table and
// Modified as they were. A blank price counts as 0 and a blank quantity as 1.
void TForm10::SpeedButton1Click(TObject*) {
    const std::string priceText = Trim(Edit17->Text()), quantityText = Trim(Edit3->Text());
    double price = 0;
    int quantity = 1;
    using qlk::entry::NumberKind;
    if (!qlk::entry::AcceptableNumber(priceText, NumberKind::Amount))
        return RefuseLine(qlk::entry::NumberRefusal("单价", NumberKind::Amount, "请改正后再添加！"), Edit17);
    if (!qlk::entry::AcceptableNumber(quantityText, NumberKind::Quantity))
        return RefuseLine(qlk::entry::NumberRefusal("数量", NumberKind::Quantity, "请改正后再添加！"), Edit3);
    if (!priceText.empty()) price = StrToFloat(priceText);
    if (!quantityText.empty()) quantity = StrToInt(quantityText);
    Modified = 1;
    // Without the flag, Append would reach MemTableEh1AfterInsert, which cancels the row and
    // clicks this same button again.
    FlagScope writing(GoodsWriting);
    TMemTableEh& lines = *MemTableEh1;
    if (!lines.Active()) lines.Open();
    lines.Append();
    lines.FieldByName("品名")->SetAsString(ComboBox5->Text());
    lines.FieldByName("规格")->SetAsString(Edit15->Text());
    lines.FieldByName("编码")->SetAsString(Edit6->Text());
    lines.FieldByName("单价")->SetAsFloat(price);
    lines.FieldByName("数量")->SetAsInteger(quantity);
    // A new line starts unticked; DBGridEh1CellClick switches gid between 0 and 1.
    lines.FieldByName("gid")->SetAsInteger(0);
    lines.Post();
    RecomputeTotal();
}

void TForm10::SpeedButton2Click(TObject*) {
    TMemTableEh& lines = *MemTableEh1;
    if (!lines.Active() || lines.IsEmpty()) return;
    // RecNo counts from 1. The first line stands for the main order and cannot be deleted here, so
    // at least one line remains.
    if (lines.RecNo() == 1) return void(ShowMessage("主订单无法删除,请选择下面的子订单!"));
    // This has to come before odel, which writes to the database by the ids the form read earlier.
    if (ClosedAsStale()) return;
    Modified = 1;
    odel();
    AmountTyped = 0;
    RecomputeTotal();
}

// The database is changed first and the line on the form afterwards. When the write fails, the
// method returns with the line, LineDeleted and WrittenOrders untouched.
void TForm10::odel() {
    TMemTableEh& lines = *MemTableEh1;
    const int current = lines.RecNo();
    const int idColumn = lines.FieldByName("id")->Index();
    const std::string removed = lines.FieldByName("id")->AsString();
    std::vector<std::string> staying;
    // Rows count from 0 while RecNo counts from 1. With three lines and the second one current,
    // row 1 is skipped and the ids of rows 0 and 2 are passed on in their shown order.
    for (int row = 0; row < lines.RecordCount(); ++row)
        if (row + 1 != current) staying.push_back(lines.RowValue(row, idColumn).ToString());
    try {
        qlk::entry::RemoveLineRow(*Form1->ADOConnection2, removed, staying);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("deleting a goods line of an order", e);
        ShowMessage("商品删除失败，订单没有改动：" + FailureText(e));
        return;
    }
    LineDeleted = 1;
    WrittenOrders.insert(EditTid);
    lines.Delete();
    // Another line is current now. The fields must show it, or the next keystroke would be made
    // over the deleted line's text.
    LoadCurrentLine();
}

void TForm10::DBGridEh1CellClick(TColumnEh* column) {
    TMemTableEh& lines = *MemTableEh1;
    if (!lines.Active() || lines.IsEmpty()) return;
    if (column && column->FieldName() == "gid") {
        lines.Edit();
        // A tick is an ordinary edit and post, so Modified is set by MemTableEh1AfterEdit. Price
        // and quantity stay equal, so MemTableEh1AfterPost leaves the total alone.
        lines.FieldByName("gid")->SetAsInteger(lines.FieldByName("gid")->AsInteger() == 1 ? 0 : 1);
        lines.Post();
        DBGridEh1->KeepCellValue();
    }
    if (GoodsWriting == 1) return;
    // Loading the line puts new text into the price and quantity fields. A flag left from an
    // earlier keystroke would make that look typed and recompute the total.
    AmountTyped = 0;
    LoadCurrentLine();
}

void TForm10::DBGridEh1ColExit(TObject*) {
    if (GoodsWriting == 1) return;
    AmountTyped = 0;
    LoadCurrentLine();
}

namespace {

// Price and quantity are the two line values whose change in the grid makes the total be computed
// again.
std::pair<double, double> AmountOf(TDataSet& lines) {
    return {lines.FieldByName("单价")->AsFloat(), lines.FieldByName("数量")->AsFloat()};
}

}  // namespace

void TForm10::MemTableEh1AfterEdit(TDataSet*) {
    Modified = 1;
    // An edit the form did not start is the grid's: a cell typed over.
    if (GoodsWriting == 0) amountBeforeGridEdit_ = AmountOf(*MemTableEh1);
}

// A price or quantity typed over in the grid changes the total, as one typed into its field does.
void TForm10::MemTableEh1AfterPost(TDataSet*) {
    // Nothing is held when the form itself edited the line, so its own posts end here.
    if (!amountBeforeGridEdit_) return;
    const std::pair<double, double> before = *amountBeforeGridEdit_;
    // Emptied before the comparison, so one grid edit is judged once. Changing a quantity from 2
    // to 3 at price 10 turns (10, 2) into (10, 3) and recomputes; a changed 规格 leaves the pair
    // equal.
    amountBeforeGridEdit_.reset();
    if (AmountOf(*MemTableEh1) != before) RecomputeTotal();
}

// A line the grid starts by itself is filled from the single-line fields, as 添加 fills it.
void TForm10::MemTableEh1AfterInsert(TDataSet*) {
    // The form's own Append, from 添加 or WriteLineField, must pass through here untouched.
    if (GoodsWriting == 1) return;
    // The grid's row is dropped before the button appends its own, so one line results. If 添加
    // refuses the price or quantity, none is added.
    MemTableEh1->Cancel();
    SpeedButton1->Click();
}

void TForm10::ComboBox5Change(TObject*) {
    WriteLineField("品名", ComboBox5->Text());
    CodeFollowsName();
}

// A line of the opened order came with the merchant code of its goods: a new name typed over the
// line's leaves that code behind (it names the other goods), and the line's own name brings it
// back. A code the seller typed stays.
void TForm10::CodeFollowsName() {
    TMemTableEh& lines = *MemTableEh1;
    if (!Opened || !lines.Active() || lines.IsEmpty()) return;
    const std::string id = Trim(lines.FieldByName("id")->AsString());
    // 添加 and WriteLineField give a new line no id, so such a line has no opened counterpart to
    // compare with.
    if (id.empty()) return;
    const auto opened = std::find_if(Opened->lines.begin(), Opened->lines.end(),
                                     [&id](const qlk::entry::OrderLine& line) { return line.id == id; });
    if (opened == Opened->lines.end() || opened->code.empty()) return;
    const std::string name = Trim(ComboBox5->Text()), code = Trim(Edit6->Text());
    // For a line opened as name A with code X1, typing AB clears X1, and returning to A with the
    // code still blank restores it. A typed X9 matches neither case and stays.
    if (name != opened->name && code == opened->code)
        Edit6->SetText("");
    else if (name == opened->name && code.empty())
        Edit6->SetText(opened->code);
}

void TForm10::SpeedButton12Click(TObject*) {
    // The button's caption is the state: 更多︾ means the goods area is closed and this click opens
    // it.
    const bool open = SpeedButton12->Caption() == "更多︾";
    Form1->EntryMoreShown = open ? 1 : 0;
    SpeedButton12->SetCaption(open ? "收起︽" : "更多︾");
    for (TControl* control : std::initializer_list<TControl*>{SpeedButton1, SpeedButton11, SpeedButton2, DBGridEh1})
        control->SetVisible(open);
    const int gridHeight = DBGridEh1->Height();
    Memo1->SetTop(open ? DBGridEh1->Top() + gridHeight + s(5) : DBGridEh1->Top());
    // The window grows and shrinks by the same grid height, so opening and closing again restores
    // its size.
    SetClientHeight(ClientHeight() + (open ? gridHeight : -gridHeight));
    Label73->SetTop(Memo1->Top() + s(7));
    // This must follow the move of Memo1, since the format buttons and hint are placed from its
    // position.
    PlaceUnderMemo();
}
