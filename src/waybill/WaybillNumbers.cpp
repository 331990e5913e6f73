// Plain waybill forms: the next number of the current template, numbers typed into the order
// grid, and ticked orders numbered up or down from a typed base.
#include "waybill/WaybillNumbers.h"

#include <string>
#include <vector>

#include "core/Unit1.h"
#include "orders/OrderTable.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Input.h"
#include "shops/Unit2.h"
#include "waybill/WaybillSteps.h"

namespace qlk::waybill {

namespace {

constexpr size_t kCounterWidth = 8;
const char* const kNumberColumn = "快递单号";
const char* const kNotANumber = "单号的最后8位必须是数字，请检查单号！";

std::string TemplateText(const char* column) {
    TDataSet& row = CurrentTemplate();
    return row.Active() && !row.IsEmpty() ? row.FieldByName(column)->AsString() : std::string();
}

bool GridHasOrders(const TDataSet& rows) { return rows.Active() && !rows.IsEmpty(); }

// The courier columns a plain number is stored with.
qlk::orders::FieldValues NumberedOrder(TTabControl& templateTabs, const std::string& number) {
    return {{kNumberColumn, Variant(number)},
            {"快递", Variant(TemplateTabCaption(templateTabs))},
            {"cpcode", Variant(TemplateText("wpid"))}};
}

}  // namespace

std::optional<std::string> NumberAt(const std::string& base, long long step) {
    const size_t split = base.size() > kCounterWidth ? base.size() - kCounterWidth : 0;
    const std::string counter = base.substr(split);
    if (!AllDigits(counter)) return std::nullopt;
    const long long value = std::stoll(counter) + step;
    if (value < 0) return std::nullopt;
    std::string digits = std::to_string(value);
    if (digits.size() < counter.size()) digits.insert(0, counter.size() - digits.size(), '0');
    return base.substr(0, split) + digits;
}

TDataSet& CurrentTemplate() { return *Form2->MemTableEh1; }

TDataSet& OrderTemplate(const std::string& name) {
    TDataSet& templates = *Form2->ADOQuery1;
    if (!templates.Active()) templates.Open();
    templates.Locate("name", Variant(name));
    return templates;
}

void StoreLastNumber(const std::string& number) {
    TDataSet& current = CurrentTemplate();
    const std::string name = current.FieldByName("name")->AsString();
    TDataSet& stored = *Form2->ADOQuery1;
    if (!stored.Active()) stored.Open();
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
    Form2->Modified = modified;
}

}  // namespace qlk::waybill

using namespace qlk::waybill;

void TForm1::N4Click(TObject* sender) {
    if (!odedit()) return;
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
    const std::optional<std::string> next = NumberAt(last, 1);
    if (!next) {
        ShowMessage(kNotANumber);
        return;
    }
    qlk::orders::PostOrderEdit(*this, NumberedOrder(*TabControl1, *next));
    // The next order continues from this one instead of taking the same number.
    StoreLastNumber(*next);
}

void TForm1::N5Click(TObject*) {
    if (TemplateText("group") == "热敏") {
        ShowMessage("电子面单单号不可修改！");
        return;
    }
    if (!odedit()) return;
    ManualEntryMode = 1;
    DBGridEh1->SetReadOnly(false);
    TDBGridColumnsEh& columns = *DBGridEh1->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        columns.Items(i)->SetReadOnly(i != 0 && columns.Items(i)->FieldName() != kNumberColumn);
}

void TForm1::N18Click(TObject* sender) {
    DBGridEh1->SetFocus();
    if (TColumnEh* column = DBGridEh1->Columns()->FindColumnByName(kNumberColumn))
        DBGridEh1->SetSelectedIndex(column->Index());
    // Arrives after this command: the grid takes Enter as a move into the cell.
    qlk::vcl::SendKeyPress(VK_RETURN);
    N5Click(sender);
}

void TForm1::DBGridEh1KeyPress(TObject*, wchar_t&) {
    if (ManualEntryMode != 1) return;
    TField* field = DBGridEh1->SelectedField();
    if (field && field->FieldName() == kNumberColumn) ManualNumberPending = 1;
}

void TForm1::MemTableEh1AfterPost(TDataSet* dataset) {
    if (ManualNumberPending != 1) return;
    ManualNumberPending = 0;
    if (dataset->FieldByName("gid")->AsInteger() > 1) return;
    const std::string number = dataset->FieldByName(kNumberColumn)->AsString();
    const std::string courierCode = dataset->FieldByName("cpcode")->AsString();
    qlk::orders::PostOrderEdit(*this, {{kNumberColumn, Variant(number)},
                                       {"快递", Variant(TemplateTabCaption(*TabControl1))},
                                       {"cpcode", Variant(courierCode)}});
}

namespace {

// Numbers the ticked orders below the current row from the number typed into it.
void NumberTickedOrders(TForm1& main, int direction) {
    if (!main.odedit()) return;
    TMemTableEh& rows = *main.MemTableEh1;
    if (!GridHasOrders(rows)) return;
    if (main.DBGridEh1->EditorMode()) main.DBGridEh1->SetEditorMode(false);
    if (rows.State() != dsBrowse) rows.Post();
    main.ManualNumberPending = 0;
    const std::string base = rows.FieldByName(kNumberColumn)->AsString();
    if (base.empty()) {
        ShowMessage("请先输入一个基础单号！");
        return;
    }
    qlk::orders::PostOrderEdit(main, NumberedOrder(*main.TabControl1, base));
    if (!NumberAt(base, 0)) {
        ShowMessage(kNotANumber);
        return;
    }
    // The list as the user sees it, below the base row.
    struct Numbered {
        Variant id;
        std::string number;
    };
    std::vector<Numbered> numbered;
    bool ranOut = false;
    const int start = rows.RecNo();
    rows.DisableControls();
    for (int row = start + 1; row <= rows.RecordCount(); ++row) {
        rows.SetRecNo(row);
        if (rows.FieldByName("gid")->AsInteger() != 1) continue;
        const std::optional<std::string> number =
            NumberAt(base, direction * static_cast<long long>(numbered.size() + 1));
        if (!number) {
            ranOut = true;
            break;
        }
        numbered.push_back({rows.FieldByName("id")->Value(), *number});
    }
    rows.SetRecNo(start);
    rows.EnableControls();
    if (numbered.empty() && !ranOut) {
        ShowMessage("请选择要自动录入的订单！");
        return;
    }
    const qlk::orders::FieldValues courier = NumberedOrder(*main.TabControl1, base);
    {
        TADOTransaction transaction(main.ADOConnection2);
        for (const Numbered& order : numbered)
            main.ADOConnection2->Execute("update shou set 快递单号=?, 快递=?, cpcode=? where id=?",
                                         {Variant(order.number), courier[1].second, courier[2].second, order.id});
        transaction.Commit();
    }
    // The template keeps the highest number of the run.
    StoreLastNumber(direction > 0 && !numbered.empty() ? numbered.back().number : base);
    qlk::orders::ReloadOrderList(main);
    if (ranOut) ShowMessage("单号已递减到0，后面勾选的订单没有录入单号！");
}

}  // namespace

void TForm1::N1Click(TObject*) { NumberTickedOrders(*this, 1); }
void TForm1::N2Click(TObject*) { NumberTickedOrders(*this, -1); }
