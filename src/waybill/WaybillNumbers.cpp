// Plain waybill forms: the next number of the current template, numbers typed into the order
// grid, and ticked orders numbered up or down from a typed base.
#include "waybill/WaybillNumbers.h"

#include <string>
#include <vector>

#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "orders/domain/OrderTable.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Input.h"
#include "shops/Unit2.h"
#include "waybill/WaybillSteps.h"

namespace qlk::waybill {

namespace {

// Besides naming the field to write, this name is compared with the grid's columns to decide which
// cell may be typed in and which key presses count as number entry.
const char* const kNumberColumn = "快递单号";
const char* const kNotANumber = "单号的最后8位必须是数字，请检查单号！";

// A closed or empty template table reads as an empty text, so callers handle a missing template
// like an empty column. In N4Click, for example, it differs from 多打 and leads to N3Click.
std::string TemplateText(const char* column) {
    TDataSet& row = CurrentTemplate();
    return row.Active() && !row.IsEmpty() ? row.FieldByName(column)->AsString() : std::string();
}

bool GridHasOrders(const TDataSet& rows) { return rows.Active() && !rows.IsEmpty(); }

// The courier columns a plain number is stored with.
qlk::orders::FieldValues NumberedOrder(TTabControl& templateTabs, const std::string& number) {
    // The order of the entries matters: NumberTickedOrders takes the courier name and code from
    // here as entries 1 and 2.
    return {{kNumberColumn, Variant(number)},
            {"快递", Variant(TemplateTabCaption(templateTabs))},
            {"cpcode", Variant(TemplateText("wpid"))}};
}

}  // namespace

TDataSet& CurrentTemplate() { return *Form2->MemTableEh1; }

TDataSet& OrderTemplate(const std::string& name) {
    TDataSet& templates = *Form2->ADOQuery1;
    if (!templates.Active()) templates.Open();
    // The result of the search is not passed on, so a caller that must know whether the template
    // exists has to compare the row's name itself.
    templates.Locate("name", Variant(name));
    return templates;
}

void StoreLastNumber(const std::string& number) {
    TDataSet& current = CurrentTemplate();
    const std::string name = current.FieldByName("name")->AsString();
    TDataSet& stored = *Form2->ADOQuery1;
    if (!stored.Active()) stored.Open();
    // Locate below moves the query's cursor, which other users of the query share, so the row is
    // remembered and restored after the write. A value of 0 or less means there was no row to
    // return to.
    const int storedRow = stored.RecNo();
    if (stored.Locate("name", Variant(name))) {
        stored.Edit();
        stored.FieldByName("numbo")->SetAsString(number);
        stored.Post();
    }
    if (storedRow > 0) stored.SetRecNo(storedRow);
    // report holds it now: the template window has nothing of its own to save for it.
    const int modified = Form2->Modified;
    current.Edit();
    current.FieldByName("numbo")->SetAsString(number);
    current.Post();
    // The former value is put back instead of clearing the flag, so template changes the user has
    // not yet saved stay marked.
    Form2->Modified = modified;
}

}  // namespace qlk::waybill

using namespace qlk::waybill;

// Gives the current order the number after the template's last one. Templates outside the group 多打
// are handed to N3Click, after the same checks for permission and running jobs.
void TForm1::N4Click(TObject* sender) {
    if (!odedit() || qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    if (TemplateText("group") != "多打") {
        N3Click(sender);
        return;
    }
    const std::string last = TemplateText("numbo");
    if (last.empty()) {
        ShowMessage("该类型面单未曾打印，普通面单只能从历史单号中自动获取！");
        return;
    }
    if (!GridHasOrders(*MemTableEh1)) return;
    // When no following number can be formed, the command ends before anything is written, so the
    // order and the template both keep their old numbers.
    const std::optional<std::string> next = NumberAt(last, 1);
    if (!next) {
        ShowMessage(kNotANumber);
        return;
    }
    qlk::orders::PostOrderEdit(RunSession(), NumberedOrder(*TabControl1, *next));
    // The next order continues from this one instead of taking the same number.
    StoreLastNumber(*next);
}

// Opens the grid for typing numbers. From here ManualEntryMode lets DBGridEh1KeyPress mark a typed
// number as pending, and MemTableEh1AfterPost stores it once the row is posted.
void TForm1::N5Click(TObject*) {
    if (TemplateText("group") == "热敏") {
        ShowMessage("电子面单单号不可修改！");
        return;
    }
    if (!odedit() || qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    ManualEntryMode = 1;
    DBGridEh1->SetReadOnly(false);
    TDBGridColumnsEh& columns = *DBGridEh1->Columns();
    // The whole grid has just become writable, so each column is set again: column 0 and the
    // number column accept input, the others are locked.
    for (int i = 0; i < columns.Count(); ++i)
        columns.Items(i)->SetReadOnly(i != 0 && columns.Items(i)->FieldName() != kNumberColumn);
}

void TForm1::N18Click(TObject* sender) {
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    DBGridEh1->SetFocus();
    if (TColumnEh* column = DBGridEh1->Columns()->FindColumnByName(kNumberColumn))
        DBGridEh1->SetSelectedIndex(column->Index());
    // Arrives after this command: the grid takes Enter as a move into the cell.
    qlk::vcl::SendKeyPress(VK_RETURN);
    // Runs before the queued Enter is handled, so the number cell is already writable when the
    // grid enters it.
    N5Click(sender);
}

void TForm1::DBGridEh1KeyPress(TObject*, wchar_t&) {
    if (ManualEntryMode != 1) return;
    TField* field = DBGridEh1->SelectedField();
    // Only a key pressed in the number column during manual entry sets the flag. Posts that follow
    // other edits, or that code makes, are therefore not mistaken for a typed number.
    if (field && field->FieldName() == kNumberColumn) ManualNumberPending = 1;
}

void TForm1::MemTableEh1AfterPost(TDataSet* dataset) {
    if (ManualNumberPending != 1) return;
    // Cleared before anything is stored, so a further post of this table during the work below
    // returns at the first check.
    ManualNumberPending = 0;
    if (dataset->FieldByName("gid")->AsInteger() > 1) return;
    // A number typed while a job writes the orders is not stored; the grid shows the stored one again.
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) {
        TADOQuery& stored = RunSession().ListQuery();
        if (stored.Active() && stored.Locate("id", dataset->FieldByName("id")->Value()))
            qlk::orders::ShowInGridOnly(RunSession(), {{kNumberColumn, stored.FieldByName(kNumberColumn)->Value()}});
        return;
    }
    const std::string number = dataset->FieldByName(kNumberColumn)->AsString();
    // The code comes from the row itself, while NumberedOrder would take the current template's
    // wpid.
    const std::string courierCode = dataset->FieldByName("cpcode")->AsString();
    qlk::orders::PostOrderEdit(RunSession(), {{kNumberColumn, Variant(number)},
                                              {"快递", Variant(TemplateTabCaption(*TabControl1))},
                                              {"cpcode", Variant(courierCode)}});
}

// Stores the current row's number as the base, then gives each row below it with gid 1 the next
// number up (direction 1) or down (direction -1). The numbers are collected first and written
// together.
void TForm1::NumberTickedOrders(int direction) {
    if (!odedit() || qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    TMemTableEh& rows = *MemTableEh1;
    if (!GridHasOrders(rows)) return;
    // Closing the editor and posting the row brings a base number that is still being typed into
    // the field, where it is read below.
    if (DBGridEh1->EditorMode()) DBGridEh1->SetEditorMode(false);
    if (rows.State() != dsBrowse) rows.Post();
    ManualNumberPending = 0;
    const std::string base = rows.FieldByName(kNumberColumn)->AsString();
    if (base.empty()) {
        ShowMessage("请先输入一个基础单号！");
        return;
    }
    qlk::orders::PostOrderEdit(RunSession(), NumberedOrder(*TabControl1, base));
    // An offset of 0 only tests whether numbers can be counted from the base. The base row is
    // already stored and keeps its number either way.
    if (!NumberAt(base, 0)) {
        ShowMessage(kNotANumber);
        return;
    }
    // The list as the user sees it, below the base row.
    std::vector<PlainNumber> numbered;
    bool ranOut = false;
    const int start = rows.RecNo();
    // The loop moves the table's cursor row by row. With the controls disabled the grid does not
    // follow, and the cursor returns to the base row before they are enabled again.
    rows.DisableControls();
    for (int row = start + 1; row <= rows.RecordCount(); ++row) {
        rows.SetRecNo(row);
        if (rows.FieldByName("gid")->AsInteger() != 1) continue;
        // The offset counts numbers already given, not rows, so skipped rows leave no gap.
        // Counting down from a base ending in 05 with the second and fourth rows below ticked
        // gives them 04 and 03.
        const std::optional<std::string> number =
            NumberAt(base, direction * static_cast<long long>(numbered.size() + 1));
        // The run stops at the first number that cannot be formed; those collected before it are
        // still written.
        if (!number) {
            ranOut = true;
            break;
        }
        numbered.push_back({rows.FieldByName("id")->Value(), *number});
    }
    rows.SetRecNo(start);
    rows.EnableControls();
    // A run that ends at its very first ticked row is not reported as missing ticks: it goes on to
    // store the base and shows the closing message instead.
    if (numbered.empty() && !ranOut) {
        ShowMessage("请选择要自动录入的订单！");
        return;
    }
    const qlk::orders::FieldValues courier = NumberedOrder(*TabControl1, base);
    WritePlainNumbers(RunSession().OrderConnection(), numbered, courier[1].second, courier[2].second);
    // The template keeps the highest number of the run.
    StoreLastNumber(direction > 0 && !numbered.empty() ? numbered.back().number : base);
    // The run was written by order id through the connection, not through the grid, so the list is
    // read again to show it.
    qlk::orders::ReloadOrderList(RunSession());
    if (ranOut) ShowMessage("单号已递减到0，后面勾选的订单没有录入单号！");
}

void TForm1::N1Click(TObject*) { NumberTickedOrders(1); }
void TForm1::N2Click(TObject*) { NumberTickedOrders(-1); }
