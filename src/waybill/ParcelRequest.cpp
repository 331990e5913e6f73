// 一单多包's 确定: one waybill number per parcel of the current order, stored together in its
// 快递单号, which so counts the parcels. Pinduoduo reuses the numbers the order already holds.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "core/domain/Refund.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "waybill/FreightPanel.h"
#include "waybill/MainWindowPart.h"
#include "shops/Unit2.h"
#include "shops/Unit6.h"
#include "waybill/Unit12.h"
#include "waybill/Unit27.h"
#include "waybill/domain/WaybillReply.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSources.h"
#include "waybill/WaybillSteps.h"
#include "waybill/domain/NumberBatch.h"

namespace {

using namespace qlk::waybill;

// The window's freight values go to the waybill and print dialogs, and the requests' freight
// members follow from them.
void TakeFreightSettings(TForm27& parcels) {
    const qlk::waybill::FreightControls print = qlk::waybill::PrintDialogFreight();
    qlk::waybill::CopyFreightValues(parcels, *Form12);
    qlk::waybill::CopyFreightValues(parcels, print);
    // CopyFreightValues carries the goods category as text; for this fixed entry the item is
    // selected too, item 1 as in FillFreightLists.
    if (parcels.ComboBox6->Text() == "易碎品") {
        print.ComboBox6->SetItemIndex(1);
        Form12->ComboBox6->SetItemIndex(1);
    }
    // Overrides the business type just copied to the print dialog. Prepare reads the type from
    // there, so the window's own choice of it does not reach the inputs.
    print.ComboBox4->SetItemIndex(1);
    ComputeFreightValues(*parcels.ComboBox5, *parcels.ComboBox6, FieldText(*Form2->MemTableEh1, "numbo"));
}

// The contents the requests need; false when the press ends here.
bool CheckContents(qlk::core::Session& session, const MainWindowPart& window) {
    TDataSet& order = session.ListQuery();
    // Contents already filled in end the check here, before the refund question is asked.
    if (HasContents(FieldText(order, "内件信息"))) return true;
    const bool held = qlk::core::RefundHoldsLine(FieldText(order, "退款"));
    // An order held by a refund skips this branch even without a product name and gets the
    // question below instead.
    if (!held && FieldText(order, "品名").empty()) {
        ShowMessage("缺少内件信息，无法获取单号,请录入品名！");
        session.WaybillResult = 1;
        window.editOrder();
        return false;
    }
    if (held && Application->MessageBox("退款中订单，是否强制获取单号？", "提示", MB_YESNO) != IDYES) {
        session.WaybillResult = 1;
        return false;
    }
    // Product "茶", specification "500g" and quantity "2" give "茶 500g*2".
    const std::string contents =
        FieldText(order, "品名") + " " + FieldText(order, "规格") + "*" + FieldText(order, "数量");
    StoreOrderValues(session, {{"内件信息", Variant(contents)}}, true);
    return true;
}

// Carries one press from parcel to parcel. Prepare must run before the first TakeParcel, and the
// indexes must rise from 1, because parcel 1 starts the stored number list and the later ones
// append to it. The window, session and main part are held by reference and have to outlive the
// run.
class ParcelRun {
public:
    ParcelRun(TForm27& window, qlk::core::Session& session, const MainWindowPart& main)
        : window_(window), main_(main), session_(session) {}

    // One parcel's number; false when the press ends here (the user has been told).
    bool TakeParcel(int index) {
        // Must be empty here: a number present after the next step means that a stored one is
        // reused.
        parcelNumber_.clear();
        if (session_.ProviderMode == 4) TakePendingNumber();
        if (!parcelNumber_.empty()) {
            // A reused number is stored with empty routing; no order is claimed and no request
            // goes out.
            StoreOrderValues(session_, ParcelValues(index, Routing{}), true);
            return true;
        }
        // Read before the claim and the store, both of which are given the column's earlier value.
        const std::string before = FieldText(session_.ListQuery(), "快递单号");
        // From here on, a return without a number gives the claim back through
        // ReleaseCurrentOrder; a new early return has to do the same.
        if (!ClaimCurrentOrder(session_, before, templateTab_)) return false;
        const std::optional<std::string> reply = Send(index);
        Routing routing;
        if (reply && session_.ProviderMode == 3) {
            const ExpressReply read = ReadExpressReply(*reply);
            if (!read.number) {
                qlk::os::Log("express-data refusal of a parcel: " + ReplyForLog(*reply));
                ReleaseCurrentOrder(session_);
                ShowMessage(ExpressRefusalText(read));
                session_.WaybillResult = 1;
                return false;
            }
            parcelNumber_ = *read.number;
            routing = ParcelExpressRouting(read, inputs_.account.courier);
        } else if (reply) {
            const NumberReply read = ReadNumberReply(*reply, *StyleOf(session_.ProviderMode));
            // Print data marks the template and leaves the routing empty. Mode 4 takes no routing
            // from the reply either way.
            if (read.printData)
                MarkPrintComponentTemplate();
            else if (session_.ProviderMode != 4)
                routing = read.routing;
            if (!read.number) {
                ReleaseCurrentOrder(session_);
                ExplainRefusal(session_, main_, *reply,
                               session_.ProviderMode == 4 ? RefusalWording::PddParcel : RefusalWording::Parcel);
                return false;
            }
            parcelNumber_ = *read.number;
        } else {
            ReleaseCurrentOrder(session_);
            return false;
        }
        // ParcelValues is worked out before the store runs, so it still reads the list without
        // this number and appends it once.
        const StoreOutcome outcome = StoreIssuedNumber(session_, templateTab_, parcelNumber_, before, index > 1,
                                                       ParcelValues(index, routing), true);
        if (outcome.stored) return true;
        session_.WaybillResult = 1;
        // The provider has already issued the number at this point, so the message is built with
        // it.
        ShowMessage(NotStoredMessage(parcelNumber_, outcome));
        return false;
    }

    void Prepare() {
        inputs_ = CurrentInputs(session_);
        templateTab_ = main_.templateTab;
        inputs_.parcel.count = window_.ParcelCount;
        inputs_.parcel.countText = Trim(window_.ComboBox8->Text());
        // These choices come from the print dialog, which TakeFreightSettings has filled by now,
        // including the business type it forces.
        const qlk::waybill::FreightControls print = qlk::waybill::PrintDialogFreight();
        inputs_.parcel.deliveryIndex = print.ComboBox2->ItemIndex();
        inputs_.parcel.productIndex = print.ComboBox3->ItemIndex();
        inputs_.parcel.businessIndex = print.ComboBox4->ItemIndex();
        // The whole list is taken before the first parcel, because storing parcel 1 overwrites the
        // column. With "A1 A2" and three parcels, the first two reuse A1 and A2 and the third
        // sends a request; with one parcel the column ends as "A1".
        pendingNumbers_ =
            session_.ProviderMode == 4 ? Trim(FieldText(session_.ListQuery(), "快递单号")) : std::string();
    }

private:
    void TakePendingNumber() {
        const size_t space = pendingNumbers_.find(' ');
        // Without a space, substr takes the whole text, so "A1" gives A1 and leaves nothing
        // pending. An empty list gives an empty number, which makes TakeParcel send a request.
        parcelNumber_ = pendingNumbers_.substr(0, space);
        pendingNumbers_ = space == std::string::npos ? std::string() : Trim(pendingNumbers_.substr(space + 1));
    }

    // The parcel's reply; nothing when the user has been told why there is none.
    std::optional<std::string> Send(int index) {
        inputs_.parcel.index = index;
        const PreparedRequest request = PrepareRequest(session_, inputs_, kParcelRequest);
        if (!request.refusal.empty()) {
            ShowMessage(request.refusal);
            session_.WaybillResult = 1;
            return std::nullopt;
        }
        if (session_.ProviderMode == 4) main_.showRequest(request.text);
        // The page name is appended directly, so the main window's address has to end with its
        // separator.
        ProviderSender sender(TakeProviderLink(session_, main_.makerDataUrl + "waybgeta.jsp", main_.linkDigest),
                              PaintingRunner({window_.BitBtn2, window_.SpeedButton3}));
        const Exchanged exchanged = SendSafely(sender, session_.ProviderMode, request.text, 2);
        // Any other outcome is told to the user here; the empty result then makes TakeParcel
        // release the order and stop the run.
        if (exchanged.kind == Exchanged::Kind::Reply) return exchanged.reply;
        if (exchanged.kind == Exchanged::Kind::Refused)
            qlk::os::Log("parcel number request refused: " + ReplyForLog(exchanged.reply));
        TellExchangeFailure(session_.ProviderMode, exchanged);
        session_.WaybillResult = 1;
        return std::nullopt;
    }

    // The columns a parcel's number writes: the numbers so far and this one, the template tab,
    // the platform logistics id and the routing; the order keeps its weight unless the window
    // gives one.
    qlk::orders::FieldValues ParcelValues(int index, const Routing& routing) {
        // Parcel 1 replaces what the column held, later ones append after a space: "A1", then "A1
        // B2". The spaces are what the parcels are counted and split by.
        const std::string numbers =
            index == 1 ? parcelNumber_ : FieldText(session_.ListQuery(), "快递单号") + " " + parcelNumber_;
        qlk::orders::FieldValues values =
            NumberedValues(session_.ListQuery(), templateTab_, std::nullopt, routing, inputs_.tmpl.wpid);
        values.emplace_back("快递单号", Variant(numbers));
        double weight = 0;
        // The default "0" leaves the order's weight alone; "2.5" writes 2.5.
        if (TryStrToFloat(Trim(window_.Edit5->Text()), weight) && weight > 0)
            values.emplace_back("重量", Variant(weight));
        return values;
    }

    TForm27& window_;
    const MainWindowPart& main_;  // the main window, whose commands mend what a refusal names
    qlk::core::Session& session_;
    // Filled once by Prepare; Send sets the parcel index anew for each request.
    ApplyInputs inputs_;
    std::string templateTab_;
    std::string pendingNumbers_;  // the order's stored numbers not yet used (Pinduoduo)
    std::string parcelNumber_;    // the number of the parcel in hand
};

}  // namespace

void TForm27::BitBtn1Click(TObject*) {
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    qlk::core::Session& session = Form1->RunSession();
    const MainWindowPart main = Form1->WaybillWindowPart();
    // Checked before TakeFreightSettings, so a bad number is not copied into the other dialogs.
    if (!qlk::waybill::FreightNumbersAcceptable(*this)) return;
    TakeFreightSettings(*this);
    int count = 0;
    if (!TryStrToInt(Trim(ComboBox8->Text()), count)) {
        ShowMessage("请输入一个正确的数字！");
        return;
    }
    ParcelCount = count;
    if (session.ProviderMode < 1 || session.ProviderMode > 4) return;
    main.applyTemplateTab();
    TDataSet& courier = *Form2->MemTableEh1;
    // Mode 4 is exempt from the electronic waybill check.
    if (session.ProviderMode != 4 && FieldText(courier, "group") != "热敏") {
        session.WaybillResult = 1;
        ShowMessage("请选用电子面单，普通面单可直接录入多个单号并用空格分隔！");
        return;
    }
    // The shop's courier differs from the selected one, so the branch is queried. A result of 1
    // ends the press with the window closed, and the waybill dialog shown unless Form6 is visible;
    // any other result goes on, and the 1 set here is cleared below.
    if (FieldText(session.ShopTable(), "快递") != FieldText(courier, "code")) {
        session.WaybillResult = 1;
        if (main.searchBranch() == 1) {
            if (!Form6->Visible()) Form12->Show();
            Close();
            return;
        }
    }
    session.WaybillResult = 0;
    if (!FindHeadRow(session)) return;
    ParcelRun run(*this, session, main);
    try {
        // Comes before Prepare, so the contents are in the order when the inputs are read.
        if (!CheckContents(session, main)) return;
        run.Prepare();
        // A count of one or less asks for one number.
        for (int index = 1; index <= std::max(ParcelCount, 1); ++index)
            if (!run.TakeParcel(index)) return;
    } catch (const std::exception& e) {
        // The parcels numbered so far stay with the order.
        session.WaybillResult = 1;
        if (const std::string text = UnexpectedFailure("multi-parcel request", e); !text.empty()) ShowMessage(text);
        return;
    }
    // Reached when each parcel has its number; the failures above leave the window open, apart
    // from the branch query.
    Close();
}
