#include "waybill/WaybillSteps.h"

#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "shops/Unit2.h"
#include "waybill/WaybillSources.h"

namespace qlk::waybill {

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
        prepared.text = FinalPass(BuildApplyRequest(in, *style, form), *style == RequestStyle::CpCodeCamel);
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
    prepared.text = FinalPass(BuildExpressDataRequest(in, postcode, form), true);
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

std::string TemplateTabCaption(TForm1& main) {
    TTabControl& tabs = *main.TabControl1;
    const int index = tabs.TabIndex();
    return index >= 0 && index < tabs.Tabs()->Count() ? tabs.Tabs()->Strings(index) : std::string();
}

}  // namespace qlk::waybill
