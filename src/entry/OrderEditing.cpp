// The order editing commands of the main window: an order opened in the manual order form for
// editing or splitting, a new manual order, a copy of an archived order, deleting orders, and
// the end of typing waybill numbers into the grid.
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "contents/domain/Reveal.h"
#include "contents/Unit7.h"
#include "core/Failures.h"
#include "core/FormBuild.h"
#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "core/Users.h"
#include "entry/Unit10.h"
#include "entry/domain/EditedOrder.h"
#include "orders/domain/OrderTable.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

using qlk::core::PlaceCaptioned;
using qlk::entry::EditedOrder;
using qlk::entry::LineValues;
using qlk::entry::ReadEditedOrder;
using qlk::entry::WithoutTown;

namespace {

// The rights of the manual order commands: each is waived for the main account.
bool MayEnterOrders() {
    const bool mainAccount = Form16 && Form16->LoginIsMainAccount();
    for (const char* right : {"odedit", "exledit"})
        if (!mainAccount && !(Form16 && Form16->RightGranted(right))) {
            ShowMessage(qlk::core::kRefused);
            return false;
        }
    return true;
}

// Empties itemp and gives it `lines`, then shows them from the first line.
void FillGoodsLines(const std::vector<LineValues>& lines) {
    TForm10& form = *Form10;
    form.MemTableEh1->Close();
    qlk::entry::FillGoodsTable(*Form1->ADOConnection2, lines);
    form.ADOTable1->Close();
    form.ADOTable1->Open();
    form.MemTableEh1->Open();
    form.MemTableEh1->First();
}

// The recipient the maker's server reveals for a masked order; keys it does not give stay empty.
struct Revealed {
    std::optional<std::string> name, mobile, phone, address;
};

}  // namespace

void TForm1::CreateOrderEditingCommands() {
    MenuItem3->OnClick = [this](TObject* s) { MenuItem3Click(s); };
    N22->OnClick = [this](TObject* s) { N22Click(s); };
    N11->OnClick = [this](TObject* s) { N11Click(s); };
    N9->OnClick = [this](TObject* s) { N9Click(s); };
    N6->OnClick = [this](TObject* s) { N6Click(s); };
    N21->OnClick = [this](TObject* s) { N6Click(s); };
    SpeedButton58->OnClick = [this](TObject* s) { SpeedButton58Click(s); };

    // At the end of the tabs' row (after 到首行/到末行): the list bar above is full at 1024 pixels.
    SpeedButton17 = PlaceCaptioned<TSpeedButton>(this, OrderTabsBar, "SpeedButton17", "详单", 0, 2, 48, 24);
    int rowEnd = 0;
    for (int i = 0; i < OrderTabsBar->ControlCount(); ++i)
        if (OrderTabsBar->Controls(i) != SpeedButton17)
            rowEnd = std::max(rowEnd, OrderTabsBar->Controls(i)->Left() + OrderTabsBar->Controls(i)->Width());
    SpeedButton17->SetLeft(rowEnd + s(4));
    SpeedButton17->SetHint("查看订单详情");
    SpeedButton17->SetShowHint(true);
    SpeedButton17->OnClick = [this](TObject* s) { SpeedButton17Click(s); };
    OnOrderRowChanged = [this] {
        if (!Form7 || !Form7->Visible()) return;
        fm7show();
        if (Form7->CheckBox1->Checked()) fm7onlne();
    };

    SpeedButton38 = PlaceCaptioned<TSpeedButton>(this, Panel21, "SpeedButton38", "复制生成新订单", 496, 42, 110, 24);
    SpeedButton38->OnClick = [this](TObject* s) { SpeedButton38Click(s); };
}

void TForm1::MenuItem3Click(TObject*) {
    if (!odedit()) return;
    TMemTableEh& list = *MemTableEh1;
    if (!list.Active() || list.IsEmpty()) {
        ShowMessage("请先录入订单！");
        return;
    }
    // The list's ids name other orders once the data was switched under it.
    if (qlk::core::RefusedOnSwitchedData()) return;
    TForm10& form = *Form10;
    form.Label10->SetCaption("修改订单");
    form.LineDeleted = 0;

    // The order's head row: back over the merged lines the list shows before it.
    const std::string tid = list.FieldByName("tid")->AsString();
    while (list.FieldByName("gid")->AsInteger() > 1 && list.RecNo() > 1) {
        list.Prior();
        if (list.FieldByName("tid")->AsString() != tid) {
            list.Next();
            break;
        }
    }
    EditRecNo = list.RecNo();
    form.Held.Read();
    const std::optional<EditedOrder> edited =
        ReadEditedOrder(*ADOConnection2, list.FieldByName("id")->Value(), tid, list.FieldByName("gid")->AsInteger());
    if (!edited) {
        ShowMessage("找不到要修改的订单，它可能已被删除，请点击查询刷新列表后再试！");
        return;
    }
    auto column = [&edited](const char* name) { return edited->Text(name); };
    EditOrderId = static_cast<int>(edited->id);
    form.EditTid = column("tid");
    const std::string channel = column("channel");
    form.Edit2->SetEnabled(channel == "OTHERS" || channel.empty());
    FillGoodsLines(edited->lines);

    Revealed revealed;
    TDataSet& shop = *ADOQuerya;
    const bool taobaoShop = shop.Active() && !shop.IsEmpty() && shop.FieldByName("type")->AsString() == "TB";
    if (taobaoShop && !column("oaid").empty()) {
        std::string reply;
        try {
            reply = TaobaoProxyRequest("oaiddecrypt.jsp", qlk::contents::RevealArgument(column("oaid"), form.EditTid),
                                       ADOQuerya);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("recipient reveal of an order opened for editing", e);
            ShowMessage("请检查网络是否已连接？");
            return;
        }
        revealed = {qlk::contents::RevealedValue(reply, "name"), qlk::contents::RevealedValue(reply, "mobile"),
                    qlk::contents::RevealedValue(reply, "phone"),
                    qlk::contents::RevealedValue(reply, "address_detail")};
    }

    // Filling the form from the order is no edit of it: only what the user changes afterwards is
    // saved by 确定, and only then is the recipient written or the waybill updated.
    const int modified = form.Modified, ordersChanged = OrdersChanged;
    form.Edit1->SetText(column("订单号"));
    form.Edit2->SetText(column("creatime"));
    form.Edit10->SetText(column("昵称"));
    form.Edit5->SetText(revealed.name.value_or(column("姓名")));
    form.ComboBox1->SetText(column("省"));
    form.ComboBox2->SetText(column("城市"));
    form.ComboBox3->SetText(column("区"));
    form.Edit11->SetText(column("town"));
    form.Edit13->SetText(revealed.mobile.value_or(column("手机")));
    form.Edit14->SetText(revealed.phone.value_or(column("固话")));
    form.Edit9->SetText(WithoutTown(revealed.address.value_or(column("详细地址")), form.Edit11->Text()));
    form.ComboBox5->SetText(column("品名"));
    form.Edit6->SetText(column("商家编码"));
    form.Edit15->SetText(column("规格"));
    form.Edit3->SetText(column("数量"));
    form.Edit19->SetText(column("卖家备注"));
    form.Edit8->SetText(column("保价金额"));
    form.Edit7->SetText(column("sendphone"));
    form.ComboBox4->SetText(column("sendname"));
    const std::string type = column("type");
    form.CheckBox1->SetChecked(type == "cod");
    form.CheckBox4->SetChecked(type == "d2");
    form.Edit4->SetText(column("付款总额"));
    form.Edit16->SetText(column("运费"));
    form.Edit17->SetText(column("单价"));
    form.Modified = modified;
    OrdersChanged = ordersChanged;
    form.ShownRecipient = form.TypedRecipient();
    form.Opened = form.OrderAsShown();
    form.MemTableEh1->First();
    form.Show();
    form.BringToFront();
}

void TForm1::N22Click(TObject* sender) {
    if (Form10->SpeedButton12->Caption() == "更多︾") Form10->SpeedButton12->Click();
    MenuItem3Click(sender);
}

void TForm1::N11Click(TObject*) {
    if (!MayEnterOrders()) return;
    TForm10& form = *Form10;
    form.Label10->SetCaption("自由订单(智能识别一键录入)");
    form.LineDeleted = 0;
    LineValues line = {
        {"gid", 0}, {"编码", form.Edit6->Text()}, {"品名", form.ComboBox5->Text()}, {"规格", form.Edit15->Text()}};
    double price = 0;
    if (TryStrToFloat(Trim(form.Edit17->Text()), price)) line.emplace_back("单价", price);
    int quantity = 0;
    if (TryStrToInt(Trim(form.Edit3->Text()), quantity)) line.emplace_back("数量", quantity);
    form.Held.Read();
    FillGoodsLines({line});
    EditOrderId = 0;
    form.Opened.reset();
    const auto fresh = qlk::entry::NewManualOrderNumber(*this);
    form.Edit2->SetText(fresh.time);
    form.Edit1->SetText(fresh.number);
    form.EditTid = fresh.number;
    for (TEdit* edit : {form.Edit10, form.Edit5, form.Edit13, form.Edit11, form.Edit14, form.Edit9, form.Edit19})
        edit->SetText("");
    for (TComboBox* box : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) box->SetText("");
    form.Show();
    form.BringToFront();
}

void TForm1::SpeedButton58Click(TObject* sender) {
    EndFirstRunHighlight();
    N11Click(sender);
}

void TForm1::SpeedButton38Click(TObject* sender) {
    TMemTableEh& history = *MemTableEh3;
    if (!history.Active() || history.IsEmpty()) {
        ShowMessage("请先选择要复制的历史订单！");
        return;
    }
    if (!MayEnterOrders()) return;
    N11Click(sender);
    TForm10& form = *Form10;
    auto column = [&history](const char* name) { return history.FieldByName(name)->AsString(); };
    form.Edit10->SetText(column("昵称"));
    form.Edit5->SetText(column("姓名"));
    form.ComboBox1->SetText(column("省"));
    form.ComboBox2->SetText(column("城市"));
    form.ComboBox3->SetText(column("区"));
    form.Edit11->SetText(column("town"));
    form.Edit13->SetText(column("手机"));
    form.Edit14->SetText(column("固话"));
    form.Edit9->SetText(WithoutTown(column("详细地址"), form.Edit11->Text()));
    form.ComboBox5->SetText(column("品名"));
    // The goods line was seeded from the title the form showed before; it follows the copy.
    if (form.ComboBox5->OnChange) form.ComboBox5->OnChange(form.ComboBox5);
    form.Edit15->SetText(column("规格"));
    form.Edit3->SetText(column("数量"));
    form.CheckBox1->SetChecked(history.FieldByName("cod")->AsBoolean());
    form.Edit4->SetText(column("付款总额"));
    form.Edit16->SetText(column("运费"));
    form.Edit17->SetText(column("单价"));
}

namespace {

struct DeletionCount {
    int orders = 0;
    int numbered = 0;  // orders holding a waybill number
};

// What "删除订单" takes: the ticked orders the list shows, each order once however many of its
// lines are ticked; without a tick the order of the grid's row.
DeletionCount CountOrdersToDelete(TADOQuery& orders, TMemTableEh& list, bool ticked) {
    DeletionCount count;
    if (!ticked) {
        if (list.IsEmpty()) return count;
        count.orders = 1;
        count.numbered = list.FieldByName("快递单号")->AsString().empty() ? 0 : 1;
        return count;
    }
    std::map<std::string, bool> severalLines;  // tid → a ticked line holds a number
    for (orders.First(); !orders.Eof(); orders.Next()) {
        if (orders.FieldByName("gid")->AsInteger() != 1) continue;
        const bool numbered = !orders.FieldByName("快递单号")->AsString().empty();
        if (orders.FieldByName("ordercount")->AsInteger() > 1) {
            bool& holds = severalLines[orders.FieldByName("tid")->AsString()];
            holds = holds || numbered;
        } else {
            ++count.orders;
            count.numbered += numbered ? 1 : 0;
        }
    }
    for (const auto& [tid, numbered] : severalLines) {
        ++count.orders;
        count.numbered += numbered ? 1 : 0;
    }
    return count;
}

}  // namespace

void TForm1::N9Click(TObject*) {
    TMemTableEh& list = *MemTableEh1;
    TADOQuery& orders = *ADOQuery1;
    if (!list.Active()) return;
    const bool ticked = orders.Active() && orders.Locate("gid", Variant(1));
    // The user sees how much goes, live waybill numbers included, before anything does.
    const DeletionCount count = CountOrdersToDelete(orders, list, ticked);
    if (count.orders == 0) return;
    if (Application->MessageBox("确实要删除" + std::to_string(count.orders) + "个订单吗？其中" +
                                    std::to_string(count.numbered) + "个已有快递单号。",
                                "提示信息", MB_YESNO) != IDYES)
        return;
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    const int row = list.RecNo();
    try {
        qlk::orders::OrderDeletion deletion;
        if (ticked) {
            // The ticked orders the list shows: single lines by their id, orders of several
            // lines whole.
            for (orders.First(); !orders.Eof(); orders.Next()) {
                if (orders.FieldByName("gid")->AsInteger() != 1) continue;
                if (orders.FieldByName("ordercount")->AsInteger() > 1)
                    deletion.orders.push_back(orders.FieldByName("tid")->Value());
                else
                    deletion.rows.push_back(orders.FieldByName("id")->Value());
            }
        } else if (!list.IsEmpty()) {
            if (list.FieldByName("ordercount")->AsInteger() > 1)
                deletion.orders.push_back(list.FieldByName("tid")->Value());
            else
                deletion.rows.push_back(list.FieldByName("id")->Value());
        }
        qlk::orders::StoreOf(RunSession()).Delete(deletion);
        qlk::orders::ReloadOrderList(RunSession());
        if (ticked) CheckBox1->SetChecked(false);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("deleting orders", e);
        ShowMessage("订单删除失败：" + qlk::core::InOwnWords(e));
        qlk::orders::ReloadOrderList(RunSession());
    }
    if (!list.Active() || list.IsEmpty()) return;
    list.SetRecNo(std::min(row, list.RecordCount()));
}

void TForm1::N6Click(TObject*) {
    ManualEntryMode = 0;
    DBGridEh1->SetReadOnly(true);
}
