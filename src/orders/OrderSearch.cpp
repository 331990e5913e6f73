// "查询": the order list under the time range, status, shop and one search criterion, the masked
// look-up on the maker's server, and the quick search.
#include <json/json.h>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "orders/domain/OrderTable.h"
#include "orders/domain/OrderCriteria.h"
#include "orders/domain/SearchConditions.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

using qlk::orders::Criterion;

namespace {

void ShowBusy(bool on) {
    if (!Form14) return;
    if (on) {
        Form14->SetCaption("正在查询...");
        Form14->Show();
    } else {
        Form14->Hide();
    }
}

std::string BoxTime(TDateTimePicker* date, TComboBox* hour, TComboBox* minute, const char* seconds) {
    return FormatDateTime("yyyy-MM-dd", date->Date()) + " " + hour->Text() + ":" + minute->Text() + seconds;
}

}  // namespace

// Gathers the whole search before the list opens: criterion first, then the filters in List, then
// one of four statements (criterion, masked look-up, quick search or plain list), which
// OpenOrderList receives at the end. Each early return has to hide the busy window itself.
void TForm1::SpeedButton22Click(TObject*) {
    Download.FilterChanged = 0;
    // Taken before the trim, which would place a typed name in the list.
    const int valuePosition = ComboBox7->ItemIndex();
    ComboBox7->SetText(Trim(ComboBox7->Text()));
    const std::string field = ComboBox6->Text();
    const std::string value = ComboBox7->Text();
    // A pending quick search outranks the value box, and 全部 means no criterion at all. With
    // QuickSearchText set, whatever stands in ComboBox7 is ignored.
    const bool criterion = QuickSearchText.empty() && value != "全部";
    ShowBusy(true);

    // The criterion is known (and valid) before anything of the list changes.
    std::optional<Criterion> chosen;
    if (criterion) {
        const bool taobaoShop =
            ADOQuerya->Active() && !ADOQuerya->IsEmpty() && ADOQuerya->FieldByName("type")->AsString() == "TB";
        chosen = qlk::orders::CriterionFor(field, value, taobaoShop, valuePosition);
        // Only a number field stops here when no criterion comes back. Another field without one
        // goes on and ends in the plain list of the last branch.
        if (!chosen && qlk::orders::IsNumberField(field)) {
            ShowBusy(false);
            ShowMessage("此项必须输入有效的数字！");
            return;
        }
    }
    if (MemTableEh1->Active() && MemTableEh1->State() != dsBrowse) MemTableEh1->Post();

    // No selection (-1) counts like the first entry. The same flag picks the grid column and the
    // filtered column, so the time shown is the time filtered by; the buffer's field is paytime,
    // the SQL column pay_time.
    const bool waiting = ComboBox5->ItemIndex() <= 0;
    if (TColumnEh* time = DBGridEh1->Columns()->Items(3)) {
        time->SetFieldName(waiting ? "paytime" : "creatime");
        time->Title()->SetCaption(waiting ? "时间" : "创建时间");
    }
    // These filters must be set before a statement is built below, because the builders are handed
    // List and would otherwise work with the previous search's range and status.
    List.StatusFilter = ListStatusClause() + ListShopClause();
    List.TimeFilter = ListTimeFilter(waiting ? "pay_time" : "creatime");

    SqlFragment statement;
    ListSearch search = ListSearch::Other;
    if (chosen && chosen->form != Criterion::Form::Masked) {
        statement = qlk::orders::SearchList(List, *chosen);
    } else if (chosen) {
        std::string reply;
        try {
            // The range ends on second 59, so the last minute counts in full: 08:30 to 09:15 is
            // sent as 08:30:00 to 09:15:59.
            reply =
                TaobaoProxyRequest("dquery.jsp",
                                   qlk::orders::MaskedLookupArgument(
                                       BoxTime(DateTimePicker1, ComboBox1, ComboBox2, ":00"),
                                       BoxTime(DateTimePicker2, ComboBox3, ComboBox4, ":59"), chosen->maskedKey, value),
                                   ADOQuerya);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("masked order look-up", e);
            ShowBusy(false);
            ShowMessage("数据获取失败！请检查网络是否已连接？");
            return;
        }
        const std::vector<std::string> ids = qlk::orders::MaskedLookupIds(reply);
        if (ids.empty()) {
            ShowBusy(false);
            ShowMessage("无查询结果，脱敏字段不支持模糊查询，请输入完整内容！");
            return;
        }
        statement = qlk::orders::MaskedList(List, ids);
    } else if (!QuickSearchText.empty()) {
        ADOConnection2->ExecuteAside(qlk::orders::QuickSearchMarksCleared(List));
        // The header box shows what the rows hold now; its own click would write again.
        const TNotifyEvent tickAll = std::exchange(CheckBox1->OnClick, nullptr);
        CheckBox1->SetChecked(false);
        CheckBox1->OnClick = tickAll;
        ComboBox7->SetText("全部");
        statement = qlk::orders::QuickSearchList(List, QuickSearchText);
        TabControl2->SetTabIndex(0);
        TabControl5->SetTabIndex(-1);
        List.TabFilter = {};
        ResetListToPlainHead();
        // The text serves one search only. Left in place, it would keep overriding the value box
        // on every later click.
        QuickSearchText.clear();
        search = ListSearch::Quick;
    } else {
        ResetListToPlainHead();
        statement = List.OrderSql + List.OrderBy;
    }
    OpenOrderList(statement, search);
    ShowBusy(false);
}

void TForm1::ComboBox7KeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) SpeedButton22->Click();
}

void TForm1::SpeedButton67Click(TObject*) {
    // Hands the text over through QuickSearchText, which the search click consumes. An empty
    // Edit22 therefore runs an ordinary search with the criterion in ComboBox7.
    QuickSearchText = Edit22->Text();
    SpeedButton22->Click();
}

void TForm1::Edit22KeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) SpeedButton67->Click();
}
