/*
 * Builds the JSON that sends an order's sender, goods and recipient for a given waybill number,
 * and judges the reply. The request style decides the key spelling, which fields go out and how
 * the finished text is cleaned, so UpdateAccepted needs the same style the request was built with.
 */
#include "waybill/domain/UpdateRequest.h"

#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "waybill/domain/WaybillReply.h"

namespace qlk::waybill {

std::string BuildUpdateRequest(const ApplyInputs& in, const std::string& number, RequestStyle style) {
    const bool camel = style == RequestStyle::CpCodeCamel;
    const bool wp = style == RequestStyle::WpCode;
    const WaybillOrder& o = in.order;
    CompactJson json;
    json.Object();
    json.String(wp ? "wp_code" : camel ? "cpCode" : "cp_code", in.tmpl.code);
    if (style == RequestStyle::CpCode) json.String("brand_code", in.brandCode);
    json.String(camel ? "templateUrl" : "template_url",
                wp ? in.tmpl.pturl
                   : "http://" + in.cloudPrintHost +
                         "/cloudprint/template/getStandardTemplate.json?template_id=" + in.tmpl.did);
    json.Object("sender").String("phone", PhoneText(in.account.tel)).String("name", in.account.name).End();
    if (o.cod)
        json.Object(camel ? "logisticsServices" : "logistics_services")
            .Object("SVC-COD")
            .String("value", o.codAmount)
            .End()
            .End();
    const std::string goods =
        camel ? text::CutToBytes(o.contents, 100) : RequestContents(o.contents, style, kSingleRequest);
    json.Object(camel ? "packageInfo" : "package_info").Array("items").Object();
    // An empty total goes out as 0. The three closing calls end the item, the items array and the
    // package object.
    json.Literal("count", o.totalCount.empty() ? "0" : o.totalCount).String("name", goods).End().End().End();

    // When this holds, the address detail comes from pddRecipient in whatever style; phone and
    // name come from there only in the wp_code style.
    const bool pddShop = UsesPlatformReceiver(in, style);
    json.Object("recipient").Object("address");
    json.String("district", o.district).String("province", o.province);
    // A municipality's city goes out empty, while province and district are still sent.
    json.String("city", IsMunicipality(o.city) ? std::string() : o.city);
    json.String("detail", pddShop ? in.pddRecipient.address : o.detail).End();
    if (!wp)
        json.String("oaid", o.oaid).String("phone", PhoneText(o.tel)).String("name", o.name);
    else if (pddShop)
        json.String("phone", in.pddRecipient.phone).String("mobile", "").String("name", in.pddRecipient.name);
    else
        json.String("phone", o.phone).String("mobile", o.mobile).String("name", o.name);
    // Closes the recipient, which stayed open behind its address for the contact fields.
    json.End();
    json.String(camel ? "waybillCode" : "waybill_code", number).End();
    // The Pinduoduo router takes "+" as it is signed; the others lose "%", "&", "?" and
    // backslashes, the template address's "?" too.
    return wp ? json.Text() : StringReplace(FinalPass(json.Text(), false), "?", "");
}

bool UpdateAccepted(const std::string& reply, RequestStyle style) {
    // A page or noise in place of the provider's answer is no acceptance.
    if (!IsJsonObject(reply)) return false;
    // Only the first ten characters count: {"error... is refused, while in {"data":{"error... the
    // word starts at the eleventh and does not refuse the reply.
    if (Contains(std::string_view(reply).substr(0, 10), "error")) return false;
    // In the camelCase style a "false" anywhere in the reply refuses it, as in {"success":false};
    // the other styles ignore the word.
    return style != RequestStyle::CpCodeCamel || !Contains(reply, "false");
}

}  // namespace qlk::waybill
