// Saving the manual order form: 增单 writes the form as order rows, 确定 writes an edited order
// back and hands it to the merge, 分单 cuts the ticked goods lines off into an order of their own
// or one line in two by its quantity. Every check passes before anything is written, and each
// command writes in one transaction.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "contents/ContentsSettings.h"
#include "contents/MergeThread.h"
#include "contents/domain/MergedOrder.h"
#include "core/Failures.h"
#include "core/FormBuild.h"
#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "entry/Unit10.h"
#include "entry/domain/FormRules.h"
#include "entry/domain/ManualOrder.h"
#include "orders/domain/OrderTable.h"
#include "platform/data/ADO.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"
#include "shops/Unit2.h"

using qlk::entry::FlagScope;
using qlk::entry::NumberKind;
using qlk::entry::OrderLine;
using qlk::entry::OrderPart;

namespace {

std::vector<OrderLine> LinesOf(TDataSet& lines) {
    std::vector<OrderLine> found;
    if (!lines.Active()) return found;
    auto column = [&lines](const char* name) { return lines.FieldByName(name)->Index(); };
    const int name = column("品名"), spec = column("规格"), code = column("编码"), price = column("单价"),
              quantity = column("数量"), id = column("id"), gid = column("gid");
    for (int row = 0; row < lines.RecordCount(); ++row) {
        auto text = [&](int c) { return lines.RowValue(row, c).ToString(); };
        OrderLine line{text(name), text(spec), text(code), text(price), text(quantity), text(id)};
        TryStrToInt(text(gid), line.gid);
        found.push_back(std::move(line));
    }
    return found;
}

qlk::entry::ManualOrder ReadForm(const TForm10& form, double insured) {
    qlk::entry::ManualOrder o;
    o.orderNo = form.Edit1->Text();
    o.time = Trim(form.Edit2->Text());
    o.buyer = form.Edit10->Text();
    o.recipient = form.Edit5->Text();
    o.mobile = Trim(form.Edit13->Text());
    o.landline = Trim(form.Edit14->Text());
    o.province = form.ComboBox1->Text();
    o.city = form.ComboBox2->Text();
    o.district = form.ComboBox3->Text();
    o.street = form.Edit11->Text();
    o.detail = form.Edit9->Text().empty() && o.street.empty() ? "　" : form.Edit9->Text();
    o.memo = form.Edit19->Text();
    o.senderName = Trim(form.ComboBox4->Text());
    o.senderPhone = Trim(form.Edit7->Text());
    o.total = form.Edit4->Text();
    o.freight = form.Edit16->Text();
    o.insured = insured;
    o.cashOnDelivery = form.CheckBox1->Checked();
    o.freightCollect = form.CheckBox4->Checked();
    return o;
}

bool Refuse(const std::string& text, TWinControl* focus) {
    ShowMessage(text);
    if (focus && focus->CanFocus()) focus->SetFocus();
    return false;
}

// The checks every writer of the form makes first.
bool RecipientComplete(TForm10& form) {
    if (form.Edit5->Text().empty()) return Refuse("收件人必须输入！", form.Edit5);
    if (form.ComboBox1->Text().empty()) return Refuse("省份必须输入！", form.ComboBox1);
    form.Edit13->SetText(Trim(form.Edit13->Text()));
    if (form.Edit13->Text().empty() && Trim(form.Edit14->Text()).empty())
        return Refuse("手机和固话必须至少输入一个！", form.Edit13);
    return true;
}

bool AskAgainForMobile(TForm10& form) {
    if (!qlk::entry::MobileDoubtful(form.Edit13->Text())) return false;
    if (Application->MessageBox("手机号录入有误，是否重新录入？", "提示", MB_YESNO) != IDYES) return false;
    form.Edit13->SetFocus();
    return true;
}

// Every number box of the form and every goods line hold a number the order can carry; the first
// that does not is refused, with `ending` saying what did not happen.
bool NumbersAcceptable(TForm10& form, const std::vector<OrderLine>& lines, const std::string& ending) {
    const struct {
        TEdit* box;
        const char* caption;
        NumberKind kind;
    } boxes[] = {{form.Edit17, "单价", NumberKind::Amount},
                 {form.Edit3, "数量", NumberKind::Quantity},
                 {form.Edit18, "折扣", NumberKind::Amount},
                 {form.Edit16, "运费", NumberKind::Amount},
                 {form.Edit4, "实收总额", NumberKind::Amount}};
    for (const auto& b : boxes)
        if (!qlk::entry::AcceptableNumber(b.box->Text(), b.kind))
            return Refuse(qlk::entry::NumberRefusal(b.caption, b.kind, ending), b.box);
    for (const OrderLine& line : lines) {
        if (!qlk::entry::AcceptableNumber(line.price, NumberKind::Amount))
            return Refuse(qlk::entry::NumberRefusal("商品“" + line.name + "”的单价", NumberKind::Amount, ending),
                          nullptr);
        if (!qlk::entry::AcceptableNumber(line.quantity, NumberKind::Quantity))
            return Refuse(qlk::entry::NumberRefusal("商品“" + line.name + "”的数量", NumberKind::Quantity, ending),
                          nullptr);
    }
    return true;
}

// The package contents of the parts' rows as the contents settings show them.
void ComposeContents(std::vector<OrderPart>& parts) {
    const qlk::contents::ContentsOptions options = Form1->ContentsOptionsShown();
    const qlk::contents::GoodsCatalogue catalogue = qlk::contents::CatalogueOf(*Form1->ADOQuery4);
    qlk::entry::MarkRefundedLines(*Form1->ADOConnection2, parts);
    for (OrderPart& part : parts) qlk::entry::ComposePartContents(part, options, catalogue);
}

// Whether the recipient the seller leaves is one to write: a changed one (or a new order's) that
// still holds the platform's masked text would go to the waybill service as it stands.
bool RecipientSendable(const TForm10& form, bool written, const std::string& then) {
    if (!written) return true;
    const auto masked = qlk::contents::FirstMaskedField(form.TypedRecipient());
    if (!masked) return true;
    return Refuse(qlk::contents::MaskedFieldRefusal(*masked, "", then), nullptr);
}

// The list back on the order it was opened on, found by its head row's id wherever the reload
// put it (a merge may have made it a line of another order: then that order's head); a new
// order's form returns to the row it left.
void ReturnListTo(TMemTableEh& list, int orderId, int recNo) {
    if (!list.Active()) return;
    if (orderId == 0) {
        if (recNo > 0 && recNo <= list.RecordCount()) list.SetRecNo(recNo);
        return;
    }
    if (!list.Locate("id", Variant(orderId))) return;
    if (list.FieldByName("gid")->AsInteger() > 1) list.Locate("tid", list.FieldByName("tid")->Value());
}

// A new order the merge put under a shop's order is listed where that order stands, whole: the
// list of the head's shop, on the head. False when none of `written` went under a shop's head.
bool ShowShopOrderJoined(const std::set<std::string>& written) {
    TADOConnection& orders = *Form1->ADOConnection2;
    for (const std::string& number : written) {
        std::int64_t rowId = 0;
        if (!TryStrToInt64(qlk::data::FirstText(orders, SqlFragment("select id from shou where 订单号=? and gid>=2 "
                                                                    "order by id limit 1",
                                                                    {Variant(number)})),
                           rowId))
            continue;
        const std::optional<std::int64_t> headId = qlk::contents::LabelRowOf(orders, rowId);
        if (!headId || *headId == rowId) continue;
        const std::optional<qlk::contents::OrderRow> head = qlk::contents::ReadStoredRow(orders, *headId);
        const std::string shop = head ? Trim(head->Text("店铺")) : std::string();
        if (shop.empty()) continue;
        TDBLookupComboBox& selector = *Form1->DBLookupComboboxEh1;
        if (selector.Text() != shop) {
            selector.SetKeyValue(Variant(shop));
            if (selector.Text() != shop) continue;  // a shop no longer on the list
            Form1->DBLookupComboboxEh1CloseUp(&selector);
        }
        TMemTableEh& list = *Form1->MemTableEh1;
        if (list.Active()) list.Locate("id", Variant(*headId));
        return true;
    }
    return false;
}

}  // namespace

// The main list shows the local shop's waiting orders, where a new manual order stands; a status
// the local shop's list still held would hide the order just entered.
void TForm1::ShowLocalShopOrders() {
    const bool waiting = ComboBox5->ItemIndex() <= 0 && ComboBox5->Text() != "货到付款";
    if (DBLookupComboboxEh1->Text() == "admin" && waiting) return;
    DBLookupComboboxEh1->SetKeyValue(Variant("admin"));
    DBLookupComboBox1->SetKeyValue(Variant("admin"));
    ComboBox5->SetItemIndex(0);
    ShowDownloadControls(!LocalShopWithoutService());
    List.StatusFilter = SqlFragment(" and statu='等待发货'") + " and 店铺 is null";
    SpeedButton22Click(SpeedButton22);
}

void TForm10::PlaceQuantitySplit() {
    using qlk::core::Place;
    using qlk::core::PlaceCaptioned;
    Panel20 = qlk::core::PlaceHidden<TPanel>(this, Panel1, "Panel20", 282, 164, 250, 28);
    Panel20->SetColor(clWhite);
    PlaceCaptioned<TLabel>(this, Panel20, "Label20", "拆分数量：", 6, 6, 64, 16);
    Edit20 = Place<TEdit>(this, Panel20, "Edit20", 72, 2, 80, 24);
    Button2 = PlaceCaptioned<TButton>(this, Panel20, "Button2", "确定", 158, 2, 56, 24);
    SpeedButton41 = PlaceCaptioned<TSpeedButton>(this, Panel20, "SpeedButton41", "×", 222, 2, 22, 22);
    SpeedButton41->SetFlat(true);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    SpeedButton41->OnClick = [this](TObject* s) { SpeedButton41Click(s); };
}

void TForm10::SpeedButton6Click(TObject*) { SaveOrder(); }

bool TForm10::SaveOrder() {
    if (ClosedAsStale()) return false;
    const std::optional<std::string> time = qlk::entry::StoredOrderTime(Edit2->Text());
    if (!time) return Refuse("日期时间格式错误！", Edit2);
    Edit2->SetText(*time);
    if (!RecipientComplete(*this) || AskAgainForMobile(*this)) return false;
    if (MemTableEh1->Active() && MemTableEh1->State() != dsBrowse) MemTableEh1->Post();
    const std::vector<OrderLine> stored = LinesOf(*MemTableEh1);
    if (qlk::entry::GoodsNameAfterFirstLine(ComboBox5->Text(), stored).empty())
        return Refuse("品名必须输入！", ComboBox5);
    const std::optional<double> insured = qlk::entry::InsuredValue(Edit8->Text());
    if (!insured) return Refuse("保价金额必须是数字，订单没有保存！", nullptr);
    if (!NumbersAcceptable(*this, stored, "订单没有保存！")) return false;

    const bool confirming = ConfirmSaving == 1;
    // Read where it is needed: a merge run ends the editing.
    auto editing = [] { return Form1->EditOrderId != 0; };
    const bool recipientChanged = !editing() || TypedRecipient() != ShownRecipient;
    if (!RecipientSendable(*this, recipientChanged, "保存")) return false;
    // A new order or a copy is rows no running job has read; a save in place changes an order.
    const bool freshRows = !editing() || qlk::entry::SaveCopiesOrder(editing(), confirming, stored.size());
    if (qlk::core::RefusedBesideWriters(freshRows ? qlk::core::OrderJob::NewOrder : qlk::core::OrderJob::Edit))
        return false;
    if (!editing()) Form1->ShowLocalShopOrders();
    if (!confirming && editing()) {
        // A copy of the opened order under its tid: a number and time of its own.
        const auto fresh = qlk::entry::NewManualOrderNumber(*Form1);
        Edit1->SetText(fresh.number);
        Edit2->SetText(fresh.time);
    }
    // The first line lends its values to the empty goods fields, or takes the typed goods.
    if (MemTableEh1->Active() && !MemTableEh1->IsEmpty()) {
        MemTableEh1->First();
        const OrderLine& first = stored.front();
        if (!Trim(first.name).empty()) {
            if (ComboBox5->Text().empty()) ComboBox5->SetText(first.name);
            for (const auto& [edit, value] : {std::pair<TEdit*, const std::string*>{Edit15, &first.spec},
                                              {Edit6, &first.code},
                                              {Edit17, &first.price},
                                              {Edit3, &first.quantity}})
                if (edit->Text().empty()) edit->SetText(*value);
        } else {
            FlagScope writing(GoodsWriting);
            TMemTableEh& lines = *MemTableEh1;
            lines.Edit();
            lines.FieldByName("品名")->SetAsString(Trim(ComboBox5->Text()));
            lines.FieldByName("规格")->SetAsString(Trim(Edit15->Text()));
            lines.FieldByName("编码")->SetAsString(Trim(Edit6->Text()));
            lines.FieldByName("单价")->SetAsFloat(StrToFloatDef(Trim(Edit17->Text()), 0));
            lines.FieldByName("数量")->SetAsInteger(Trim(Edit3->Text()).empty() ? 1
                                                                                : StrToIntDef(Trim(Edit3->Text()), 1));
            lines.Post();
        }
    }

    const OrderLine typed{Trim(ComboBox5->Text()), Trim(Edit15->Text()), Trim(Edit6->Text()), Trim(Edit17->Text()),
                          Trim(Edit3->Text())};
    const std::vector<OrderLine> held = LinesOf(*MemTableEh1);
    const bool copying = qlk::entry::SaveCopiesOrder(editing(), confirming, held.size());
    const std::vector<OrderLine> lines = qlk::entry::LinesToSave(held, typed, editing(), confirming);
    // A copy is an order of its own, under its own number, which no merge joins to the order it
    // was copied from.
    OrderPart part{copying ? Edit1->Text() : EditTid, lines};
    part.shipsAlone = copying;
    std::vector<OrderPart> parts{part};
    ComposeContents(parts);

    const qlk::entry::ManualOrder order = ReadForm(*this, *insured);
    qlk::entry::RowRules rules = qlk::entry::SaveRules(recipientChanged, confirming, Edit2->Enabled());
    if (editing() && !copying) rules.opened = Opened;
    const std::optional<qlk::entry::SenderWrite> sender = SenderOfOrder();
    try {
        rules.districtCheck = qlk::entry::DistrictCheckValue(*Form1->ADOConnection2, order.city, order.district);
        qlk::entry::WriteOrder(*Form1->ADOConnection2, order, parts, rules, sender);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("saving the manual order", e);
        ShowMessage("订单保存失败，没有写入任何内容：" + FailureText(e));
        return false;
    }
    SavedSinceShow = 1;
    for (const OrderPart& part : parts) WrittenOrders.insert(part.tid);
    if (sender) SendersSaved(sender->phone);
    if (lines.size() > 1) {
        // The goods fields end on the last line written.
        MemTableEh1->Last();
        LoadCurrentLine();
    }

    if (Form1->EntryRecognize == 1) Memo1->Clear();
    if (!confirming) {
        const auto next = qlk::entry::NewManualOrderNumber(*Form1, editing() ? 1 : 0);
        Edit1->SetText(next.number);
        Edit2->SetText(next.time);
        if (!editing()) EditTid = next.number;
    }
    ClearAfterSave(Form1->EntryItemSpec == 1);
    if (!confirming) qlk::orders::ReloadOrderList(Form1->RunSession());
    if (!editing() && (Form1->TabControl2->TabIndex() == 2 || Form1->TabControl2->TabIndex() > 3)) {
        Form1->TabControl2->SetTabIndex(1);
        Form1->TabControl2Change(Form1->TabControl2);
    }
    if (Form1->TabControl5->TabIndex() > 0) Form1->TabControl5->SetTabIndex(-1);
    return true;
}

bool TForm10::ClosedAsStale() {
    if (!Held.RefusedAsStale()) return false;
    // What this showing wrote belongs to the data before the switch: no merge follows it.
    WrittenOrders.clear();
    Form1->EditOrderId = 0;
    Panel20->Hide();
    Close();
    return true;
}

std::string TForm10::FailureText(const std::exception& error) {
    if (qlk::os::IsDiskFull(error)) return "订单数据所在的磁盘已满，请清理磁盘后重试！";
    return qlk::core::InOwnWords(error);
}

qlk::entry::OpenedOrder TForm10::OrderAsShown() const {
    const std::vector<OrderLine> held = LinesOf(*MemTableEh1);
    const OrderLine typed = qlk::entry::WithFirstLinesGoods(
        {ComboBox5->Text(), Edit15->Text(), Edit6->Text(), Edit17->Text(), Edit3->Text()}, held);
    qlk::entry::OpenedOrder shown{EditTid, ReadForm(*this, qlk::entry::InsuredValue(Edit8->Text()).value_or(0)),
                                  qlk::entry::LinesToSave(held, typed, true, true)};
    shown.order.time = qlk::entry::StoredOrderTime(Edit2->Text()).value_or(shown.order.time);
    return shown;
}

qlk::contents::RecipientFields TForm10::TypedRecipient() const {
    return {Edit5->Text(),     Trim(Edit13->Text()), Trim(Edit14->Text()), ComboBox1->Text(),
            ComboBox2->Text(), ComboBox3->Text(),    Edit11->Text(),       Edit9->Text()};
}

// The recipient's boxes empty; with `goodsToo` the goods boxes back at their start values.
void TForm10::ClearAfterSave(bool goodsToo) {
    for (TEdit* edit : {Edit10, Edit5}) edit->SetText("");
    ComboBox1->SetText("");
    Edit13->SetText("");
    ComboBox2->SetText("");
    ComboBox3->SetText("");
    for (TEdit* edit : {Edit11, Edit14, Edit9, Edit19}) edit->SetText("");
    if (!goodsToo) return;
    ComboBox5->SetText("");
    for (TEdit* edit : {Edit15, Edit17, Edit6, Edit4}) edit->SetText("");
    Edit3->SetText("1");
    Edit8->SetText("0");
    Edit16->SetText("0");
    Edit18->SetText("100");
}

void TForm10::SpeedButton8Click(TObject* sender) { ConfirmOrder(sender); }

bool TForm10::ConfirmOrder(TObject* sender) {
    if (ClosedAsStale()) return false;
    // The opened order is written back: asked before the questions, and again by the save.
    if (Modified > 0 && Form1->EditOrderId != 0 && qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit))
        return false;
    const bool recipientGiven = !Edit5->Text().empty() || !ComboBox1->Text().empty() || !Trim(Edit13->Text()).empty() ||
                                !Trim(Edit14->Text()).empty();
    if (recipientGiven) {
        if (Trim(ComboBox5->Text()).empty()) return Refuse("品名必须输入！", nullptr);
        if (Trim(ComboBox1->Text()).empty()) return Refuse("省份必须输入！", nullptr);
        if (Trim(Edit5->Text()).empty()) return Refuse("收件人必须输入！", nullptr);
        if (Trim(Edit13->Text()).empty() && Trim(Edit14->Text()).empty())
            return Refuse("手机和固话必须至少输入一个！", nullptr);
        if (AskAgainForMobile(*this)) return false;
        if (Modified > 0 && SplitDone == 0) {
            FlagScope confirming(ConfirmSaving);
            // A save stopped by a check or a failure stops the confirmation: the edits stay.
            if (!SaveOrder()) return false;
        }
    }
    if (Form1->SpeedButton1->Tag() != 1) Form1->SpeedButton1->Click();

    if (Modified == 1 && Form1->EditOrderId != 0) {
        const auto head =
            qlk::orders::StoreOf(Form1->RunSession()).Row(Variant(Form1->EditOrderId), {"快递单号", "快递", "outb"});
        if (!head.empty() && !head.at("快递单号").empty() && Form2 && Form2->ADOQuery1->Active()) {
            TDataSet& templates = *Form2->ADOQuery1;
            templates.Locate("name", Variant(head.at("快递")), Form1->LocateOpts);
            const bool thermal = templates.FieldByName("group")->AsString() == "热敏" &&
                                 templates.FieldByName("numbo")->AsString() != "KT";
            // The update sends the order the list stands on: the edited one.
            if (thermal && Form1->MemTableEh1->Locate("id", Variant(Form1->EditOrderId), Form1->LocateOpts))
                Form1->N15Click(sender);
            else if (thermal)
                qlk::os::Log("order entry: the edited order is not in the list; its waybill was not updated");
        }
        if (!head.empty() && head.at("outb") == "2") {
            try {
                qlk::orders::StoreOf(Form1->RunSession()).ReturnFromArchive(EditTid);
                Form1->ArchivePending = 1;
            } catch (const std::exception& e) {
                qlk::os::LogSwallowed("returning an edited order from the archive", e);
                ShowMessage("订单已修改，但历史订单未能更新：" + FailureText(e));
                return false;
            }
        }
    }
    const int editedId = Form1->EditOrderId, editedRow = Form1->EditRecNo;
    Close();
    if (WrittenOrders.empty()) {
        // Nothing was written: nothing to merge, and the list stands as it did.
        Form1->EditOrderId = 0;
        return true;
    }
    // The merge of the orders written runs as every other merge does, off this thread; it ends
    // the editing and shows the list again, back on the order.
    Form1->OrdersChanged = 1;
    auto backOnTheOrder = [editedId, editedRow, written = WrittenOrders] {
        try {
            if (editedId == 0 && ShowShopOrderJoined(written)) return;
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("listing the shop's order a new order joined", e);
        }
        ReturnListTo(*Form1->MemTableEh1, editedId, editedRow);
    };
    qlk::contents::AskOfNextMerge({.orders = {WrittenOrders.begin(), WrittenOrders.end()},
                                   .afterList = std::move(backOnTheOrder),
                                   .endsEditing = true});
    Form1->StartMergeRun();
    return true;
}

void TForm10::SpeedButton11Click(TObject*) {
    if (ClosedAsStale()) return;
    if (Form1->EditOrderId == 0)
        return void(Refuse("分单仅用于已合并订单的修改，新录入订单请使用增单分别录入！", nullptr));
    if (Form1->CheckBox47->Checked())
        return void(Refuse("请先在订单管理页上方取消勾选“订单自动合并”，否则会重新合并！", nullptr));
    if (!RecipientComplete(*this)) return;
    if (qlk::entry::MobileDoubtful(Edit13->Text())) return void(Refuse("手机号录入有误！", Edit13));
    if (MemTableEh1->Active() && MemTableEh1->State() != dsBrowse) MemTableEh1->Post();

    const std::vector<OrderLine> lines = LinesOf(*MemTableEh1);
    if (const auto refusal = qlk::entry::SplitRefusalOf(lines)) {
        using qlk::entry::SplitRefusal;
        int quantity = 0;
        if (*refusal == SplitRefusal::TooFewLines && lines.size() == 1 &&
            TryStrToInt(Trim(lines[0].quantity), quantity) && quantity > 1) {
            if (!SplitOfPrintedOrderWanted()) return;
            Panel20->Show();
            Panel20->BringToFront();
            return;
        }
        switch (*refusal) {
        case SplitRefusal::TooFewLines:
            return void(Refuse("数量小于2，无法拆分，请在订单处理中点右键使用一单多包！", nullptr));
        case SplitRefusal::NothingTicked: return void(Refuse("请勾选需要拆分的订单！", nullptr));
        case SplitRefusal::HeadTicked: return void(Refuse("主订单无法被拆分,请选择下面子订单!", nullptr));
        }
    }
    if (qlk::entry::GoodsNameAfterFirstLine(ComboBox5->Text(), lines).empty())
        return void(Refuse("品名必须输入！", ComboBox5));
    const std::optional<double> insured = qlk::entry::InsuredValue(Edit8->Text());
    if (!insured) return void(Refuse("保价金额必须是数字，订单没有拆分！", nullptr));
    if (!NumbersAcceptable(*this, lines, "订单没有拆分！")) return;
    const bool recipientChanged = TypedRecipient() != ShownRecipient;
    if (!RecipientSendable(*this, recipientChanged, "拆分")) return;
    if (!SplitOfPrintedOrderWanted()) return;
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;

    Modified = 1;
    MemTableEh1->First();
    const OrderLine& first = lines.front();
    for (const auto& [edit, value] : {std::pair<TEdit*, const std::string*>{Edit15, &first.spec},
                                      {Edit6, &first.code},
                                      {Edit17, &first.price},
                                      {Edit3, &first.quantity}})
        if (edit->Text().empty()) edit->SetText(*value);
    if (ComboBox5->Text().empty()) ComboBox5->SetText(first.name);

    const std::string detail = qlk::entry::DetailWithoutRegion(Edit9->Text(), ComboBox1->Text(), ComboBox2->Text(),
                                                               ComboBox3->Text(), Edit11->Text());
    qlk::entry::ManualOrder order = ReadForm(*this, *insured);
    order.detail = detail;

    std::vector<OrderPart> parts =
        qlk::entry::SplitParts(lines, EditTid, qlk::entry::NewManualOrderNumber(*Form1).number);
    ComposeContents(parts);
    qlk::entry::RowRules rules = qlk::entry::SplitRules(Edit2->Enabled(), recipientChanged);
    rules.opened = Opened;
    std::vector<std::vector<std::int64_t>> ids;
    try {
        rules.districtCheck = qlk::entry::DistrictCheckValue(*Form1->ADOConnection2, order.city, order.district);
        ids = qlk::entry::WriteOrder(*Form1->ADOConnection2, order, parts, rules);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("splitting an order", e);
        ShowMessage("分单失败，订单没有改动：" + FailureText(e));
        return;
    }
    SplitDone = 1;
    for (const OrderPart& part : parts) WrittenOrders.insert(part.tid);
    Edit9->SetText(detail);
    KeepStayingLines(ids[0]);
    LoadCurrentLine();

    qlk::orders::ReloadOrderList(Form1->RunSession());
    ReturnListTo(*Form1->MemTableEh1, Form1->EditOrderId, Form1->EditRecNo);
    if (Form1->TabControl5->TabIndex() > 0) Form1->TabControl5->SetTabIndex(-1);
}

// A printed order's label already carries every line: the seller is asked before any of them
// leaves it. True when the order is not printed or the seller goes on.
bool TForm10::SplitOfPrintedOrderWanted() {
    const auto head = qlk::contents::ReadStoredRow(*Form1->ADOConnection2, Form1->EditOrderId);
    if (!head || head->Stored("快单打印").ToInt64() == 0) return true;
    const std::string number = Trim(head->Stored("快递单号").ToString());
    return Application->MessageBox(
               "这个订单的快递单已经打印" + (number.empty() ? std::string() : "（单号" + number + "）") +
                   "，上面印有全部商品。拆分后这张快递单和单号留给原订单，拆出的商品另成一个未打印的订单，"
                   "需要另外打印快递单。\n是否仍要拆分？",
               "提示", MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

// The form keeps the staying part of a split; its lines now know their rows (`rowIds`, in order).
void TForm10::KeepStayingLines(const std::vector<std::int64_t>& rowIds) {
    FlagScope writing(GoodsWriting);
    // Deleting the last line moves back onto the line before it, so the cut-off lines go first
    // and the staying lines are then numbered in one pass.
    MemTableEh1->First();
    while (!MemTableEh1->Eof()) {
        if (MemTableEh1->FieldByName("gid")->AsInteger() == 1)
            MemTableEh1->Delete();
        else
            MemTableEh1->Next();
    }
    std::size_t staysAt = 0;
    for (MemTableEh1->First(); !MemTableEh1->Eof() && staysAt < rowIds.size(); MemTableEh1->Next()) {
        MemTableEh1->Edit();
        MemTableEh1->FieldByName("id")->SetAsString(std::to_string(rowIds[staysAt++]));
        MemTableEh1->Post();
    }
    MemTableEh1->First();
}

void TForm10::Button2Click(TObject*) {
    if (ClosedAsStale()) return;
    TMemTableEh& lines = *MemTableEh1;
    if (!lines.Active() || lines.IsEmpty()) return;
    const int had = lines.FieldByName("数量")->AsInteger();
    int quantity = 0;
    if (!TryStrToInt(Trim(Edit20->Text()), quantity) || quantity < 1)
        return void(Refuse("拆分数量必须是大于0的整数！", Edit20));
    if (quantity >= had) return void(Refuse("拆分发货数量应小于已有数量！", Edit20));
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    std::int64_t rowId = 0;
    bool split = false;
    try {
        split = TryStrToInt64(Trim(lines.FieldByName("id")->AsString()), rowId) &&
                qlk::entry::SplitByQuantity(*Form1->ADOConnection2, rowId, quantity);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("splitting an order line by its quantity", e);
        return void(ShowMessage("拆分失败，订单没有改动：" + FailureText(e)));
    }
    if (!split) return void(ShowMessage("找不到要拆分的订单，它可能已被删除，请关闭窗口后刷新列表再试！"));
    {
        FlagScope writing(GoodsWriting);
        lines.Edit();
        lines.FieldByName("数量")->SetAsInteger(quantity);
        lines.Post();
    }
    // The two rows are written: a confirmation saves nothing over them.
    SplitDone = 1;
    // SplitByQuantity's two orders.
    WrittenOrders.insert({EditTid, EditTid + "0", EditTid + "1"});
    const int row = Form1->MemTableEh1->Active() ? Form1->MemTableEh1->RecNo() : 0;
    qlk::orders::ReloadOrderList(Form1->RunSession());
    ReturnListTo(*Form1->MemTableEh1, Form1->EditOrderId, row);
    Panel20->Hide();
}

void TForm10::SpeedButton41Click(TObject*) { Panel20->Hide(); }
