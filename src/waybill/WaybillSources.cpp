/*
 * Copies the current account, template, order and freight values out of datasets and form controls
 * into plain structures for a waybill request. CurrentInputs ties the readers together and adds
 * the Pinduoduo recipient where the request needs it. Each reader takes the row its dataset stands
 * on, so the caller must position the tables first. Because forms are read directly, this belongs
 * on the UI thread.
 */
#include "waybill/WaybillSources.h"

#include "core/domain/Session.h"
#include "platform/data/ADO.h"
#include "platform/data/SqlFragment.h"
#include "platform/net/Deploy.h"
#include "platform/text/Gbk.h"
#include "shops/Unit2.h"
#include "waybill/Unit12.h"
#include "waybill/domain/NumberRequest.h"

namespace qlk::waybill {

namespace {

std::string Text(TDataSet& row, const char* column) {
    // FindField returns null for an unknown column where FieldByName would raise an error, so a
    // table lacking a column gives an empty text.
    TField* field = row.FindField(column);
    return field ? field->AsString() : std::string();
}

int Integer(TDataSet& row, const char* column) {
    TField* field = row.FindField(column);
    // A missing column and a null value both read as 0, so callers cannot tell either from a
    // stored 0.
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

}  // namespace

WaybillAccount ReadAccount(TDataSet& a) {
    WaybillAccount account;
    // A closed or empty table gives an account with its default values, not an error. ReadTemplate
    // does the same.
    if (!a.Active() || a.IsEmpty()) return account;
    account.courier = Text(a, "快递");
    account.district = Text(a, "区县");
    account.province = Text(a, "省");
    account.town = Text(a, "街道");
    account.city = Text(a, "城市");
    account.detail = Text(a, "详址");
    account.name = Text(a, "姓名");
    account.mobile = Text(a, "手机");
    account.phone = Text(a, "固话");
    account.tel = Text(a, "电话");
    account.postcode = Text(a, "邮编");
    account.sellerId = Text(a, "seller_id");
    account.sess = Text(a, "sess");
    account.sesst = Text(a, "sesst");
    account.ver = Integer(a, "ver");
    return account;
}

WaybillTemplate ReadTemplate(TDataSet& templates) {
    WaybillTemplate t;
    if (!templates.Active() || templates.IsEmpty()) return t;
    t.name = Text(templates, "name");
    t.id = Text(templates, "id");
    t.code = Text(templates, "code");
    t.numbo = Text(templates, "numbo");
    t.did = Text(templates, "did");
    t.pturl = Text(templates, "pturl");
    t.wpid = Text(templates, "wpid");
    t.typtext1 = Text(templates, "typtext1");
    t.typtext2 = Text(templates, "typtext2");
    t.typtext3 = Text(templates, "typtext3");
    t.zjid = Integer(templates, "zjid");
    return t;
}

WaybillOrder ReadOrder(TDataSet& r) {
    // The row is captured by reference and its columns are fetched on request, so the dataset must
    // stay on this row while OrderFrom runs. A missing column arrives as an empty Variant.
    return OrderFrom([&r](const char* column) {
        TField* field = r.FindField(column);
        return field ? field->Value() : Variant();
    });
}

FreightValues ReadFreight() {
    const FreightFragments& f = Form12->Freight;
    const FreightControls d = PrintDialogFreight();
    // The nine values are assigned by position and must follow the member order of FreightValues.
    // Six come from the fragments kept in Form12, the last three from the print dialog's controls.
    return {f.weight,  f.volume,        f.delivery,      f.payment,          f.product,
            f.receipt, d.Edit7->Text(), d.Edit8->Text(), d.ComboBox6->Text()};
}

ApplyInputs CurrentInputs(qlk::core::Session& session) {
    ApplyInputs in;
    in.account = ReadAccount(session.ShopTable());
    in.tmpl = ReadTemplate(*Form2->MemTableEh1);
    in.order = ReadOrder(session.ListQuery());
    in.freight = ReadFreight();
    in.brandCode = session.BrandCode;
    // This test reads the account, template and order filled in above, so it has to come after
    // them. The recipient is looked up by trade number for mode 4 only.
    if (UsesPlatformReceiver(in, RequestStyle::WpCode) && session.ProviderMode == 4) {
        in.pddRecipient = ReadPddRecipient(session.OrderConnection(), in.order.tradeNo);
        // The flag is only ever raised here; a value that ReadOrder already set stays as it is.
        if (OwnRecipientStandsIn(in.order, in.pddRecipient)) in.order.ownRecipient = true;
    }
    in.cloudPrintHost = CloudPrintHost();
    return in;
}

std::string CloudPrintHost() {
    // A deployment may name the host apart; otherwise it is the cloud-print site's.
    const std::string named = Deploy().Value("gateways", "cloudprint", "");
    if (!named.empty()) return CheckedDeployHost(named, "[gateways] cloudprint");
    // Without a cloud-print site of its own, the maker's web site serves it.
    std::string site = Deploy().Value("service", "cloudprint", "");
    if (site.empty()) site = Deploy().WebSite();
    // Only a scheme at the very start is removed, since the host must be bare before the cut at
    // the first slash below.
    for (const char* scheme : {"http://", "https://"})
        if (site.rfind(scheme, 0) == 0) site = site.substr(std::string(scheme).size());
    // A remainder of host:8080/app gives host:8080. Without a slash, find returns npos and the
    // whole text is kept.
    return site.substr(0, site.find('/'));
}

}  // namespace qlk::waybill
