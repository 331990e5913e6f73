#include "waybill/WaybillSources.h"

#include "core/Unit1.h"
#include "platform/data/ADO.h"
#include "platform/data/SqlFragment.h"
#include "platform/net/Deploy.h"
#include "platform/text/Gbk.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"

namespace qlk::waybill {

namespace {

std::string Text(TDataSet& row, const char* column) {
    TField* field = row.FindField(column);
    return field ? field->AsString() : std::string();
}

int Integer(TDataSet& row, const char* column) {
    TField* field = row.FindField(column);
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

}  // namespace

WaybillAccount ReadAccount(TDataSet& a) {
    WaybillAccount account;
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
    WaybillOrder o;
    o.rowId = r.FieldByName("id")->AsLargeInt();
    o.sendname = Text(r, "sendname");
    o.sendphone = Text(r, "sendphone");
    o.cod = r.FieldByName("cod")->AsBoolean();
    o.codAmount = Text(r, "代收金额");
    o.channel = Text(r, "channel");
    o.tradeNo = Text(r, "订单号");
    o.packageId = Text(r, "付款方式");
    o.totalCount = Text(r, "总数量");
    o.contents = Text(r, "内件信息");
    o.oaid = Text(r, "oaid");
    o.name = Text(r, "姓名");
    o.mobile = Text(r, "手机");
    o.phone = Text(r, "固话");
    o.tel = Text(r, "电话");
    o.country = Text(r, "国家");
    o.province = Text(r, "省");
    o.city = Text(r, "城市");
    o.district = Text(r, "区");
    o.detail = Text(r, "详细地址");
    o.address = Text(r, "地址");
    o.postcode = Text(r, "邮编");
    o.type = Text(r, "type");
    return o;
}

FreightValues ReadFreight() {
    const TForm5& d = *Form5;
    return {d.FreightWeight,  d.FreightVolume, d.FreightDelivery, d.FreightPayment,   d.FreightProduct,
            d.FreightReceipt, d.Edit7->Text(), d.Edit8->Text(),   d.ComboBox6->Text()};
}

PddRecipient ReadPddRecipient(TADOQuery& scratch, const std::string& tradeNo) {
    scratch.Close();
    scratch.SetSQL(SqlFragment("select tname,phon,addr,addrs from recent where tid=?", {Variant(tradeNo)}));
    scratch.Open();
    PddRecipient r;
    if (scratch.IsEmpty()) return r;
    r.name = Text(scratch, "tname");
    r.phone = Text(scratch, "phon");
    r.address = Text(scratch, "addr");
    if (r.address.empty()) r.address = Text(scratch, "addrs");
    return r;
}

ApplyInputs CurrentInputs(TForm1& main) {
    ApplyInputs in;
    in.account = ReadAccount(*main.ADOTable1);
    in.tmpl = ReadTemplate(*Form2->MemTableEh1);
    in.order = ReadOrder(*main.ADOQuery1);
    in.freight = ReadFreight();
    in.brandCode = main.BrandCode;
    if (main.ProviderMode == 4 && in.account.ver == 2)
        in.pddRecipient = ReadPddRecipient(*main.ADOQuery3, in.order.tradeNo);
    in.cloudPrintHost = Deploy().GatewayHost("cloudprint");
    return in;
}

PostcodeLookup LookUpPostcode(TADOQuery& scratch, const WaybillOrder& order) {
    scratch.Close();
    scratch.SetSQL(SqlFragment("select 邮编,地区 from code where 省份=? and ", {Variant(order.province)}) +
                   SqlContains("城市", order.city) + " order by rowid");
    scratch.Open();
    PostcodeLookup lookup;
    // A province and city the table does not know: the service still needs a postcode.
    if (scratch.IsEmpty()) {
        lookup.postcode = "100000";
        return lookup;
    }
    const std::string district = text::SubBytes(order.district, 1, 4);
    bool matched = false;
    for (scratch.First(); !scratch.Eof(); scratch.Next()) {
        if (text::SubBytes(Text(scratch, "地区"), 1, 4) == district) {
            matched = true;
            break;
        }
        ++lookup.districtIndex;
    }
    if (!matched || Text(scratch, "邮编").empty()) scratch.First();
    lookup.postcode = Text(scratch, "邮编");
    lookup.found = !lookup.postcode.empty();
    // A region without a postcode keeps the order's own.
    if (!lookup.found) lookup.postcode = order.postcode;
    return lookup;
}

std::string AddressWithPostcode(const std::string& detail, const std::string& postcode) {
    const std::string head = text::SubBytes(postcode, 1, 3);
    if (detail.find("，" + head) != std::string::npos || detail.find("(" + head) != std::string::npos ||
        detail.find(postcode) != std::string::npos)
        return {};
    return detail + " " + postcode;
}

}  // namespace qlk::waybill
