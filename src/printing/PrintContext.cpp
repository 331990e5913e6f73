/*
 * Turns what the windows and the order database currently hold into plain values, passes those to
 * rule functions, and shows the message or dialog the answer calls for. The single-order functions
 * read the row their dataset stands on, so the caller has to position it first. The batch
 * functions read the ticked rows (gid=1) under the order list's condition through ReadAside
 * instead, and leave the visible query's position alone. The global forms are used directly, so
 * they must exist before a call.
 */
#include "printing/PrintContext.h"

#include <map>

#include "contents/domain/MergedOrder.h"
#include "core/Unit1.h"
#include "orders/domain/OrderStore.h"
#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/data/DataSet.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Responsive.h"
#include "platform/vcl/StdCtrls.h"
#include "shops/Unit2.h"
#include "printing/Unit28.h"
#include "waybill/domain/NumberBatch.h"

namespace qlk::printing {

ExpressTemplate CurrentExpressTemplate() {
    ExpressTemplate t;
    TDataSet& list = *Form2->MemTableEh1;
    if (!list.Active() || list.IsEmpty()) return t;
    // A column the list does not have reads as empty text, so a template is still filled from the
    // columns that are there.
    auto text = [&list](const char* column) {
        TField* field = list.FindField(column);
        return field ? field->AsString() : std::string();
    };
    t.id = text("id");
    t.name = text("name");
    t.group = text("group");
    t.gname = text("gname");
    t.code = text("code");
    t.numbo = text("numbo");
    t.cmid = text("cmid");
    t.did = text("did");
    t.wpid = text("wpid");
    // Text that is empty or no number gives 0; " 12 " is trimmed first and gives 12.
    t.zjid = StrToIntDef(Trim(text("zjid")), 0);
    return t;
}

OrderWaybill OrderWaybillOf(TDataSet& row) {
    // The values go in by position: number, courier, destination, destination code, cpcode.
    // TickedOrdersNumbers fills the same type in the same order, so a change to the struct's field
    // order has to reach both places.
    OrderWaybill waybill{row.FieldByName("快递单号")->AsString(), row.FieldByName("快递")->AsString(),
                         row.FieldByName("目的地")->AsString(), row.FieldByName("目的地编码")->AsString(),
                         row.FieldByName("cpcode")->AsString()};
    // This costs one query per row, which is why TickedOrdersNumbers reads the codes into a map
    // beforehand instead of calling this function.
    waybill.courierCode = TemplateCourierCode(waybill.courier);
    return waybill;
}

std::string TemplateCourierCode(const std::string& templateName) {
    if (templateName.empty()) return {};
    // The name is bound as a parameter, so a quote in a template name cannot break the statement.
    return qlk::data::FirstText(*Form1->ADOConnection2,
                                SqlFragment("select code from report where name=?", {Variant(templateName)}));
}

SqlFragment ListedCondition() { return Form1->RunSession().List.Condition(); }

SqlFragment ListedConditionOrdered() { return ListedCondition() + Form1->List.OrderBy; }

bool ToHeadRow(TDataSet& orders) { return qlk::contents::ToLabelRow(Form1->RunSession().OrderConnection(), orders); }

int CurrentShopRow() {
    TDataSet& shops = *Form1->ADOTable1;
    // RecNo counts from 1, so 0 is free to mean that there is no row.
    return shops.Active() && !shops.IsEmpty() ? shops.RecNo() : 0;
}

bool OpenShipPromptIfDue(bool orderCounts, int tag) {
    // The ship prompt belongs to the shipping windows, found by name so printing does not include
    // them.
    auto* prompt = dynamic_cast<TCustomForm*>(Application->FindComponent("Form29"));
    // The cast gives null both when no such component exists and when it is not a form; either way
    // no prompt opens and the caller carries on as if none was due.
    if (!prompt) return false;
    auto* promptOff = dynamic_cast<TCheckBox*>(prompt->FindComponent("CheckBox1"));
    TDataSet& shops = Form1->RunSession().ShopTable();
    // The shop's `ver` is read only once the table is known to be open and to have a row. A
    // missing check box counts as the prompt not being turned off.
    if (!ShipPromptDue(
            {.promptAfterPrint = Form1->CheckBox48->Checked(),
             .orderCounts = orderCounts,
             .newServiceShop = shops.Active() && !shops.IsEmpty() && shops.FieldByName("ver")->AsString() == "1",
             .fromUnprintedTab = Form1->TabControl2->TabIndex() == 1,
             .promptTurnedOff = promptOff && promptOff->Checked()}))
        return false;
    // Set before ShowModal, which returns only after the prompt has closed.
    prompt->SetTag(tag);
    prompt->ShowModal();
    return true;
}

void ReportEngineFailure() {
    // Without an engine, or with an engine that gives no reason, the text stays empty and the
    // message falls back to asking for a check of the printer connection.
    const std::string why = Form1->PrintEngine ? Form1->PrintEngine->LastError() : std::string();
    qlk::os::Log("own print engine: the print failed: " + why);
    ShowMessage("打印失败：" + (why.empty() ? std::string("请检查打印机是否正常连接！") : why));
}

bool OfferParcelChoice(TDataSet& orders) {
    const std::string numbers = orders.FieldByName("快递单号")->AsString();
    if (!qlk::waybill::HoldsParcels(numbers)) return false;
    Form28->ComboBox1->Items()->Assign(ParcelChoices(numbers));
    Form28->ComboBox1->SetText("全部");
    // Show does not wait: true comes back while the choice is still open, so a caller has to stop
    // there and leave the printing to the choice.
    Form28->Show();
    return true;
}

int TickedOrderCount() { return qlk::orders::TickedOrders(*Form1->ADOConnection2, ListedCondition()); }

TaskKeyArgs WithServerClock(TaskKeyArgs args) {
    // The 64-bit clock is handed over as two 32-bit halves: 0x0000000100000002 gives low 2 and
    // high 1. A low half with its top bit set becomes a negative number with the same bits.
    const auto clock = static_cast<std::uint64_t>(Form1->Link.ServerClockBase);
    args.clockLow = static_cast<std::int32_t>(clock & 0xffffffffu);
    args.clockHigh = static_cast<std::int32_t>(clock >> 32);
    return args;
}

RecipientTexts RecipientOf(TDataSet& row) {
    return {row.FieldByName("姓名")->AsString(), row.FieldByName("手机")->AsString(),
            row.FieldByName("固话")->AsString(), row.FieldByName("详细地址")->AsString()};
}

bool RefuseMaskedRecipient(TDataSet& row) {
    // An empty refusal is the rule's way of saying that the recipient can be printed.
    const std::string refusal = MaskedRecipientRefusal(RecipientOf(row));
    if (refusal.empty()) return false;
    ShowMessage(refusal);
    return true;
}

bool RefuseMaskedTickedOrders() {
    // A year's list can be ticked whole: its rows are read beside the window, one at a time, and
    // only the orders the message names are kept.
    std::size_t masked = 0;
    std::vector<std::string> named;
    // The list's condition follows a bare "and", so it has to be a whole condition, as
    // ListedCondition returns it.
    Form1->ADOConnection2->ReadAside(
        SqlFragment("select 订单号, 姓名, 手机, 固话, 详细地址 from shou where gid=1 and ") + ListedCondition(),
        [&](const qlk::data::Statement& row) {
            auto text = [&row](int column) { return row.Column(column).ToString(); };
            if (!RecipientMasked({text(1), text(2), text(3), text(4)})) return;
            // The count runs on past the limit while the names stop at it, so the message can give
            // the full number beside a short list.
            if (++masked <= kMaskedOrdersNamed) named.push_back(text(0));
        });
    if (masked == 0) return false;
    ShowMessage(MaskedOrdersRefusal(masked, named));
    return true;
}

namespace {

// While a check reads the ticked orders beside the window, the notice over the list tells how many
// it has checked once the read takes a moment.
class CheckingNotice {
public:
    // Keeps the connection's present wait handler and puts one that paints the row count in its
    // place. With no handler or no notice to paint on, nothing is replaced.
    explicit CheckingNotice(TADOConnection& db) : db_(db), kept_(db.WorkAside()) {
        if (!kept_ || !Form1->ListReadingNotice) return;
        db_.SetWorkAside(qlk::vcl::AsideWhilePainting(Form1->ListReadingNotice, [](long long rows) {
            return "正在检查所选订单的单号，已检查 " + std::to_string(rows) + " 个...";
        }));
    }
    // Runs on an exception too, so the connection never keeps a handler for a check that is over.
    ~CheckingNotice() { db_.SetWorkAside(kept_); }
    CheckingNotice(const CheckingNotice&) = delete;
    CheckingNotice& operator=(const CheckingNotice&) = delete;

private:
    TADOConnection& db_;
    TAsideWait kept_;
};

}  // namespace

// Sorts the ticked orders in one pass by the step BatchNumberStepOf gives each. An order that can
// print as it is appears in no list, so empty lists mean that nothing has to be asked or obtained.
BatchNumbers TickedOrdersNumbers(const ExpressTemplate& t, int providerMode) {
    TADOConnection& db = *Form1->ADOConnection2;
    // A template name's code is its first row's, as the look-up of one order takes it.
    std::map<std::string, std::string> courierCodes;
    db.ReadAside(SqlFragment("select name, code from report order by rowid"), [&](const qlk::data::Statement& row) {
        // emplace leaves an existing key alone, so with the rows in rowid order the first row of a
        // repeated name wins.
        courierCodes.emplace(row.Column(0).ToString(), row.Column(1).ToString());
    });
    BatchNumbers numbers;
    const std::size_t kNamed = 10;
    // Lives until the function returns, so it covers the read of the orders but not the short read
    // of the codes above.
    const CheckingNotice notice(db);
    db.ReadAside(
        SqlFragment("select id, 订单号, 快递单号, 快递, 目的地, 目的地编码, cpcode from shou where gid=1 and ") +
            ListedConditionOrdered(),
        [&](const qlk::data::Statement& row) {
            auto text = [&row](int column) { return row.Column(column).ToString(); };
            OrderWaybill waybill{text(2), text(3), text(4), text(5), text(6)};
            // An empty courier, or one that names no template, leaves the code empty, as
            // TemplateCourierCode would.
            if (!waybill.courier.empty()) {
                const auto code = courierCodes.find(waybill.courier);
                if (code != courierCodes.end()) waybill.courierCode = code->second;
            }
            const long long id = row.Column(0).ToInt64();
            auto ask = [&](std::vector<long long>& ids, std::vector<NamedNumber>& named) {
                // Each id is kept but only the first ten orders are named: 25 orders to ask about
                // give 25 ids and 10 names.
                ids.push_back(id);
                if (named.size() < kNamed) named.push_back({text(1), Trim(waybill.number)});
            };
            switch (BatchNumberStepOf(t, waybill, providerMode)) {
            case BatchNumberStep::Obtain: ask(numbers.obtain, numbers.obtainNamed); break;
            case BatchNumberStep::AskUnrouted:
                ask(numbers.unrouted, numbers.unroutedNamed);
                numbers.held.emplace(id, waybill.number);
                break;
            case BatchNumberStep::AskReplace:
                ask(numbers.replace, numbers.replaceNamed);
                numbers.held.emplace(id, waybill.number);
                break;
            case BatchNumberStep::Print: break;
            }
        });
    return numbers;
}

}  // namespace qlk::printing
