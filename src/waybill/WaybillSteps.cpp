#include "waybill/WaybillSteps.h"

#include "contents/domain/MergedOrder.h"
#include "core/Databases.h"
#include "core/domain/SchemaCheck.h"
#include "core/domain/Session.h"
#include "core/Unit14.h"
#include "platform/data/KnownData.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "waybill/Unit12.h"
#include "waybill/WaybillSources.h"
#include "waybill/domain/NumberBatch.h"

namespace qlk::waybill {

namespace {

// Weight and volume in the units the requests take; a text that is no number gives "0".
std::string ScaledNumber(const std::string& text, double factor) {
    double value = 0;
    return TryStrToFloat(Trim(text), value) ? FloatToStr(value * factor) : "0";
}

template <size_t N>
void Pick(std::string& member, int index, const char* const (&words)[N]) {
    if (index >= 0 && index < static_cast<int>(N)) member = words[index];
}

}  // namespace

void ComputeFreightValues(const TComboBox& receipt, const TComboBox& cargo, const std::string& numbo) {
    const FreightControls print = PrintDialogFreight();
    FreightFragments& freight = Form12->Freight;
    if (numbo == "PD") {
        freight.receipt = receipt.ItemIndex() < 1 ? "" : ",\"RECEIPT-TYPE\":{\"value\":\"401\"}";
        freight.cargo = cargo.ItemIndex() < 1 ? "" : ",\"CARGO-TYPE\":{\"value\":\"301\"}";
    } else {
        freight.receipt = receipt.ItemIndex() < 1 ? "" : ",\"SVC-YDKY-DELIVERY-RECEIPT\":{\"value\":\"SIGNED\"}";
        freight.cargo = cargo.Text();
        Pick(freight.delivery, print.ComboBox2->ItemIndex(), {"SEND", "SELF", "FLOOR"});
        Pick(freight.product, print.ComboBox3->ItemIndex(),
             {"STANDARD_EXPRESS", "YDKY-PROMISED-DELIVERY", "YDKY-YUE-PROMISED-DELIVERY", "YDKY-168"});
        Pick(freight.payment, print.ComboBox7->ItemIndex(), {"RECEIVER-PAY", "MONTHLY-PAY", "CASH"});
    }
    freight.weight = ScaledNumber(print.Edit5->Text(), 1000);
    freight.volume = ScaledNumber(print.Edit6->Text(), 1000000);
}

void ExplainRefusal(qlk::core::Session& session, const MainWindowPart& window, const std::string& reply,
                    RefusalWording wording) {
    TDataSet& order = session.ListQuery();
    qlk::os::Log("waybill number refused for order " + order.FieldByName("订单号")->AsString() + ": " +
                 ReplyForLog(reply));
    const RefusalCause cause =
        ClassifyRefusal(reply, order.FieldByName("省")->AsString(), order.FieldByName("详细地址")->AsString());
    if (wording == RefusalWording::PddParcel && cause == RefusalCause::Other &&
        (reply.find("不能超越母件总数") != std::string::npos ||
         reply.find("INCONSISTENT TOTAL PACKAGES COUNT") != std::string::npos)) {
        session.WaybillResult = 1;
        Application->MessageBox("新母件总数与原母件数不符，请取消单号后重试！", "提示信息", MB_OK);
        return;
    }
    ExplainRefusalCause(session, window, cause, OtherRefusalText(reply), wording);
}

void ExplainRefusalCause(qlk::core::Session& session, const MainWindowPart& window, RefusalCause cause,
                         const std::string& otherText, RefusalWording wording) {
    session.WaybillResult = 1;
    const bool pddParcel = wording == RefusalWording::PddParcel;
    switch (cause) {
    case RefusalCause::ProvinceMissing:
        ShowMessage("单号获取失败！省份必须输入。");
        window.editOrder();
        break;
    case RefusalCause::AddressMissing:
        ShowMessage("单号获取失败！具体地址必须输入。");
        window.editOrder();
        break;
    case RefusalCause::NumbersUsedUp:
        ShowMessage("单号获取失败！请检查可用单号数量。");
        window.getNumbers();
        break;
    case RefusalCause::SenderAddressChanged:
        // Only a query that read the account's branch anew has changed the sender address; one
        // that failed has told the user why.
        if (window.searchBranch() == 1) ShowMessage("发货地址已更改，请重试！");
        break;
    case RefusalCause::InvalidSession:
        ShowMessage(pddParcel ? "首次使用或使用期限已到，需在基础设置中-获取电子面单授权。"
                              : "首次使用或使用期限已到，需在基础设置中获取电子面单授权。");
        break;
    case RefusalCause::AuthorisationFailed: {
        Application->MessageBox("软件非淘电子面单授权失效，请在基础设置中重新获取电子面单授权！", "提示信息", MB_OK);
        TDataSet& account = session.ShopTable();
        // Only the single order sets an account without tokens up anew.
        if (wording == RefusalWording::SingleOrder && account.FieldByName("sess")->AsString().empty() &&
            account.FieldByName("sesst")->AsString().empty())
            window.setUpAccount();
        else
            Form31->SpeedButton5->Click();
        break;
    }
    case RefusalCause::Unreadable:
    case RefusalCause::Other: ShowMessage(otherText); break;
    }
}

std::string OtherRefusalText(const std::string& reply) {
    if (!IsJsonObject(reply)) return kUnreadableReply;
    const std::string said = PeerErrorText(reply);
    return said.empty() ? "单号获取失败！快递公司没有给出单号，详情已记入日志。" : "单号获取失败！" + said;
}

std::string ComposeContents(const ContentsFormat& format, TDataSet& row) {
    return qlk::waybill::ComposeContents(
        format, GoodsFrom([&row](const char* column) { return row.FieldByName(column)->Value(); }));
}

PreparedRequest PrepareRequest(qlk::core::Session& session, ApplyInputs in, const RequestForm& form) {
    in.order = ReadOrder(session.ListQuery());
    return qlk::waybill::PrepareRequest(
        session.OrderConnection(), in, session.ProviderMode, form,
        [&session](const ColumnValues& values) { StoreOrderValues(session, values, false); });
}

std::optional<RecoveryReport> RecoverNumbers(qlk::core::Session& session,
                                             const std::function<void(const qlk::core::ESchemaMissing&)>& handOver,
                                             OthersToTake which) {
    try {
        return RecoverNumbers(session.OrderConnection(), session.Link, session.AppDir, which);
    } catch (const qlk::core::ESchemaMissing& missing) {
        qlk::os::LogSwallowed("waybill number journal", missing);
        if (FileExists(qlk::core::UpdaterFile(session.AppDir))) handOver(missing);
        return std::nullopt;
    }
}

namespace {

// The order under the orders query as the list read it, for its number.
IssuedNumber ListedOrder(qlk::core::Session& session, const std::string& templateTab, const std::string& expected) {
    TDataSet& order = session.ListQuery();
    return {.orderId = order.FieldByName("id")->AsLargeInt(),
            .tradeNo = order.FieldByName("订单号")->AsString(),
            .provider = session.ProviderMode,
            .templateName = templateTab,
            .previous = expected,
            .recipient = RecipientKey([&order](const char* column) { return order.FieldByName(column)->AsString(); })};
}

}  // namespace

bool ClaimCurrentOrder(qlk::core::Session& session, const std::string& expected, const std::string& templateTab) {
    NumberJournalFile& journal = ProcessJournal(session.AppDir);
    // Numbers an earlier store could not write go into their orders first: the journal is emptied
    // once this order's number is stored.
    if (!journal.Empty())
        if (const std::string retired =
                RetiredNumbersText(RecoverNumbers(session.OrderConnection(), session.Link, session.AppDir).kept);
            !retired.empty())
            ShowMessage(retired);
    NumberStore store = StoreOf(session.OrderConnection(), session.Link);
    IssuedNumber listed = ListedOrder(session, templateTab, expected);
    ClaimResult claim = ClaimResult::Gone;
    store.InTransaction([&] { claim = store.Claim(listed.orderId, expected, &listed); });
    if (claim == ClaimResult::Claimed) {
        try {
            listed.stamp = qlk::data::StampOf(session.OrderConnection());
            journal.Reserve(listed);
        } catch (...) {
            ReleaseCurrentOrder(session);
            throw;
        }
        return true;
    }
    session.WaybillResult = 1;
    Form14->Hide();
    ShowMessage(
        claim == ClaimResult::HeldElsewhere ? "另一台电脑正在为这个订单获取单号，请稍后点击查询刷新列表后再看！"
        : claim == ClaimResult::Other
            ? "这个订单已不是列表中显示的订单（订单数据可能已恢复或已更改），没有获取单号，请点击查询刷新列表后再看！"
            : "这个订单已有快递单号或已被删除（可能是另一台电脑刚刚处理过），请点击查询刷新列表后再看！");
    return false;
}

void ReleaseCurrentOrder(qlk::core::Session& session) {
    try {
        NumberStore store = StoreOf(session.OrderConnection(), session.Link);
        const long long id = session.ListQuery().FieldByName("id")->AsLargeInt();
        store.InTransaction([&] { store.Release(id); });
    } catch (const std::exception& e) {
        // A claim left behind holds the order only for a while.
        qlk::os::LogSwallowed("waybill number claim", e);
    }
}

StoreOutcome StoreIssuedNumber(qlk::core::Session& session, const std::string& templateTab, const std::string& number,
                               const std::string& expected, bool appended, const qlk::orders::FieldValues& values,
                               bool mirror) {
    IssuedNumber issued = ListedOrder(session, templateTab, expected);
    issued.number = number;
    issued.time = DateTimeToText(UnixToDateTime(session.Link.ServerSeconds()));
    issued.appended = appended;
    issued.stamp = qlk::data::StampOf(session.OrderConnection());
    NumberJournalFile& journal = ProcessJournal(session.AppDir);
    journal.Append(issued);
    NumberStore store = StoreOf(session.OrderConnection(), session.Link);
    StoreOutcome outcome;
    store.InTransaction([&] { outcome = store.Store(issued, expected, values); });
    journal.Clear();
    // The order file has the values; the rows on screen show them without writing them again.
    if (outcome.stored) ShowStoredValues(session, values, mirror);
    for (const KeptNumber& k : outcome.kept)
        qlk::os::Log("waybill number " + k.issued.number + " of order " + k.issued.tradeNo +
                     " kept in the journal: " + ReasonCode(k.reason));
    return outcome;
}

std::string NotStoredMessage(const std::string& number, const StoreOutcome& outcome) {
    const KeptNumber kept = outcome.kept.empty() ? KeptNumber{.reason = KeptReason::Numbered} : outcome.kept.front();
    return "单号" + number + "已经取得，但" + KeptText(kept) +
           "，单号没有写入订单，已保存在取号记录中。请点击查询刷新列表后查看！";
}

qlk::orders::FieldValues NumberedValues(TDataSet& order, const std::string& templateTab,
                                        const std::optional<std::string>& number, const Routing& routing,
                                        const std::string& wpid) {
    return NumberedColumns(number, HoldsParcels(order.FieldByName("快递单号")->AsString()), routing, templateTab, wpid);
}

void StoreOrderValues(qlk::core::Session& session, const qlk::orders::FieldValues& values, bool mirror) {
    TDataSet& order = session.ListQuery();
    const Variant id = order.FieldByName("id")->Value();
    order.Edit();
    for (const auto& [column, value] : values) order.FieldByName(column)->SetValue(value);
    order.Post();
    TDataSet& buffer = session.ListBuffer();
    if (!mirror || !buffer.Active() || !buffer.Locate("id", id)) return;
    buffer.Edit();
    for (const auto& [column, value] : values) buffer.FieldByName(column)->SetValue(value);
    buffer.Post();
}

void ShowStoredValues(qlk::core::Session& session, const qlk::orders::FieldValues& values, bool mirror) {
    TDataSet& order = session.ListQuery();
    const Variant id = order.FieldByName("id")->Value();
    order.TakeStoredValues(values);
    TDataSet& buffer = session.ListBuffer();
    if (mirror && buffer.Active() && buffer.Locate("id", id)) buffer.TakeStoredValues(values);
}

std::string UnexpectedFailure(const char* where, const std::exception& e) {
    qlk::os::LogSwallowed(where, e);
    // A missing deployment key names itself in the program's words.
    if (const auto* missing = dynamic_cast<const EDeployKeyMissing*>(&e)) return missing->Message();
    // The numbers already issued wait in the journal, or in memory, until there is room.
    if (qlk::os::IsDiskFull(e)) return "单号获取失败！磁盘空间不足，订单数据无法写入，请清理磁盘后重试。";
    // The program tells of the switch itself, once it has read the new data.
    if (dynamic_cast<const EDataSwitched*>(&e)) return {};
    return "单号获取失败！订单数据无法读写，请点击查询刷新列表后重试。";
}

bool FindHeadRow(qlk::core::Session& session) {
    TDataSet& buffer = session.ListBuffer();
    TDataSet& orders = session.ListQuery();
    if (!buffer.Active() || buffer.IsEmpty() || !orders.Active()) return false;
    return LocateOrderHead(session.OrderConnection(), buffer, orders, "获取单号");
}

bool LocateOrderHead(TADOConnection& orders, TDataSet& from, TDataSet& rows, const std::string& then) {
    const std::int64_t id = from.FieldByName("id")->AsLargeInt();
    const std::string tid = from.FieldByName("tid")->AsString();
    // A row gone from the file is taken as it is listed.
    const std::int64_t label = qlk::contents::LabelRowOf(orders, id).value_or(id);
    // Found by its id, not by its place: the list may be sorted so the head is not just above.
    if (rows.Locate("id", Variant(label))) return true;
    if (label == id) return false;
    ShowMessage("所选行是合并订单" + tid + "中的商品，该订单的主行不在当前列表中，请在“全部”中选中该订单后再" + then +
                "！");
    return false;
}

void MarkPrintComponentTemplate() {
    TDataSet& memory = *Form2->MemTableEh1;
    if (memory.FieldByName("zjid")->AsInteger() != 0) return;
    memory.Edit();
    memory.FieldByName("zjid")->SetAsInteger(2);
    memory.Post();
    TDataSet& query = *Form2->ADOQuery1;
    if (query.Locate("name", memory.FieldByName("name")->Value())) {
        query.Edit();
        query.FieldByName("zjid")->SetAsInteger(2);
        query.Post();
    }
}

std::string TemplateTabCaption(TTabControl& tabs) {
    const int index = tabs.TabIndex();
    return index >= 0 && index < tabs.Tabs()->Count() ? tabs.Tabs()->Strings(index) : std::string();
}

}  // namespace qlk::waybill
