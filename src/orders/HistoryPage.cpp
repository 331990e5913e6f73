// The history page: the archive's orders by print or ship time, found by one criterion or the
// quick search, with the archive steps that fill the archive first, ticks, zebra rows, the
// history menu and the compaction of the archive.
#include <exception>
#include <optional>

#include "core/Failures.h"
#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "core/Unit30.h"
#include "orders/ColumnWidths.h"
#include "orders/CourierColumn.h"
#include "orders/domain/ArchiveSync.h"
#include "orders/domain/HistorySearch.h"
#include "orders/domain/OrderCriteria.h"
#include "orders/domain/OrderTable.h"
#include "platform/data/Compact.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"
#include "orders/ReadingNotice.h"
#include "orders/RowColors.h"

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

using qlk::orders::kBaseRowColor;
using qlk::orders::kZebraRowColor;

namespace {

// How long the compaction waits for other connections (a LAN client) to let go of the archive.
constexpr int kCompactWaitMs = 5000;

// One grid column as designed: the dataset field it shows, its heading, and its width before s()
// is applied. The rows of the table become the grid's columns in the same order.
struct HistoryColumn {
    const char* field;
    const char* title;
    int width;
};
// The tick column, then the time column, whose field follows the time basis of the last query.
const HistoryColumn kHistoryColumns[] = {
    {"gid", "", 20},
    {"昵称", "买家ID", 61},
    {"printime", "打印时间", 124},
    {"姓名", "收件人", 52},
    {"地址", "地址", 188},
    {"电话", "电话", 95},
    {"快递", "快递类别", 63},
    {"快递单号", "快递单号", 112},
    {"买家留言", "买家留言", 100},
    {"内件信息", "内件信息", 150},
    {"总数量", "总数量", 44},
    {"订单号", "订单号", 122},
    {"付款总额", "付款总额", 53},
    {"代收金额", "代收金额", 58},
    {"运费", "运费", 30},
    {"总重", "总重", 29},
    {"卖家备注", "卖家备注", 100},
};
// Positions in kHistoryColumns: gid stands at 0 and printime at 2. Moving a row of that table
// means changing these too, because the cell click compares a column's index with the first and
// the query swaps field and heading of the second.
constexpr int kTickColumn = 0;
constexpr int kTimeColumn = 2;

// Adds 0 to count - 1 as two-digit texts, so a number's index is the number itself:
// SetItemIndex(17) picks "17", and index 5 holds "05". The padding and the fixed list matter
// because WindowEnd pastes the chosen text straight into a time string.
void FillNumbers(TComboBox* box, int count) {
    for (int n = 0; n < count; ++n) box->Items()->Add((n < 10 ? "0" : "") + std::to_string(n));
    box->SetStyle(csDropDownList);
}

// Returns the new item so that the caller can keep it in a form field and attach a handler. An
// item left without one is greyed when the menu opens.
TMenuItem* AddItem(TComponent* owner, TPopupMenu* menu, const char* name, const char* caption) {
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    menu->Items()->Add(item);
    return item;
}

// "yyyy-MM-dd HH:mm:" + seconds, from a date picker and its hour and minute boxes.
std::string WindowEnd(TDateTimePicker* date, TComboBox* hour, TComboBox* minute, const char* seconds) {
    // With hour 17, minute 00 and seconds "00" the time part reads "17:00:00". The upper end of a
    // window passes "59", so that the whole of its last minute is inside.
    return FormatDateTime("yyyy-MM-dd", date->Date()) + " " + hour->Text() + ":" + minute->Text() + ":" + seconds;
}

}  // namespace

// Builds the page from the criteria rows down to the grid and the panels that float over it. The
// date pickers, data source, buffer, query and TickImages must exist already; TickImages is made
// by CreateOrderListControls, so that method has to run first.
void TForm1::CreateHistoryPageControls() {
    Panel21 = Place<TPanel>(this, TabSheet5, "Panel21", 0, 0, 1270, 72);
    Panel21->SetAlign(alTop);
    Panel21->SetBevelOuter(bvNone);
    PlaceCaptioned<TLabel>(this, Panel21, "HistoryFromLabel", "起始时间：", 8, 12, 60, 16);
    // Both date pickers exist before this method runs: they are moved onto this panel and given a
    // place, not created.
    DateTimePicker3->SetParent(Panel21);
    DateTimePicker3->SetBounds(s(68), s(8), s(96), s(24));
    ComboBox11 = Place<TComboBox>(this, Panel21, "ComboBox11", 166, 8, 42, 24);
    ComboBox13 = Place<TComboBox>(this, Panel21, "ComboBox13", 210, 8, 42, 24);
    PlaceCaptioned<TLabel>(this, Panel21, "HistoryToLabel", "截止时间：", 260, 12, 60, 16);
    DateTimePicker4->SetParent(Panel21);
    DateTimePicker4->SetBounds(s(320), s(8), s(96), s(24));
    ComboBox14 = Place<TComboBox>(this, Panel21, "ComboBox14", 418, 8, 42, 24);
    ComboBox15 = Place<TComboBox>(this, Panel21, "ComboBox15", 462, 8, 42, 24);
    FillNumbers(ComboBox11, 24);
    FillNumbers(ComboBox13, 60);
    FillNumbers(ComboBox14, 24);
    FillNumbers(ComboBox15, 60);
    // The first window runs from 17:00 on the start date to 23:59 on the end date. Each index
    // equals its number, because the lists start at 00.
    ComboBox11->SetItemIndex(17);
    ComboBox13->SetItemIndex(0);
    ComboBox14->SetItemIndex(23);
    ComboBox15->SetItemIndex(59);

    ComboBox19 = Place<TComboBox>(this, Panel21, "ComboBox19", 514, 8, 96, 24);
    // SpeedButton31Click recognises the print-time basis by comparing the box's text with the
    // first of these captions, so the wording must be changed in both places together.
    ComboBox19->Items()->Assign(std::vector<std::string>{"按打印时间", "按发货时间"});
    ComboBox19->SetStyle(csDropDownList);
    ComboBox19->SetItemIndex(0);
    ComboBox19->OnChange = [this](TObject* s) { ComboBox19Change(s); };
    ComboBox17 = Place<TComboBox>(this, Panel21, "ComboBox17", 616, 8, 84, 24);
    // The caption shown is also the key: HistoryCondition, IsNumberField and HistoryValues are
    // given the chosen text as it stands.
    for (const char* kind : qlk::orders::kHistoryKinds) ComboBox17->Items()->Add(kind);
    ComboBox17->SetStyle(csDropDownList);
    ComboBox17->SetDropDownCount(20);
    ComboBox17->SetItemIndex(0);
    ComboBox18 = Place<TComboBox>(this, Panel21, "ComboBox18", 704, 8, 150, 24);
    // 全部 means no criterion. The query handler builds no condition while the box holds this text.
    ComboBox18->SetText("全部");
    ComboBox18->OnDropDown = [this](TObject* s) { ComboBox18DropDown(s); };
    ComboBox18->OnCloseUp = [this](TObject* s) { ComboBox18CloseUp(s); };
    ComboBox18->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { ComboBox18KeyDown(s, key, shift); };
    // Exact or loose matching belongs to the search box of the second row, which leaves the first
    // row narrow enough for a 1024-pixel screen.
    RadioGroup2 = Place<TRadioGroup>(this, Panel21, "RadioGroup2", 612, 36, 176, 36);
    RadioGroup2->SetColumns(2);
    RadioGroup2->Items()->Assign(std::vector<std::string>{"精确查询", "模糊查询"});
    // Index 1, loose matching, is the default. The query handler reads this index for the
    // criterion and for the quick search alike.
    RadioGroup2->SetItemIndex(1);
    SpeedButton31 = PlaceCaptioned<TSpeedButton>(this, Panel21, "SpeedButton31", "查询", 862, 6, 56, 28);
    SpeedButton31->SetHint("查找筛选");
    SpeedButton31->OnClick = [this](TObject* s) { SpeedButton31Click(s); };

    PlaceCaptioned<TLabel>(this, Panel21, "HistoryQuickLabel", "综合查询：", 8, 46, 64, 16);
    Edit23 = Place<TEdit>(this, Panel21, "Edit23", 72, 42, 160, 24);
    Edit23->SetHint("综合搜索买家ID、收件人、电话、快递单号、品名");
    Edit23->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { Edit23KeyDown(s, key, shift); };
    SpeedButton68 = PlaceCaptioned<TSpeedButton>(this, Panel21, "SpeedButton68", "搜索", 236, 42, 44, 24);
    SpeedButton68->SetHint(Edit23->Hint());
    SpeedButton68->OnClick = [this](TObject* s) { SpeedButton68Click(s); };
    CheckBox46 = PlaceCaptioned<TCheckBox>(this, Panel21, "CheckBox46", "斑马纹", 292, 44, 62, 20);
    CheckBox46->OnClick = [this](TObject* s) { CheckBox46Click(s); };
    SpeedButton73 = PlaceCaptioned<TSpeedButton>(this, Panel21, "SpeedButton73", "数据优化", 360, 42, 70, 24);
    SpeedButton73->OnClick = [this](TObject* s) { SpeedButton73Click(s); };
    HistoryMoreButton = PlaceCaptioned<TSpeedButton>(this, Panel21, "HistoryMoreButton", "更多", 436, 42, 50, 24);
    HistoryMoreButton->OnClick = [this](TObject* s) { HistoryMoreButtonClick(s); };
    for (TControl* control : std::initializer_list<TControl*>{SpeedButton31, Edit23, SpeedButton68})
        control->SetShowHint(true);

    // The list panel fills what Panel21 leaves free. The grid, the reading notice and the number
    // and courier panels share it as parent, so their places are counted from the grid's area and
    // not from the page.
    TPanel* list = Place<TPanel>(this, TabSheet5, "HistoryListPanel", 0, 72, 1270, 600);
    list->SetAlign(alClient);
    list->SetBevelOuter(bvNone);
    DBGridEh3 = Place<TDBGridEh>(this, list, "DBGridEh3", 0, 0, 1270, 600);
    DBGridEh3->SetAlign(alClient);
    DBGridEh3->SetDataSource(DataSource2);
    // Nothing can be typed into the grid. A tick changes through DBGridEh3CellClick, which stores
    // it in the archive and then updates the shown row.
    DBGridEh3->SetReadOnly(true);
    DBGridEh3->SetIndicatorVisible(true);
    DBGridEh3->SetRowHeight(s(39));
    // Both row colours start out equal, which means no stripes; CheckBox46Click changes the even
    // one alone.
    DBGridEh3->SetOddRowColor(kBaseRowColor);
    DBGridEh3->SetEvenRowColor(kBaseRowColor);
    DBGridEh3->SetFixedColor(10808302);
    for (const HistoryColumn& design : kHistoryColumns) {
        TColumnEh* column = DBGridEh3->Columns()->Add();
        column->SetFieldName(design.field);
        column->Title()->SetCaption(design.title);
        column->SetWidth(s(design.width));
    }
    qlk::orders::FitReadColumns(*DBGridEh3, kTimeColumn);
    // The courier column is found by its field name and dereferenced at once, so kHistoryColumns
    // must keep an entry for 快递.
    qlk::orders::ShowCouriers(*DBGridEh3->Columns()->FindColumnByName("快递"), *MemTableEh3, *ADOConnection2);
    TColumnEh* tick = DBGridEh3->Columns()->Items(kTickColumn);
    tick->SetImageList(TickImages);
    tick->SetAlignment(taCenter);
    // A list of years reads for a while: 取消 stops it, and a × meanwhile stops it and closes after.
    HistoryReadStop = PlaceCaptioned<TButton>(this, list, "HistoryReadStop", "取消", 364, 140, 60, 28);
    HistoryReadStop->Hide();
    HistoryReadStop->OnClick = [this](TObject*) { ADOQuery2->StopReading(); };
    HistoryReadingNotice = qlk::orders::ReadAsideWithNotice(this, list, "HistoryReadingNotice", *ADOQuery2, "历史订单",
                                                            HistoryReadStop, [this] {
                                                                // The form is not closed here, because
                                                                // SpeedButton31Click is still inside its Open()
                                                                // call. The flag records the wish and the stop ends
                                                                // the read; that handler then sees the flag and
                                                                // closes the form itself.
                                                                HistoryCloseAfterRead = true;
                                                                ADOQuery2->StopReading();
                                                            });
    DBGridEh3->OnCellClick = [this](TColumnEh* c) { DBGridEh3CellClick(c); };
    DBGridEh3->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState st, int x, int y) {
        DBGridEh3MouseUp(s, b, st, x, y);
    };

    // Number panel.
    Panel31 = PlaceHidden<TPanel>(this, list, "Panel31", 580, 0, 420, 36);
    ComboBox20 = Place<TComboBox>(this, Panel31, "ComboBox20", 6, 6, 50, 24);
    Edit16 = Place<TEdit>(this, Panel31, "Edit16", 60, 6, 64, 24);
    CheckBox82 = Place<TCheckBox>(this, Panel31, "CheckBox82", 128, 8, 18, 20);
    ComboBox21 = Place<TComboBox>(this, Panel31, "ComboBox21", 150, 6, 50, 24);
    Edit17 = Place<TEdit>(this, Panel31, "Edit17", 204, 6, 64, 24);
    Button10 = PlaceCaptioned<TButton>(this, Panel31, "Button10", "确定", 272, 6, 60, 24);
    SpeedButton40 = PlaceCaptioned<TSpeedButton>(this, Panel31, "SpeedButton40", "×", 336, 6, 24, 24);
    for (TComboBox* box : {ComboBox20, ComboBox21})
        box->Items()->Assign(std::vector<std::string>{">", "=", "<", ">=", "<="});
    ComboBox20->SetText(">");
    // The panel holds two comparisons, each an operator and a number. The second pair starts
    // disabled to agree with the unticked CheckBox82, whose click handler keeps them in step
    // afterwards.
    ComboBox21->SetEnabled(false);
    Edit17->SetEnabled(false);
    CheckBox82->OnClick = [this](TObject* s) { CheckBox82Click(s); };
    Button10->OnClick = [this](TObject* s) { Button10Click(s); };
    SpeedButton40->OnClick = [this](TObject* s) { SpeedButton40Click(s); };

    // Courier panel.
    Panel32 = PlaceHidden<TPanel>(this, list, "Panel32", 704, 5, 230, 190);
    ListBox3 = Place<TListBox>(this, Panel32, "ListBox3", 6, 6, 190, 176);
    ListBox3->OnClick = [this](TObject* s) { ListBox3Click(s); };
    HistoryCourierClose = PlaceCaptioned<TSpeedButton>(this, Panel32, "HistoryCourierClose", "×", 200, 6, 24, 24);
    HistoryCourierClose->OnClick = [this](TObject* s) { HistoryCourierCloseClick(s); };

    // History menu: the right button on the grid and 更多. Commands built elsewhere enable their
    // items once they set a handler.
    PopupMenu3 = Make<TPopupMenu>(this, "PopupMenu3");
    xls1 = AddItem(this, PopupMenu3, "xls1", "单号导出-标准xls");
    N34 = AddItem(this, PopupMenu3, "N34", "单号导出-独立xls");
    N35 = AddItem(this, PopupMenu3, "N35", "淘外订单导出-标准xls");
    xls2 = AddItem(this, PopupMenu3, "xls2", "淘外订单导出-独立xls");
    N32 = AddItem(this, PopupMenu3, "N32", "删除订单");
    N33 = AddItem(this, PopupMenu3, "N33", "撤回至订单处理");
    N32->OnClick = [this](TObject* s) { N32Click(s); };
    N33->OnClick = [this](TObject* s) { N33Click(s); };
    // Checked at each opening and not once, because a handler may be attached after this method
    // has finished.
    PopupMenu3->OnPopup = [this](TObject*) {
        TMenuItem* items = PopupMenu3->Items();
        for (int i = 0; i < items->Count(); ++i) items->Items(i)->SetEnabled(items->Items(i)->OnClick != nullptr);
    };
}

// Runs one search in a fixed order: read and check the criterion, run the pending archive step for
// the chosen time basis, build the statement, empty the list, read it anew. The time window limits
// the criterion search and the quick search alike. Failures of the archive step and of the query
// are collected and shown once the busy window has gone.
void TForm1::SpeedButton31Click(TObject*) {
    // Taken before the trim, which would place a typed name in the list.
    const int valuePosition = ComboBox18->ItemIndex();
    ComboBox18->SetText(Trim(ComboBox18->Text()));
    const std::string kind = ComboBox17->Text();
    const std::string value = ComboBox18->Text();
    const bool fuzzy = RadioGroup2->ItemIndex() == 1;
    // SpeedButton68Click fills QuickSearchText just before it presses this button, and it is
    // cleared once the statement is built. The next press of 查询 therefore goes back to the
    // criterion boxes.
    const bool quickSearch = !QuickSearchText.empty();

    // The criterion is known (and valid) before anything is archived or listed.
    std::optional<SqlFragment> condition;
    if (!quickSearch && value != "全部") {
        condition = qlk::orders::HistoryCondition(kind, value, fuzzy, valuePosition);
        // A missing condition stops the search for number kinds only. For other kinds it goes on
        // with an empty condition, which leaves the time window as the limit.
        if (!condition && qlk::orders::IsNumberField(kind)) {
            ShowMessage("此项必须输入有效的数字！");
            return;
        }
    }
    // Shown only after the check above, whose early return would otherwise leave the busy window
    // standing.
    Form3->ShowBusy("正在查询,请稍等...");

    const bool byPrintTime = ComboBox19->Text() == "按打印时间";
    TColumnEh* time = DBGridEh3->Columns()->Items(kTimeColumn);
    // One grid column serves both time bases. Its field is the same one that HistoryTimeWindow is
    // given below, so the time shown is the time searched by.
    time->SetFieldName(byPrintTime ? "printime" : "sendtime");
    time->Title()->SetCaption(byPrintTime ? "打印时间" : "发货时间");
    using qlk::orders::ArchiveStep;
    // Only the step of the chosen basis runs, each with its own pending member. A failure comes
    // back as text, so the search still goes on over what the archive holds and the message waits
    // until the end.
    const std::optional<std::string> stepFailed =
        byPrintTime ? qlk::orders::RunPendingArchiveStep(RunSession(), ArchiveStep::Printed, ArchivePending)
                    : qlk::orders::RunPendingArchiveStep(RunSession(), ArchiveStep::Shipped, ShipSyncPending);

    qlk::core::SetProgramDateFormats();
    // The window goes from second 00 of the start minute to second 59 of the end minute: with the
    // initial boxes, 17:00:00 to 23:59:59.
    HistoryTimeClause = qlk::orders::HistoryTimeWindow(byPrintTime ? "printime" : "sendtime",
                                                       WindowEnd(DateTimePicker3, ComboBox11, ComboBox13, "00"),
                                                       WindowEnd(DateTimePicker4, ComboBox14, ComboBox15, "59"));
    SqlFragment statement;
    if (quickSearch) {
        statement =
            qlk::orders::HistoryStatement(qlk::orders::HistoryQuickSearch(QuickSearchText, fuzzy), HistoryTimeClause);
        QuickSearchText.clear();
    } else {
        statement = qlk::orders::HistoryStatement(condition.value_or(SqlFragment()), HistoryTimeClause);
    }

    std::optional<std::string> queryFailed;
    // Rows of an earlier query go before the new ones are read: a long list is never held twice,
    // nor do they stand under the new criteria.
    MemTableEh3->Close();
    ADOQuery2->Close();
    ADOQuery2->SetSQL(statement);
    // Reset before the read begins, so that only a close asked for during this read can close the
    // form further down.
    HistoryCloseAfterRead = false;
    HistoryHeld.Read();
    try {
        // The query opens before the buffer. If it fails or is stopped, the buffer's Open() is
        // skipped and it stays closed, as the messages below assume.
        ADOQuery2->Open();
        MemTableEh3->Open();
    } catch (const EReadStopped&) {
        // Stopping is the user's own choice, so it gets its own message and no log entry, unlike
        // the failures caught next.
        queryFailed = "已取消查询，历史订单列表为空，请重新查询。";
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("history query", e);
        queryFailed = "历史订单查询失败，" + qlk::core::InOwnWords(e);
    }
    Form3->Hide();
    // A × pressed during the read takes effect here. The form closes and both messages below are
    // dropped.
    if (HistoryCloseAfterRead) {
        HistoryCloseAfterRead = false;
        Close();
        return;
    }
    if (stepFailed) ShowMessage(*stepFailed);
    if (queryFailed) ShowMessage(*queryFailed);
}

void TForm1::ComboBox18KeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) SpeedButton31->Click();
}

// The text travels in a member because Click() takes no argument, and it must be set first, since
// the click runs the search at once. An empty Edit23 leaves the member empty, so the criterion
// search runs instead.
void TForm1::SpeedButton68Click(TObject*) {
    QuickSearchText = Edit23->Text();
    SpeedButton31->Click();
}

void TForm1::Edit23KeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) SpeedButton68->Click();
}

// The basis takes effect at the next 查询; the change counts as a change of the status box.
void TForm1::ComboBox19Change(TObject* sender) { ComboBox5Change(sender); }

// Turns a click in the tick column into a stored change: find the row in the query, write the
// flipped gid to the archive, then copy it into the query and the buffer. The write comes first,
// so if it fails both copies keep the old tick, in line with the archive.
void TForm1::DBGridEh3CellClick(TColumnEh* column) {
    TMemTableEh& rows = *MemTableEh3;
    if (!rows.Active() || rows.IsEmpty() || !column || column->Index() != kTickColumn) return;
    if (HistoryReadAgainIfStale()) return;
    TADOQuery& archived = *ADOQuery2;
    // The row is found by its id: the buffer's row number is a place in its own view.
    if (!archived.Active() || !archived.Locate("id", rows.FieldByName("id")->Value())) return;
    const Variant id = archived.FieldByName("id")->Value();
    // A gid of 0 becomes 1 and any other value becomes 0, judged by the query's row and not by the
    // buffer's. The result has two halves: columns go to the store, fields go back into the two
    // datasets.
    const qlk::orders::StoredEdit edit =
        qlk::orders::AsStoredBy(archived, {{"gid", archived.FieldByName("gid")->AsInteger() == 0 ? 1 : 0}});
    try {
        // A false result means that the row was not written. Throwing here sends it through the
        // same log entry and message as a database error.
        if (!qlk::orders::StoreOf(RunSession()).WriteArchived(id, edit.columns))
            throw EDatabaseError(qlk::orders::kOrderVanished);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("history tick", e);
        ShowMessage("勾选未能保存，" + qlk::core::InOwnWords(e));
        return;
    }
    // The history's export reads the ticks from the query.
    archived.TakeStoredValues(edit.fields);
    rows.TakeStoredValues(edit.fields);
}

void TForm1::DBGridEh3MouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != mbRight) return;
    // The mouse position is relative to the grid, while Popup is given screen coordinates.
    const TPoint at = DBGridEh3->ClientToScreen({x, y});
    PopupMenu3->Popup(at.X, at.Y);
}

// Opens the same menu as the right button on the grid, starting at this button's lower left
// corner.
void TForm1::HistoryMoreButtonClick(TObject*) {
    const TPoint below = HistoryMoreButton->ClientToScreen({0, HistoryMoreButton->Height()});
    PopupMenu3->Popup(below.X, below.Y);
}

void TForm1::CheckBox46Click(TObject*) {
    DBGridEh3->SetEvenRowColor(CheckBox46->Checked() ? kZebraRowColor : kBaseRowColor);
}

// Compacts the archive file after a confirmation. The archive connection is closed for the work
// and opened again whatever the outcome, and the result is reported only after the notice window
// is hidden.
void TForm1::SpeedButton73Click(TObject*) {
    if (Application->MessageBox("仅用于因非正常退出造成的查询异常时进行数据优化处理，是否继续？", "提示", MB_YESNO) !=
        IDYES)
        return;
    Form30->SetHeight(s(50));
    Form30->SetCaption("正在处理，请稍等...");
    Form30->Show();
    // The notice is painted now because the work below runs inside this handler, before control
    // returns to the message loop.
    Form30->Repaint();
    // The file the archive connection uses, on the data server's share in LAN mode; compacted in
    // place, so every connection keeps working on the same file.
    const std::filesystem::path archive = ADOConnection1->DatabaseFile();
    std::optional<std::string> failed;
    // Closed first, so that this program's own archive connection is not among those holding the
    // file.
    ADOConnection1->Close();
    try {
        // Busy is an ordinary result, not an exception: others kept the archive in use for the
        // 5000 ms allowed.
        if (CompactDatabase(archive, kCompactWaitMs) == CompactResult::Busy)
            failed = "未能成功，数据库正被其他电脑或程序使用，请稍后再试！";
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("compaction of the archive", e);
        failed = "未能成功，" + qlk::core::InOwnWords(e);
    }
    try {
        // Tried after success, Busy and an exception alike. If it fails, its text replaces the
        // compaction's, so at most one message appears, and it is the one about the closed
        // archive.
        ADOConnection1->Open();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("archive not reopened after compaction", e);
        failed = "历史订单库未能重新打开，" + qlk::core::InOwnWords(e);
    }
    Form30->Hide();
    if (failed) ShowMessage(*failed);
}
