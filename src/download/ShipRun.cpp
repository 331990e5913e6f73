// 发货: the ship button, the ship dialog's confirm and the two runs it starts. A tick writes what
// the reply accepted in one transaction; a failed or refused tick writes nothing, so its orders
// stay ticked for the next try.
#include <algorithm>
#include <exception>
#include <set>
#include <string>

#include "core/OrderJobs.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "download/Unit11.h"
#include "download/domain/ShipStore.h"
#include "orders/domain/OrderTable.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Responsive.h"
#include "shops/Unit31.h"

using qlk::download::ShipBatch;
using qlk::download::ShipRow;

namespace {

// Gives "" when the shop list is closed or has no row, so callers test an empty type or user
// instead of the dataset's state.
std::string ShopColumn(TDataSet& shops, const char* column) {
    return shops.Active() && !shops.IsEmpty() ? shops.FieldByName(column)->AsString() : std::string();
}

std::string ServerNowText() { return FormatDateTime("yyyy-mm-dd hh:nn:ss", Form1->ServerNow()); }

// "T1,T2," -> "'T1','T2'", as the refund message names them; "" stays empty.
std::string QuotedList(std::string list) {
    // Tested before pop_back, which has no defined result on an empty string.
    if (list.empty()) return list;
    // The last character goes without a look at what it is, so the list must end in the comma that
    // the run puts after every number it adds.
    list.pop_back();
    std::string quoted = "'";
    for (char c : list) quoted += c == ',' ? std::string("','") : std::string(1, c);
    return quoted + "'";
}

// A run has no flag of its own: an enabled timer is what says that a step is still to come. A step
// switches its timer off on entry and on again when more remains, so this is meant to be asked
// between steps or at the end of one.
bool ShipRunning(const TForm11& dialog) { return dialog.Timer1->Enabled() || dialog.Timer2->Enabled(); }

// The run's turn among the jobs that write orders: from its start until a step leaves no timer on.
qlk::core::OrderWriters::Hold shipTurn;

// Declared at the top of a step, this lets go of the turn on whichever return the step takes. A
// new early return needs no release of its own, as long as it leaves both timers off when the run
// is over.
struct EndTurnWhenStopped {
    const TForm11& dialog;
    ~EndTurnWhenStopped() {
        if (!ShipRunning(dialog)) shipTurn.Release();
    }
};

}  // namespace

void TForm1::SpeedButton12Click(TObject*) {
    if (!odedit()) return;
    if (ShipRunning(*Form11)) {
        ShowMessage("正在发货，请等这次发货完成后再试！");
        return;
    }
    TabControl1Change(TabControl1);
    Form11->NameOrdersToShip();
    Form11->Show();
}

// Returns true when the dialog already showed this text, false when it had to be changed. A failed
// read leaves the text empty: a caption that named orders is then cleared and the answer is false,
// and a second failed read finds the empty caption equal and answers true.
bool TForm11::NameOrdersToShip() {
    TMemTableEh& grid = *Form1->MemTableEh1;
    std::string text;
    try {
        // RecNo counts from 1 and ReadShipTarget takes an index from 0. Row 5 becomes 4, and a row
        // of 0 or less, like an empty list, becomes 0 and does not wrap round to a huge unsigned
        // value.
        const int row = grid.Active() && !grid.IsEmpty() ? grid.RecNo() : 1;
        text = qlk::download::ShipTargetText(qlk::download::ReadShipTarget(
            *Form1->ADOConnection2, *Form1->ADOQuery1, static_cast<std::size_t>(std::max(row, 1) - 1)));
    } catch (const std::exception& e) {
        // The run itself reads the orders again and says what fails.
        qlk::os::LogSwallowed("ship dialog: naming the orders to ship", e);
    }
    if (text == Label3->Caption()) return true;
    Label3->SetCaption(text);
    return false;
}

// Checks the list, the named orders and the turn before it touches the run's state, then fills
// Ship and enables one of the two timers. The sending itself begins with that timer's first tick.
void TForm11::SpeedButton5Click(TObject*) {
    TMemTableEh& grid = *Form1->MemTableEh1;
    if (!grid.Active() || grid.IsEmpty() || grid.Eof()) {
        ShowMessage("没有订单数据，无法继续！");
        return;
    }
    // The cursor or the ticks moved since the dialog named the orders: it names them anew first.
    if (!NameOrdersToShip()) {
        ShowMessage("要发货的订单已改变，请核对后再按确定！");
        return;
    }
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Shipping)) return;
    shipTurn = Form1->RunSession().Writers.TryBegin(qlk::core::OrderJob::Shipping);
    // Placed after the turn is taken: a failed read, an empty order list, an unset mode or a shop
    // of no platform returns without a timer on, and the turn goes back at once.
    const EndTurnWhenStopped endTurn{*this};
    Form14->Label1->SetCaption("");
    Form14->SetCaption("数据处理中...");
    Form14->Show();
    // Kept for two uses: the place in the order file to start reading from, and the row ReopenGrid
    // puts the cursor back on after the list is reloaded.
    Ship.ShipGridRow = grid.RecNo();
    Form1->SetPrinterA();
    // Every order goes whole, as the order file holds it, whatever lines of it the list shows.
    qlk::download::OrdersToShip toShip;
    TDataSet& shops = *Form1->ADOQuerya;
    // Remembered because the run moves the shop list's cursor to the shops of the orders it sends.
    // ReturnToConfirmShop uses this name to undo that.
    Ship.ConfirmShop = ShopColumn(shops, "用户名");
    try {
        toShip = qlk::download::ReadOrdersToShip(*Form1->ADOConnection2, *Form1->ADOQuery1,
                                                 static_cast<std::size_t>(std::max(Ship.ShipGridRow, 1) - 1));
        Ship.Shops = qlk::download::ReadShipShops(*Form1->ADOConnection2, Ship.ConfirmShop);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("ship run: reading the orders", e);
        Form14->Hide();
        ShowMessage("发货失败！读取订单时出错，请稍后再试。");
        return;
    }
    // Ship outlives a run, so everything a run adds up or remembers is reset from here on. A field
    // left out would carry the last run's order numbers or counts into this one's closing message.
    Ship.Rows = std::move(toShip.rows);
    Ship.Position = toShip.position;
    Ship.ShipTicked = toShip.ticked;
    Ship.ShipTotal = 0;
    Ship.RefundTids.clear();
    Ship.PartlyShippedTids.clear();
    Ship.UnsentList.clear();
    Ship.ShippedOrders.clear();
    Ship.ShippedSeen.clear();
    Ship.Mode = ComboBox1->ItemIndex();
    Ship.CourierWarned = false;
    Ship.Unshipped.clear();
    Ship.PddWalk = false;
    // One past the last row, an index no order has, so the first label handled in ShipElsewhere
    // differs from it and clears the label's state.
    Ship.LabelAt = Ship.Rows.size();
    Hide();
    Form1->ShipSyncPending = 1;
    const std::string type = ShopColumn(shops, "type");
    // ItemIndex is -1 when no mode is chosen, and Mode must be a real index before ShipModeAt is
    // asked for its endpoint.
    if (Ship.Rows.empty() || Ship.Mode < 0) {
        Form14->Hide();
    } else if (type == "TB" || type == "TM" || type == "OTHERS" || type.empty()) {
        // Its labels' Pinduoduo orders go through the router, whose stamps take the program's formats.
        qlk::core::SetProgramDateFormats();
        Timer1->SetEnabled(true);
    } else if (type == "PIN_DUO_DUO") {
        Ship.PddWalk = true;
        qlk::core::SetProgramDateFormats();
        Ship.ShipRowDue = true;
        Timer2->SetEnabled(true);
    } else {
        // A shop of no platform has nowhere to report to.
        Form14->Hide();
    }
}

// Puts the shop cursor and both tokens back on the shop that was selected at the confirm. Without
// it the window would go on working with the token of whichever shop was sent last.
void TForm11::ReturnToConfirmShop() {
    TDataSet& shops = *Form1->ADOQuerya;
    if (!shops.Active() || Ship.ConfirmShop.empty()) return;
    if (ShopColumn(shops, "用户名") != Ship.ConfirmShop)
        shops.Locate("用户名", Variant(Ship.ConfirmShop), Form1->LocateOpts);
    Form1->ShopSess = ShopColumn(shops, "sess");
    Form1->Link.PddAccessToken = Form1->ShopSess;
}

// The reload may return fewer rows than before, so the old row is taken up again when it still
// exists: row 12 is restored in a list of 15 and left alone in a list of 10.
void TForm11::ReopenGrid() {
    qlk::orders::ReloadOrderList(Form1->RunSession());
    TMemTableEh& grid = *Form1->MemTableEh1;
    if (grid.Active() && Ship.ShipGridRow >= 1 && Ship.ShipGridRow <= grid.RecordCount())
        grid.SetRecNo(Ship.ShipGridRow);
}

// The shared ending of a run that fails. The timer goes off first, so the caller's
// EndTurnWhenStopped finds no step pending, and the message comes last, over a list and a shop
// selection that are already restored. Callers must return straight after it.
void TForm11::StopRun(TTimer* timer, const std::string& message) {
    timer->SetEnabled(false);
    Form14->Hide();
    ReturnToConfirmShop();
    ReopenGrid();
    ShowMessage(message);
}

// One step of the maker-server run: plan a batch from Position, ask about a refund if need be,
// send and store the batch, then the orders that go by another road, and switch the timer on again
// if rows remain.
void TForm11::Timer1Timer(TObject*) {
    const EndTurnWhenStopped endTurn{*this};
    // Off for the whole step: the message boxes and the painting wait below handle window
    // messages, and a live timer could start a second step over the same rows.
    Timer1->SetEnabled(false);
    Ship.ShipTickCount = 0;
    Ship.ShipItems.clear();
    const std::string distributor = Deploy().Value("ship", "distributor");
    auto courierCode = [](const std::string& courier) {
        return qlk::download::TemplateWpid(*Form1->ADOConnection2, SqlFragment("name=?", {Variant(courier)}));
    };
    ShipBatch batch;
    try {
        batch = Ship.ShipTicked
                    ? PlanTickedBatch(Ship.Rows, Ship.Position, Ship.Mode, courierCode, distributor, Ship.Shops)
                    : PlanSingleOrder(Ship.Rows, Ship.Position, Ship.Mode, courierCode, distributor, Ship.Shops);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("ship run: template look-up", e);
        StopRun(Timer1, "发货失败！读取快递模板时出错，请稍后再试。");
        return;
    }
    // Ends the run before anything of this batch is sent. Batches of earlier ticks are already
    // stored and stay marked.
    if (batch.missingNumber) {
        StopRun(Timer1, "请先录入或获取快递单号！");
        return;
    }
    // A row that counts two or more orders gets the notice alone. For a single order both
    // questions must be answered Yes before ForceRefund changes the batch, and this has to happen
    // before the counts and lists below are read from it.
    if (batch.refundQuestionRow) {
        const ShipRow& row = Ship.Rows[*batch.refundQuestionRow];
        if (row.orderCount >= 2) {
            ShowMessage("退款中订单，无法发货！如强制发货请从网店后台发货。");
        } else if (Application->MessageBox("退款中订单，未能发货！是否强制发货？", "提示", MB_YESNO) == IDYES &&
                   Application->MessageBox("请与买家协商一致，否则，可能遭到退货或投诉，是否继续发货？", "提示",
                                           MB_YESNO) == IDYES) {
            ForceRefund(batch, Ship.Rows, distributor);
        }
    }
    Ship.ShipTickCount = batch.orders;
    // A single order adds nothing to the total here. FinishMakerRun takes a total of 0 as that
    // case and shows a count of 1.
    if (Ship.ShipTicked) Ship.ShipTotal += batch.orders;
    Ship.ShipCompany = batch.lastCompany;
    Ship.ShipWaybill = batch.lastWaybill;
    // Moved on before the request, since the next tick plans from here. A batch that fails is not
    // retried within the run, because the failure stops it.
    Ship.Position = batch.next;
    for (const std::string& tid : batch.unsentTids) Ship.UnsentList += tid + ",";
    for (const std::string& tid : batch.refundTids) Ship.RefundTids += tid + ",";
    for (const std::string& tid : batch.partlyShippedTids) Ship.PartlyShippedTids += tid + ",";
    // False means that the run has been stopped and the user told, so the step ends without
    // another message.
    if (!SendBatch(batch)) return;
    for (const qlk::download::ShipElsewhere& order : batch.elsewhere)
        if (!ShipElsewhere(order)) return;
    if (batch.more) {
        Timer1->SetEnabled(true);
        return;
    }
    FinishMakerRun();
}

// Sends one order of a maker-server run that the main batch left out. False means the run was
// stopped; an order that matches no Pinduoduo shipment of its label returns true and the run goes
// on.
bool TForm11::ShipElsewhere(const qlk::download::ShipElsewhere& order) {
    if (order.road == qlk::download::ShipRoad::Maker) return SendMakerOrder(order);
    const ShipRow& head = Ship.Rows[order.first];
    Ship.ShipWaybill = qlk::download::FirstWaybill(head.waybills);
    // Orders that share a label come with the same first row. The courier code and the list of
    // orders already shipped on the label are kept between them and cleared when another label
    // begins.
    if (Ship.LabelAt != order.first) {
        Ship.LabelAt = order.first;
        Ship.LabelShipped.clear();
        Ship.LabelCourierRead = false;
    }
    for (const qlk::download::PddShipment& shipment : qlk::download::PddShipments(Ship.Rows, order.first, Ship.Shops))
        if (shipment.orderNo == order.orderNo && shipment.road == qlk::download::ShipRoad::Pinduoduo)
            return PddLabelCourier(head) && UploadPddShipment(head, shipment);
    return true;
}

// Sends one platform order through the maker's server, for both runs. A refusal is noted and
// returns true so that the run goes on; false is kept for a run that has been stopped.
bool TForm11::SendMakerOrder(const qlk::download::ShipElsewhere& order) {
    // Inside the Pinduoduo walk an order the maker's server refuses is named with why, as the
    // walk names its own.
    const bool walk = Ship.PddWalk;
    const std::string distributor = Deploy().Value("ship", "distributor");
    ShipBatch batch;
    try {
        batch = qlk::download::PlanPlatformOrder(
            Ship.Rows, order, Ship.Mode,
            [](const std::string& courier) {
                return qlk::download::TemplateWpid(*Form1->ADOConnection2, SqlFragment("name=?", {Variant(courier)}));
            },
            distributor);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("ship run: template look-up", e);
        StopRun(walk ? Timer2 : Timer1, "发货失败！读取快递模板时出错，请稍后再试。");
        return false;
    }
    // Gathers refusals from the plan and then from the reply. They are kept apart from UnsentList
    // so that an order with several refused numbers is named once, by its own order number.
    std::set<std::string> refused;
    for (const std::string& tid : batch.unsentTids) refused.insert(tid);
    // With no courier number, or with nothing to send and nobody named as the cause, the order
    // itself is entered as refused. Otherwise it would pass for shipped.
    if (batch.missingNumber || (batch.items.empty() && refused.empty())) refused.insert(order.orderNo);
    if (batch.items.empty()) batch.writes.clear();
    if (!batch.items.empty() && !SendBatch(batch, &refused)) return false;
    if (!refused.empty()) {
        const std::string reason = batch.missingNumber ? qlk::download::kPddNoNumber : qlk::download::kMakerShipAdvice;
        if (walk)
            Ship.Unshipped.push_back({order.orderNo, reason});
        else
            Ship.UnsentList += order.orderNo + ",";
        return true;
    }
    // The marked row ids are collected for UploadPddOrder, which looks at them after the label's
    // last order to decide whether the head's tick must be taken off.
    if (walk) {
        ++Ship.ShipTotal;
        for (const qlk::download::RowWrite& write : batch.writes)
            if (write.mark) Ship.LabelMarked.insert(write.id);
    }
    return true;
}

// Sends a batch and stores what the reply accepted. Refused numbers go into refusedOrders when the
// caller passes a set, else straight into UnsentList. A false return means that StopRun has
// already been called.
bool TForm11::SendBatch(ShipBatch& batch, std::set<std::string>* refusedOrders) {
    TDataSet& shops = *Form1->ADOQuerya;
    // The request goes with the token of its orders' shop.
    const std::string shop = batch.shop.empty() ? Ship.ConfirmShop : batch.shop;
    // The cursor is moved so that the token read next belongs to this shop. It stays there after
    // the call; ReturnToConfirmShop moves it back at the end of the run.
    if (!shop.empty() && shop != ShopColumn(shops, "用户名") && shops.Active())
        shops.Locate("用户名", Variant(shop), Form1->LocateOpts);
    Form1->ShopSess = ShopColumn(shops, "sess");
    Ship.ShipEndpoint = qlk::download::ShipModeAt(Ship.Mode).endpoint;
    Form14->Progress("已提交订单数量：" + std::to_string(Ship.ShipTotal));
    std::string reply;
    if (!batch.items.empty()) {
        try {
            // Up to 20 orders wait on one reply: the busy window keeps painting its count meanwhile.
            const std::string body = "sess=" + Form1->ShopSess + "&sn=" + batch.items;
            qlk::vcl::RunWhilePainting(
                [&] { reply = Form1->MakerServerRequest(Form1->Label61, Ship.ShipEndpoint + ".jsp", body); });
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("ship request", e);
            // Timer1 is named in the Pinduoduo walk too. Its tick has already switched Timer2 off,
            // so the run stops either way.
            StopRun(Timer1, "请检查网络是否已连接？");
            return false;
        }
    }
    // The reply is sorted out before anything is written: an unknown form, a refused authorisation
    // and a reply without order numbers each stop the run here, and no row of this batch is
    // marked.
    const qlk::download::ShipReply read = qlk::download::ReadShipReply(reply, batch.sentOrders);
    Ship.ShipItems = read.text;
    if (read.unreadable) {
        qlk::os::Log("ship request: a reply of " + std::to_string(reply.size()) +
                     " bytes is not the server's form; nothing marked");
        StopRun(Timer1, "发货失败！服务器返回的结果无法识别，这批订单未标记为已发货，请稍后再试。");
        return false;
    }
    if (read.refusedAuthorisation) {
        StopRun(Timer1, "首次使用或使用期限已到，请在基础设置-店铺管理中获取授权！");
        TDataSet& account = *Form1->ADOTable1;
        if (account.Active() && account.Locate("用户名", Variant(shop), Form1->LocateOpts)) {
            // A shop with neither sess nor sesst is sent to one button, a shop that holds at least
            // one of them to the other. The account table is moved to the refused shop first, as
            // the choice is read from its row.
            if (ShopColumn(account, "sess").empty() && ShopColumn(account, "sesst").empty())
                Form1->SpeedButton7->Click();
            else
                Form31->SpeedButton5->Click();
        }
        return false;
    }
    if (read.namesNoOrder) {
        qlk::os::Log("ship request: a reply of " + std::to_string(read.text.size()) +
                     " characters names no order; nothing marked");
        // The reply's text stands in for the order numbers, so the closing message carries the
        // server's own words.
        Ship.UnsentList += read.text;
        StopRun(Timer1, qlk::download::ShipRunMessage(Ship.Mode, Ship.UnsentList, {}));
        return false;
    }
    for (const std::string& tid : read.refusedTids)
        if (refusedOrders)
            refusedOrders->insert(tid);
        else
            Ship.UnsentList += tid + ",";
    const std::vector<qlk::download::RowWrite> accepted = AcceptedWrites(batch, read);
    // By now the server has accepted these orders, so a failed write leaves them shipped there and
    // unmarked here. The message names them, and stopping keeps further batches from ending the
    // same way.
    try {
        qlk::download::WriteShipped(*Form1->ADOConnection2, accepted, ServerNowText());
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("ship run: storing the shipped orders", e);
        StopRun(Timer1,
                qlk::download::UnsavedShipMessage(qlk::download::MarkedOrders(accepted), qlk::os::IsDiskFull(e)));
        return false;
    }
    // Noted after the write, so the closing message lists as shipped what the order file also
    // holds as shipped.
    for (const std::string& order : qlk::download::MarkedOrders(accepted)) NoteShipped(order);
    return true;
}

// The set answers whether a number is new and the vector keeps the order of first shipping: A, B,
// A is listed as A, B.
void TForm11::NoteShipped(const std::string& orderNo) {
    if (Ship.ShippedSeen.insert(orderNo).second) Ship.ShippedOrders.push_back(orderNo);
}

void TForm11::FinishMakerRun() {
    if (Ship.ShipTotal == 0) Form14->Progress("已提交订单数量：1");
    if (Form1->CheckBox1->Checked()) Form1->CheckBox1->SetChecked(false);
    ReturnToConfirmShop();
    ReopenGrid();
    Form14->Hide();
    ShowMessage(qlk::download::WithRouterRefusals(
        qlk::download::ShipRunMessage(Ship.Mode, Ship.UnsentList, QuotedList(Ship.RefundTids),
                                      QuotedList(Ship.PartlyShippedTids), Ship.ShippedOrders),
        Ship.Unshipped));
    Close();
}

// One step of the Pinduoduo walk: one label with all its platform orders, then the next ticked
// one. Working a label per tick lets the window handle its messages in between.
void TForm11::Timer2Timer(TObject*) {
    const EndTurnWhenStopped endTurn{*this};
    Timer2->SetEnabled(false);
    Ship.ShipItems.clear();
    const std::size_t at = Ship.Position;
    if (Ship.ShipRowDue && at < Ship.Rows.size() && !UploadPddOrder(at)) return;
    // Without ticks the next place is the end of the rows, so the walk finishes after the one
    // order under the cursor.
    const std::size_t next = Ship.ShipTicked ? qlk::download::NextTickedOrder(Ship.Rows, at) : Ship.Rows.size();
    // Hiding the progress window ends the walk before the next label. The block at the end is then
    // passed over too, so no summary is shown.
    if (next < Ship.Rows.size() && Form14->Visible()) {
        Ship.Position = next;
        Ship.ShipRowDue = true;
        Timer2->SetEnabled(true);
        return;
    }
    ReturnToConfirmShop();
    if (Form14->Visible()) {
        Form14->Hide();
        ReopenGrid();
        ShowMessage(qlk::download::PddShipRunMessage(Ship.ShipTotal, Ship.Unshipped, QuotedList(Ship.RefundTids),
                                                     QuotedList(Ship.PartlyShippedTids), Ship.ShippedOrders));
    }
}

// Settles ShipCompany once for a label. An empty cpcode is looked up by courier name, a letter
// code is replaced by the code of a template whose id starts with "pdd", and another code is used
// as it stands.
bool TForm11::PddLabelCourier(const ShipRow& head) {
    if (Ship.LabelCourierRead) return true;
    Ship.ShipCompany = head.cpcode;
    // Template names are matched on their first 8 bytes, as the platform's courier names run long.
    const SqlFragment named = SqlStartsWith("name", qlk::text::CutToBytes(head.courier, 8));
    try {
        if (Ship.ShipCompany.empty()) {
            Ship.ShipCompany = qlk::download::TemplateWpid(*Form1->ADOConnection2, named);
        } else if (qlk::download::IsLetterCourierCode(Ship.ShipCompany)) {
            // Shown at most once in a run, and not after an order has gone through.
            if (Ship.ShipTotal == 0 && !Ship.CourierWarned) {
                Ship.CourierWarned = true;
                ShowMessage("菜鸟等非拼多多电子面单通过接口发货会有限制，如不能正常发货请到拼多多商家后台发货！");
            }
            Ship.ShipCompany =
                qlk::download::TemplateWpid(*Form1->ADOConnection2, SqlStartsWith("id", "pdd") + " and " + named);
        }
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("ship run: template look-up", e);
        StopRun(Timer2, "发货失败！读取快递模板时出错，请稍后再试。");
        return false;
    }
    // Set after the look-up succeeds; the label's further orders then reuse ShipCompany without
    // reading the templates again.
    Ship.LabelCourierRead = true;
    return true;
}

bool TForm11::UploadPddOrder(std::size_t first) {
    // The label's courier and number are on its order's head; every platform order whose goods
    // leave on it is reported with them, each through its own shop and platform.
    const ShipRow& head = Ship.Rows[first];
    Ship.ShipWaybill = qlk::download::FirstWaybill(head.waybills);
    // Cleared for each label, because the untick at the end asks whether this label marked other
    // rows but not its head.
    Ship.LabelMarked.clear();
    Ship.LabelAt = first;
    Ship.LabelShipped.clear();
    Ship.LabelCourierRead = false;
    using qlk::contents::OrderShipping;
    using qlk::download::ShipRoad;
    for (const qlk::download::PddShipment& shipment : qlk::download::PddShipments(Ship.Rows, first, Ship.Shops)) {
        if (shipment.shipping == OrderShipping::Withhold) {
            // A withheld order is neither reported nor marked. It is named in the refund part of
            // the closing message.
            Ship.RefundTids += shipment.orderNo + ",";
        } else if (shipment.shipping == OrderShipping::PassOver) {
            // An order of no platform leaves with the label and is marked as such, never reported.
            if (!Ship.ShipWaybill.empty() && !MarkPddShipped(shipment)) return false;
        } else if (shipment.road == ShipRoad::Maker) {
            if (!SendMakerOrder({first, shipment.orderNo, shipment.shop, shipment.road})) return false;
        } else if (shipment.road == ShipRoad::Pinduoduo) {
            // The courier must come first: UploadPddShipment sends the ShipCompany that
            // PddLabelCourier fills in.
            if (!PddLabelCourier(head) || !UploadPddShipment(head, shipment)) return false;
        }
    }
    // The label left though its head's own order stays for its refund: it is no longer ticked.
    if (head.gid == 1 && !Ship.LabelMarked.empty() && !Ship.LabelMarked.count(head.id)) {
        // A failure is logged and the walk goes on: the label's shipments are already stored, and
        // what remains is the head's tick.
        try {
            qlk::download::WriteShipped(*Form1->ADOConnection2, {{.id = head.id, .tid = head.tid, .untick = true}},
                                        ServerNowText());
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("Pinduoduo ship run: unticking a shipped order", e);
        }
    }
    return true;
}

// Tries the courier explanation first, since it can name templates that would work. If that does
// not apply, or its look-up throws, the reply is explained by the general text.
std::string TForm11::PddRefusalReason(const ShipRow& head) {
    const std::string& reply = Ship.ShipItems;
    try {
        TADOConnection& orders = *Form1->ADOConnection2;
        if (qlk::download::PddCourierRefused(reply, qlk::download::IsPddCourierCode(orders, Ship.ShipCompany)))
            return qlk::download::PddCourierRefusal(head.courier,
                                                    qlk::download::PddTemplatesOfCourier(orders, head.courier));
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("Pinduoduo ship run: the templates that ship through the platform", e);
    }
    return qlk::download::PddShipRefusal(reply, Ship.ShipWaybill, Ship.LabelShipped);
}

// The rows are written before they enter LabelMarked and the shipped list, so a failed write
// leaves no trace in either.
bool TForm11::MarkPddShipped(const qlk::download::PddShipment& shipment) {
    try {
        qlk::download::MarkPddRowsShipped(*Form1->ADOConnection2, shipment.ids, ServerNowText());
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("Pinduoduo ship run: storing the shipped order", e);
        StopRun(Timer2, qlk::download::UnsavedShipMessage({shipment.orderNo}, qlk::os::IsDiskFull(e)));
        return false;
    }
    Ship.LabelMarked.insert(shipment.ids.begin(), shipment.ids.end());
    NoteShipped(shipment.orderNo);
    return true;
}

// Reports one platform order with the label's courier and number. A missing number or a refusal
// goes into Unshipped and returns true; an exception from the request, or a failed write after it,
// stops the walk with false.
bool TForm11::UploadPddShipment(const ShipRow& head, const qlk::download::PddShipment& shipment) {
    TDataSet& shops = *Form1->ADOQuerya;
    Ship.ShipOrderSn = shipment.orderNo;
    // An order without a number has nothing to report: it stays as it is, named at the end.
    if (Ship.ShipWaybill.empty()) {
        Ship.Unshipped.push_back({shipment.orderNo, qlk::download::kPddNoNumber});
        return true;
    }
    // An order without a shop name is taken to belong to the shop selected at the confirm.
    const std::string shop = shipment.shop.empty() ? Ship.ConfirmShop : shipment.shop;
    if (!shop.empty() && shop != ShopColumn(shops, "用户名") && shops.Active())
        shops.Locate("用户名", Variant(shop), Form1->LocateOpts);
    Form1->Link.PddAccessToken = ShopColumn(shops, "sess");
    try {
        Ship.ShipItems = Form1->PddRouterRequest(
            "pdd.logistics.online.send",
            {{"logistics_id", Ship.ShipCompany},
             {"order_sn", Ship.ShipOrderSn},
             {"tracking_number", qlk::download::PddTrackingNumber(Ship.ShipCompany, Ship.ShipWaybill)}});
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("Pinduoduo ship request", e);
        StopRun(Timer2, qlk::download::PddShipStoppedMessage(Ship.ShipTotal, Ship.Unshipped, shipment.orderNo));
        return false;
    }
    // A refused order keeps its state and the walk goes on with the next.
    if (!qlk::download::PddShipAccepted(Ship.ShipItems)) {
        const std::string reason = PddRefusalReason(head);
        qlk::os::Log("Pinduoduo ship of order " + shipment.orderNo + " refused: " + reason);
        Ship.Unshipped.push_back({shipment.orderNo, reason});
        return true;
    }
    // Shipped before: by this label, or by another part of the order with another number, which
    // the platform keeps; this parcel then never reached it.
    if (qlk::download::PddShippedBefore(Ship.ShipItems)) {
        // Stays empty when nothing is found or the look-up fails, and the refusal is then worked
        // out without it.
        std::string held;
        try {
            held = qlk::download::ShippedElsewhereWith(*Form1->ADOConnection2, shipment.orderNo, head.tid);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("Pinduoduo ship run: the number another part of the order left with", e);
        }
        const std::string refusal = qlk::download::PddHeldNumberRefusal(Ship.ShipItems, held, Ship.ShipWaybill);
        // An empty refusal means that the earlier shipment does not count against this one, and
        // the order is counted and marked like a new one.
        if (!refusal.empty()) {
            qlk::os::Log("Pinduoduo ship of order " + shipment.orderNo + " refused: another number holds it");
            Ship.Unshipped.push_back({shipment.orderNo, refusal});
            return true;
        }
    }
    ++Ship.ShipTotal;
    // Later refusals on the same label are explained with this list at hand, through
    // PddRefusalReason.
    Ship.LabelShipped.push_back(shipment.orderNo);
    Form14->Progress("已提交订单数量：" + std::to_string(Ship.ShipTotal));
    if (shipment.partly) Ship.PartlyShippedTids += shipment.orderNo + ",";
    return MarkPddShipped(shipment);
}
