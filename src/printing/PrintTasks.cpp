// The print task of the current order: built from its rows, sent to the linked component, and
// sent once more over a new link when the first send did not go out. Print data of numbers the
// order already has comes from the waybill provider that issued them.
#include <algorithm>
#include <exception>
#include <utility>

#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "core/domain/Settings.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/printlink/PrinterLibrary.h"
#include "platform/text/SysUtils.h"
#include "printing/PrintContext.h"
#include "printing/Unit5.h"
#include "printing/domain/ComponentReplies.h"
#include "printing/domain/PrintComponents.h"
#include "printing/domain/PrintTask.h"
#include "shops/Unit9.h"
#include "waybill/Unit12.h"
#include "waybill/domain/WaybillReply.h"
#include "waybill/domain/NumberBatch.h"
#include "waybill/domain/NumberRequest.h"

namespace {

using namespace qlk::printing;

const char* const kNoNetwork = "请检查网络是否已连接？";

// A closed set, an empty one and a missing column all read as an empty text, so callers can ask
// for optional columns without checking first. They cannot tell an absent column from a blank
// value.
std::string Column(TDataSet& row, const char* column) {
    if (!row.Active() || row.IsEmpty()) return {};
    TField* field = row.FindField(column);
    return field ? field->AsString() : std::string();
}

ContentSources CurrentContentSources() {
    ContentSources s;
    TDataSet& o = *Form1->ADOQuery1;
    // These lists are filled by position and all their values are texts, so a swapped or left-out
    // column still compiles and prints the wrong field. Keep the order of the columns equal to the
    // order of the struct's members.
    s.order = {Column(o, "省"),         Column(o, "城市"),      Column(o, "区"),         Column(o, "详细地址"),
               Column(o, "手机"),       Column(o, "姓名"),      Column(o, "固话"),       Column(o, "集包地"),
               Column(o, "集包地编码"), Column(o, "目的地"),    Column(o, "目的地编码"), Column(o, "代收金额"),
               Column(o, "sendname"),   Column(o, "sendphone"), Column(o, "内件信息"),   Column(o, "买家留言"),
               Column(o, "卖家备注"),   Column(o, "序号"),      Column(o, "昵称"),       Column(o, "订单号")};
    // An order without a serial shows "0" in a preview. For a real print prewcn replaces this text
    // once the serial has been assigned.
    if (s.order.serial.empty()) s.order.serial = "0";
    TDataSet& a = *Form1->ADOTable1;
    s.account = {Column(a, "area"), Column(a, "prov"), Column(a, "town"),   Column(a, "city"), Column(a, "address"),
                 Column(a, "城市"), Column(a, "区县"), Column(a, "省"),     Column(a, "街道"), Column(a, "手机"),
                 Column(a, "姓名"), Column(a, "固话"), Column(a, "自定义1")};
    TDataSet& shop = *Form1->ADOQuerya;
    s.shop = {Column(shop, "用户名"), Column(shop, "姓名"), Column(shop, "手机"), Column(shop, "固话"),
              Column(shop, "单位名称")};
    s.senderPerShop = Form1->CheckBox56->Checked();
    s.options = {Form1->CheckBox51->Checked(), Form1->CheckBox52->Checked(), Form1->CheckBox53->Checked(),
                 Form1->CheckBox54->Checked(), Form1->CheckBox55->Checked()};
    s.expressTemplate = CurrentExpressTemplate();
    s.providerMode = Form1->ProviderMode;
    s.places = TemplatePlacesOf(Deploy());
    return s;
}

// The order's print serial, given on its first print.
void AssignPrintSerial(TDataSet& order) {
    order.Edit();
    // A blank or non-numeric serial counts as 0, meaning none given yet. With PrintSerial at 41
    // such a row gets 42, while a row that already holds 17 keeps it on a reprint and the counter
    // stays at 41.
    if (StrToIntDef(Trim(order.FieldByName("序号")->AsString()), 0) == 0) {
        ++Form1->PrintSerial;
        order.FieldByName("序号")->SetAsInteger(Form1->PrintSerial);
    }
    order.Post();
}

// A task id this program folder never gave before: a late notice of an earlier task names
// that task alone.
std::string NextTaskId() {
    // A reference into the run's session: the new id is stored there as well as returned, so the
    // next call counts on from it.
    std::int64_t& last = Form1->RunSession().PrintRun.LastPrintTaskId;
    last = qlk::core::NextPrintTaskId(Form1->AppDir, last, Form1->ServerSeconds());
    return std::to_string(last);
}

// The recipient a label carries: the one its number's print data was issued for when the label
// prints that data of a Pinduoduo shop's platform recipient, else the order's own texts. A label
// that lacks a part of it prints nothing and marks nothing, and the seller is told what to do.
bool RefuseBlankRecipient(TDataSet& order, bool fromPrintData) {
    const bool platformRecipient = fromPrintData && Form1->ProviderMode == 4 &&
                                   Column(*Form1->ADOTable1, "ver") == "2" && Trim(Column(order, "收件人已改")) != "1";
    qlk::waybill::LabelRecipient recipient;
    const std::string mobile = Column(order, "手机");
    // The mobile number comes first and the landline fills in only when it is empty, so either one
    // is enough for the phone part.
    const qlk::waybill::LabelRecipient own{Column(order, "姓名"), mobile.empty() ? Column(order, "固话") : mobile,
                                           Column(order, "详细地址")};
    recipient = own;
    if (platformRecipient) {
        const qlk::waybill::PddRecipient r =
            qlk::waybill::ReadPddRecipient(*Form1->ADOConnection2, Column(order, "订单号"));
        qlk::waybill::WaybillOrder texts;
        texts.name = own.name;
        texts.mobile = mobile;
        texts.phone = Column(order, "固话");
        texts.detail = own.address;
        // The order's own texts stay in place when they may stand in for the stored recipient.
        // Otherwise all three parts are taken from the stored one together, never mixed.
        if (!qlk::waybill::OwnRecipientStandsIn(texts, r)) recipient = {r.name, r.phone, r.address};
    }
    // No missing part means the label may go out. Any missing part makes this return true, and
    // prewcn then stops before it assigns a serial or sends anything.
    const std::string missing = qlk::waybill::MissingRecipientParts(recipient);
    if (missing.empty()) return false;
    qlk::os::Log("print task: the label names no full recipient; nothing was sent");
    ShowMessage(BlankRecipientRefusal(Column(order, "订单号"), missing, fromPrintData));
    return true;
}

}  // namespace

// Fetches the print data of the single number in WaybillNo, which the caller sets first. Failed
// means the call threw and the user has been told; NotFound means a reply without print data,
// which is left to the caller to report from Exchange.ComponentReplyText.
// Form12->EncryptedPrintData changes only on Found, so after the other results it still holds
// whatever was there before.
TForm5::PrintDataFetch TForm5::pddqury() {
    const std::string param = R"([{"wp_code":")" + CurrentExpressTemplate().code +
                              R"(","object_id":"1","waybill_code":")" + WaybillNo + "\"}]";
    // Until an answer replaces it this field holds the request, so after Failed it must not be
    // read as a reply.
    Exchange.ComponentReplyText = param;
    const qlk::core::PddApplication app = Form1->Link.Pdd(Column(*Form1->ADOTable1, "sess"));
    const qlk::core::PddRouterCall call = qlk::core::BuildPddRouterCall(
        app, "pdd.waybill.query.by.waybillcode", {{"param_list", param}}, Form1->ServerSeconds() - 28800);
    try {
        Exchange.ComponentReplyText = qlk::core::SendPddRouterCall(*Form1->IdHTTP2, app.gatewayUrl, call);
    } catch (const std::exception& e) {
        qlk::os::Log(std::string("Pinduoduo print data of a number: ") + e.what());
        Application->MessageBox(kNoNetwork, "提示信息", MB_OK);
        return PrintDataFetch::Failed;
    }
    if (!qlk::waybill::HasPrintData(Exchange.ComponentReplyText)) return PrintDataFetch::NotFound;
    const std::string data = qlk::waybill::WaybillPrintData(Exchange.ComponentReplyText);
    // A reply can pass the test above and still yield an empty text. It counts as not found, so
    // the stored print data is not overwritten with nothing.
    if (data.empty()) return PrintDataFetch::NotFound;
    Form12->EncryptedPrintData = data;
    return PrintDataFetch::Found;
}

// True lets the print go on. An order with parcels passes at once, because prewcn looks after the
// print data parcel by parcel. After Failed no second message is shown, since pddqury has already
// given one.
bool TForm5::TakePddPrintData(TDataSet& order) {
    if (qlk::waybill::HoldsParcels(order.FieldByName("快递单号")->AsString())) return true;
    const PrintDataFetch fetched = pddqury();
    if (fetched == PrintDataFetch::NotFound) {
        const std::string peer = qlk::waybill::PeerErrorText(Exchange.ComponentReplyText);
        qlk::os::Log("Pinduoduo print data of a number not found: " + Exchange.ComponentReplyText.substr(0, 300));
        ShowMessage("打印数据获取失败！" + peer);
    }
    return fetched == PrintDataFetch::Found;
}

// Gets the print data of the number in WaybillNo from the provider that ProviderMode selects, and
// leaves it in Form12->EncryptedPrintData on Found. NotFound lets the caller fall back to the
// plain form, while Failed makes it give up the print.
TForm5::PrintDataFetch TForm5::FetchParcelPrintData() {
    const ExpressTemplate t = CurrentExpressTemplate();
    std::string reply;
    if (Form1->ProviderMode == 4) {
        const PrintDataFetch fetched = pddqury();
        // Only Failed ends here, because the exchange field then holds the request. For the other
        // two results the reply is judged again below by the same tests, with the same outcome.
        if (fetched == PrintDataFetch::Failed) return fetched;
        reply = Exchange.ComponentReplyText;
    } else if (Form1->ProviderMode == 1) {
        const std::string argument = R"({"cp_code":")" + t.code + R"(","brand_code":")" + Form1->BrandCode +
                                     R"(","object_id":"1","waybill_code":")" + WaybillNo + "\"}";
        try {
            reply = TrimLeft(Form1->TaobaoProxyRequest("waybgetcode.jsp", argument));
        } catch (const std::exception& e) {
            qlk::os::Log(std::string("print data of a number from the maker's server: ") + e.what());
            Application->MessageBox(kNoNetwork, "提示信息", MB_OK);
            return PrintDataFetch::Failed;
        }
    } else if (Form1->ProviderMode == 2) {
        reply = Form1->waybget(Column(*Form1->ADOTable1, "sesst"),
                               R"({"cpCode":")" + t.code + R"(","waybillCode":")" + WaybillNo + "\"}",
                               "TMS_WAYBILL_UPDATE");
    } else {
        // The express-data service keeps no print data of its numbers: the plain form.
        return PrintDataFetch::NotFound;
    }
    const std::string data = qlk::waybill::HasPrintData(reply) ? qlk::waybill::WaybillPrintData(reply) : "";
    if (data.empty()) return PrintDataFetch::NotFound;
    Form12->EncryptedPrintData = data;
    return PrintDataFetch::Found;
}

// An empty printer name asks for a preview; its task still names the printer chosen in the dialog.
// False is returned only for a refused recipient, which lets AdvanceRun leave the order out and go
// on. A failed fetch or send returns true, so the run stays on this order instead of passing it
// over.
bool TForm5::prewcn(const std::string& printer) {
    TADOQuery& order = *Form1->ADOQuery1;
    // Until this task goes out no notice counts for the order.
    Exchange.PrintTaskId.clear();
    Exchange.PreviewOut = false;
    PrintTaskHead head;
    head.taskId = NextTaskId();
    head.preview = printer.empty();
    head.printer = head.preview ? ComboBox1->Text() : printer;

    ContentSources sources = CurrentContentSources();
    // Routing counts as missing only when both texts are empty and numbo is not "KT". With "KT"
    // the order is treated as routed even though both texts are empty.
    const bool noRouting =
        sources.order.sortation.empty() && sources.order.routeCode.empty() && sources.expressTemplate.numbo != "KT";
    // Sent as plain text, a recipient the platform masks prints as its masks, which no courier can
    // deliver: the number's print data from the service carries the recipient itself.
    const bool masked = RecipientMasked(RecipientOf(order));
    const bool parcels = qlk::waybill::HoldsParcels(order.FieldByName("快递单号")->AsString());
    // Each parcel's waybill item, and whether it went plain; the custom areas follow the serial.
    std::vector<std::pair<std::string, bool>> waybills;
    std::string documentId;
    if (parcels) {
        // The whole list is kept before the loop puts one number at a time into WaybillNo, where
        // the fetch reads it. For "A1 A2" the member ends as A2, so later steps must use
        // ParcelNumberList, as TakeProgressNotice does.
        Exchange.ParcelNumberList = WaybillNo;
        documentId = FirstParcelNumber(WaybillNo);
        for (const std::string& number : SplitAtBlanks(Exchange.ParcelNumberList)) {
            WaybillNo = number;
            PrintDataFetch fetched = PrintDataFetch::NotFound;
            if (noRouting || masked) {
                fetched = FetchParcelPrintData();
                // Nothing has been sent and PrintTaskId is still cleared, so no notice can mark
                // this order as printed.
                if (fetched == PrintDataFetch::Failed) return true;
            }
            const bool plain = fetched != PrintDataFetch::Found;
            // The item is built inside the loop because the next parcel's fetch overwrites
            // Form12->EncryptedPrintData.
            waybills.emplace_back(plain ? PlainWaybillItem(number, true, sources)
                                        : EncryptedWaybillItem(Form12->EncryptedPrintData, sources),
                                  plain);
        }
    } else {
        documentId = WaybillNo;
        // A number without routing prints the print data its provider gave; without any, plain.
        const bool numbered = !Trim(order.FieldByName("快递单号")->AsString()).empty();
        // A row without a number is not plain and takes the data already in
        // Form12->EncryptedPrintData. A numbered row goes plain when it has routing, or when it
        // has none and that data is empty.
        bool plain = numbered && (!noRouting || Form12->EncryptedPrintData.empty());
        // Only a masked recipient makes a plain label ask the provider again. If the provider has
        // no data, the label stays plain.
        if (plain && masked) {
            const PrintDataFetch fetched = FetchParcelPrintData();
            if (fetched == PrintDataFetch::Failed) return true;
            plain = fetched != PrintDataFetch::Found;
        }
        waybills.emplace_back(plain ? PlainWaybillItem(WaybillNo, false, sources)
                                    : EncryptedWaybillItem(Form12->EncryptedPrintData, sources),
                              plain);
    }
    const bool anyPrintData =
        std::any_of(waybills.begin(), waybills.end(), [](const auto& waybill) { return !waybill.second; });
    // Checked before the serial is assigned, so a refused order uses up no serial and its row is
    // not changed.
    if (RefuseBlankRecipient(order, anyPrintData)) return false;

    if (!head.preview) {
        AssignPrintSerial(order);
        // Read back from the row so that the custom areas built below carry the assigned number
        // and not the "0" gathered earlier.
        sources.order.serial = Column(order, "序号");
    }
    // Items go out in pairs, a waybill followed by its own custom area, so two parcels make four
    // items.
    std::vector<std::string> items;
    for (const auto& [waybill, plain] : waybills) {
        items.push_back(waybill);
        items.push_back(CustomAreaItem(plain, parcels, sources));
    }
    std::string command = PrintCommand(head, documentId, items);
    if (!parcels && waybills.front().second) command = DoubledBackslashes(command);
    // The text and the id are stored before the send, because TakeProgressNotice compares a notice
    // with this id and builds the further parcels' commands from this text.
    Exchange.PrintCommandText = command;
    Exchange.PrintTaskId = head.taskId;

    // Outside mode 4 ShowPreviewPicture loads the picture into this browser, so its window is
    // brought up before the task goes out.
    if (PrintLinkMode == 0 && !Form9->ScrollBox1->Visible() && Form1->ProviderMode != 4) {
        Form9->CppWebBrowser1->SetAlign(alClient);
        Form9->ShowMode = 1;
        Form9->Show();
    }
    // Raised before the send so that the picture it brings is accepted, and lowered again if
    // nothing went out, so that a stray picture is not taken for this preview.
    Exchange.PreviewOut = head.preview;
    const SendOutcome sent = SendRelinking(command, "print task");
    if (sent != SendOutcome::Sent) Exchange.PreviewOut = false;
    if (sent == SendOutcome::NotSent) ShowMessage(ComponentUnreachableMessage());
    return true;
}

// Sends at most twice, with a new link in between; a negative result of SendToComponent means
// failure. Both sends carry the same text and so the same task id, which keeps the id stored in
// Exchange valid for either. The second parameter only names the sender in the log.
TForm5::SendOutcome TForm5::SendRelinking(const std::string& command, const char* what) {
    if (SendToComponent(command) >= 0) return SendOutcome::Sent;
    qlk::os::Log(std::string(what) + ": the send failed; linking the component anew");
    if (LinkEntryPoints) LinkEntryPoints->closePrinterManager();
    // Only the component of the current mode is forgotten before initcn links again; the other one
    // keeps its library and folder.
    if (ComponentOf(Form1->ProviderMode) == PrintComponent::Pinduoduo) {
        PddLibrary = nullptr;
        Form9->PddClientDir.clear();
    } else {
        CnLibrary = nullptr;
        Form9->CnClientDir.clear();
    }
    // A link that cannot be made again has told the user why.
    if (!initcn()) return SendOutcome::NotLinked;
    if (SendToComponent(command) >= 0) return SendOutcome::Sent;
    qlk::os::Log(std::string(what) + ": the send after linking anew failed as well");
    return SendOutcome::NotSent;
}
