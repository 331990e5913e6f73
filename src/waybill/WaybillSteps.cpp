#include "waybill/WaybillSteps.h"

#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "printing/Unit5.h"
#include "platform/vcl/Dialogs.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "waybill/WaybillSources.h"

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
    TForm5& print = *Form5;
    if (numbo == "PD") {
        print.FreightReceipt = receipt.ItemIndex() < 1 ? "" : ",\"RECEIPT-TYPE\":{\"value\":\"401\"}";
        print.FreightCargo = cargo.ItemIndex() < 1 ? "" : ",\"CARGO-TYPE\":{\"value\":\"301\"}";
    } else {
        print.FreightReceipt = receipt.ItemIndex() < 1 ? "" : ",\"SVC-YDKY-DELIVERY-RECEIPT\":{\"value\":\"SIGNED\"}";
        print.FreightCargo = cargo.Text();
        Pick(print.FreightDelivery, print.ComboBox2->ItemIndex(), {"SEND", "SELF", "FLOOR"});
        Pick(print.FreightProduct, print.ComboBox3->ItemIndex(),
             {"STANDARD_EXPRESS", "YDKY-PROMISED-DELIVERY", "YDKY-YUE-PROMISED-DELIVERY", "YDKY-168"});
        Pick(print.FreightPayment, print.ComboBox7->ItemIndex(), {"RECEIVER-PAY", "MONTHLY-PAY", "CASH"});
    }
    print.FreightWeight = ScaledNumber(print.Edit5->Text(), 1000);
    print.FreightVolume = ScaledNumber(print.Edit6->Text(), 1000000);
}

void ExplainRefusal(TForm1& main, const std::string& reply, RefusalWording wording) {
    TDataSet& order = *main.ADOQuery1;
    main.WaybillResult = 1;
    const bool pddParcel = wording == RefusalWording::PddParcel;
    const RefusalCause cause =
        ClassifyRefusal(reply, order.FieldByName("省")->AsString(), order.FieldByName("详细地址")->AsString());
    if (pddParcel && cause == RefusalCause::Other &&
        (reply.find("不能超越母件总数") != std::string::npos ||
         reply.find("INCONSISTENT TOTAL PACKAGES COUNT") != std::string::npos)) {
        Application->MessageBox("新母件总数与原母件数不符，请取消单号后重试！", "提示信息", MB_OK);
        return;
    }
    switch (cause) {
    case RefusalCause::ProvinceMissing:
        ShowMessage("单号获取失败！省份必须输入。");
        main.MenuItem3Click(nullptr);
        break;
    case RefusalCause::AddressMissing:
        ShowMessage("单号获取失败！具体地址必须输入。");
        main.MenuItem3Click(nullptr);
        break;
    case RefusalCause::NumbersUsedUp:
        ShowMessage("单号获取失败！请检查可用单号数量。");
        main.N3Click(nullptr);
        break;
    case RefusalCause::SenderAddressChanged:
        main.waybserch();
        ShowMessage("发货地址已更改，请重试！");
        break;
    case RefusalCause::InvalidSession:
        ShowMessage(pddParcel ? "首次使用或使用期限已到，需在基础设置中-获取电子面单授权。"
                              : "首次使用或使用期限已到，需在基础设置中获取电子面单授权。");
        break;
    case RefusalCause::AuthorisationFailed: {
        Application->MessageBox("软件非淘电子面单授权失效，请在基础设置中重新获取电子面单授权！", "提示信息", MB_OK);
        TDataSet& account = *main.ADOTable1;
        // Only the single order sets an account without tokens up anew.
        if (wording == RefusalWording::SingleOrder && account.FieldByName("sess")->AsString().empty() &&
            account.FieldByName("sesst")->AsString().empty())
            main.SpeedButton7->Click();
        else
            Form31->SpeedButton5->Click();
        break;
    }
    case RefusalCause::Other: ShowMessage(reply); break;
    }
}

std::string ComposeContents(TForm1& main, TDataSet& row) {
    std::string text;
    if (main.CheckBox40->Checked()) text = row.FieldByName("品名")->AsString();
    if (main.CheckBox41->Checked()) text += " " + row.FieldByName("规格")->AsString();
    if (main.CheckBox42->Checked()) text += row.FieldByName("商家编码")->AsString();
    if (main.CheckBox43->Checked()) text += "*" + row.FieldByName("数量")->AsString();
    return text.empty() ? "001" : text;
}

PreparedRequest PrepareRequest(TForm1& main, ApplyInputs in, const RequestForm& form) {
    TDataSet& order = *main.ADOQuery1;
    in.order = ReadOrder(order);
    const std::optional<RequestStyle> style = StyleOf(main.ProviderMode);
    PreparedRequest prepared;
    prepared.refusal = MissingRequestValue(in, !style);
    if (!prepared.refusal.empty()) return prepared;
    if (style) {
        if (*style == RequestStyle::WpCode && in.account.ver == 2)
            in.pddRecipient = ReadPddRecipient(*main.ADOQuery3, in.order.tradeNo);
        std::string text = BuildApplyRequest(in, *style, form);
        // A parcel's request loses "+" where the peer would read it as a blank.
        if (form.parcelForm && *style == RequestStyle::CpCodeCamel) text = StringReplace(text, "+", "");
        prepared.text = FinalPass(text, *style == RequestStyle::CpCodeCamel);
        return prepared;
    }
    std::string postcode = in.order.postcode;
    if (IsPostalCourier(in.account.courier)) {
        const PostcodeLookup lookup = LookUpPostcode(*main.ADOQuery3, in.order);
        prepared.districtIndex = lookup.districtIndex;
        postcode = lookup.postcode;
        // Only a postcode the region table holds goes into the order; a guess stays in the request.
        if (lookup.found) {
            qlk::orders::FieldValues values{{"邮编", Variant(postcode)}};
            const std::string detail = AddressWithPostcode(in.order.detail, postcode);
            if (!detail.empty()) {
                in.order.detail = detail;
                values.emplace_back("详细地址", Variant(detail));
                values.emplace_back("地址", Variant(in.order.address + " " + postcode));
            }
            StoreOrderValues(main, values, false);
        }
    }
    std::string text = BuildExpressDataRequest(in, postcode, form);
    if (form.parcelForm) text = StringReplace(text, "+", "");
    prepared.text = FinalPass(text, true);
    return prepared;
}

qlk::orders::FieldValues NumberedValues(TForm1& main, const std::optional<std::string>& number, const Routing& routing,
                                        const std::string& wpid) {
    qlk::orders::FieldValues values;
    // Several parcels' numbers stay: the parcel count lives in 重量.
    if (number && main.ADOQuery1->FieldByName("重量")->AsFloat() < 2) values.emplace_back("快递单号", Variant(*number));
    values.emplace_back("快递", Variant(TemplateTabCaption(main)));
    values.emplace_back("cpcode", Variant(wpid));
    const std::pair<const char*, const std::optional<std::string>*> columns[] = {
        {"集包地编码", &routing.consolidationCode},
        {"集包地", &routing.consolidation},
        {"目的地", &routing.destination},
        {"目的地编码", &routing.destinationCode},
    };
    for (const auto& [column, value] : columns)
        if (*value) values.emplace_back(column, Variant(**value));
    return values;
}

void StoreOrderValues(TForm1& main, const qlk::orders::FieldValues& values, bool mirror) {
    TDataSet& order = *main.ADOQuery1;
    const Variant id = order.FieldByName("id")->Value();
    order.Edit();
    for (const auto& [column, value] : values) order.FieldByName(column)->SetValue(value);
    order.Post();
    TDataSet& buffer = *main.MemTableEh1;
    if (!mirror || !buffer.Active() || !buffer.Locate("id", id)) return;
    buffer.Edit();
    for (const auto& [column, value] : values) buffer.FieldByName(column)->SetValue(value);
    buffer.Post();
}

std::string UnexpectedFailure(const char* where, const std::exception& e) {
    qlk::os::LogSwallowed(where, e);
    // A missing deployment key names itself in the program's words.
    if (const auto* missing = dynamic_cast<const EDeployKeyMissing*>(&e)) return missing->Message();
    return "单号获取失败！订单数据无法读写，请点击查询刷新列表后重试。";
}

bool FindHeadRow(TForm1& main) {
    TDataSet& buffer = *main.MemTableEh1;
    TDataSet& orders = *main.ADOQuery1;
    if (!buffer.Active() || buffer.IsEmpty() || !orders.Active()) return false;
    // Found by its number, not by its place: the list may be sorted so the head is not just above.
    if (buffer.FieldByName("gid")->AsInteger() > 1) return orders.Locate("订单号", buffer.FieldByName("tid")->Value());
    return orders.Locate("id", buffer.FieldByName("id")->Value());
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
    // The template query stands on the window's current template, as the template tree keeps it.
    query.SetRecNo(memory.RecNo());
}

std::string TemplateTabCaption(TForm1& main) {
    TTabControl& tabs = *main.TabControl1;
    const int index = tabs.TabIndex();
    return index >= 0 && index < tabs.Tabs()->Count() ? tabs.Tabs()->Strings(index) : std::string();
}

}  // namespace qlk::waybill
