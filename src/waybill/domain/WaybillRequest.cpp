/*
 * Writes the JSON messages that ask for a waybill number: one builder serves the three provider
 * styles, another the express-data service. Text is appended directly through CompactJson, which
 * tracks commas and closing brackets, so members appear in the order of the calls and each opened
 * level needs its End. Values placed without quotes are not checked while writing, so
 * MissingRequestValue has to pass first. The builders return the message before FinalPass, which
 * works on the finished text. The remaining functions decide whose recipient data is used and
 * translate modes, couriers and cities.
 */
#include "waybill/domain/WaybillRequest.h"

#include "contents/domain/MergedOrder.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace qlk::waybill {

namespace {

constexpr std::size_t kContentsBytes = 128;

// A text written without quotes must be a plain number, or the member ends the JSON text.
bool IsPlainNumber(const std::string& text) {
    double ignored = 0;
    // The character test comes first because a bare comma, bracket or quote would change the
    // structure of the message whatever the number parser accepts: "12" passes, "1,2" and an empty
    // text do not.
    return !text.empty() && text.find_first_of(",}]\" ") == std::string::npos && TryStrToFloat(text, ignored);
}

// Both tables below fill these fields by position, so a new field needs its entry at the same
// place in each.
struct StyleKeys {
    const char* needEncrypt;
    const char* courier;
    const char* dtos;
    const char* templateUrl;
    const char* userId;
    const char* objectId;
    const char* services;
    const char* orderInfo;
    const char* channels;
    const char* tradeOrders;
    const char* packageInfo;
};

// Also used by the WpCode style, which differs only in its courier key.
const StyleKeys kSnake{
    "need_encrypt",       "cp_code",    "trade_order_info_dtos", "template_url",     "user_id",     "object_id",
    "logistics_services", "order_info", "order_channels_type",   "trade_order_list", "package_info"};
const StyleKeys kCamel{
    "needEncrypt",       "cpCode",    "tradeOrderInfoDtos", "templateUrl",    "userId",     "objectId",
    "logisticsServices", "orderInfo", "orderChannelsType",  "tradeOrderList", "packageInfo"};

// Adds a member such as "SVC-COD":{"value":"5"} to the object that is open at the time.
void Service(CompactJson& json, const char* name, const std::string& value) {
    json.Object(name).String("value", value).End();
}

// The freight services a freight template's dto carries, after any cash-on-delivery service.
enum class FreightServices { None, Chosen, Fixed };

FreightServices FreightServicesOf(RequestStyle style, const std::string& id) {
    // The ids are compared whole, with the prefix in front: WpCode knows "pddydky0", the snake
    // style "ydky0".
    const std::string prefix = style == RequestStyle::WpCode ? "pdd" : "";
    if (style == RequestStyle::CpCodeCamel) return FreightServices::None;
    if (id == prefix + "ydkycn-2" || id == prefix + "ydky0") return FreightServices::Chosen;
    if (id == prefix + "ymddky0") return FreightServices::Fixed;
    return FreightServices::None;
}

void WriteFixedServices(CompactJson& json, const FreightValues& f) {
    Service(json, "SVC-DELIVERY-TYPE", "1");
    Service(json, "PAYMENT-TYPE", "1");
    Service(json, "SVC-TRANSPORT-TYPE", "CP02");
    Service(json, "SVC-INSURE", f.insure);
    // Written as it stands, so the receipt text must be empty or bring its own leading comma.
    json.Fragment(f.receipt);
}

// A Pinduoduo freight template's parcels carry their own services beside any cash on delivery.
void WriteParcelServices(CompactJson& json, const char* key, const ApplyInputs& in) {
    const ParcelInputs& p = in.parcel;
    if (in.order.cod) json.Object(key).Object("SVC-COD").String("value", in.order.codAmount).End().End();
    const FreightServices freight = FreightServicesOf(RequestStyle::WpCode, in.tmpl.id);
    if (freight == FreightServices::Fixed) {
        json.Object(key);
        WriteFixedServices(json, in.freight);
        json.End();
    }
    if (freight != FreightServices::Chosen) return;
    json.Object(key);
    // The indexes are turned into codes by text: delivery index 2 gives "102", product index 0
    // gives "1", business index 1 gives "201".
    Service(json, "DELIVERY-TYPE", "10" + std::to_string(p.deliveryIndex));
    Service(json, "PRODUCT-TYPE", std::to_string(p.productIndex + 1));
    Service(json, "INSURE", in.freight.insure);
    Service(json, "BUSINESS-TYPE", "20" + std::to_string(p.businessIndex));
    // Only a ready fragment: a cargo kind written as text would end the object.
    if (in.freight.cargo.rfind(",", 0) == 0) json.Fragment(in.freight.cargo);
    json.Fragment(in.freight.receipt);
    json.End();
}

void WriteServices(CompactJson& json, const char* key, const ApplyInputs& in, RequestStyle style,
                   const RequestForm& form) {
    if (form.parcelForm && style == RequestStyle::WpCode) return WriteParcelServices(json, key, in);
    const FreightServices freight = FreightServicesOf(style, in.tmpl.id);
    // With nothing to write the member is left out altogether, not sent as an empty object.
    if (!in.order.cod && freight == FreightServices::None) return;
    // One object: a peer that keeps the last of two same-named members would lose SVC-COD.
    json.Object(key);
    if (in.order.cod) Service(json, "SVC-COD", in.order.codAmount);
    const FreightValues& f = in.freight;
    if (freight == FreightServices::Chosen) {
        Service(json, "SVC-YDKY-DELIVERY-TYPE", f.delivery);
        Service(json, "SVC-YDKY-PAYMENT-TYPE", f.payment);
        Service(json, "SVC-YDKY-PRODUCT-TYPE", f.product);
        Service(json, "SVC-INSURE", f.insure);
        Service(json, "SVC-YDKY-BIZ-TYPE", "ECOMMERCE");
        json.Fragment(f.receipt);
    } else if (freight == FreightServices::Fixed) {
        WriteFixedServices(json, f);
    }
    json.End();
}

// Opens and closes its own "sender" object, so it is called while the parent object is open. The
// address comes from the account in both cases; `accountSender` decides only whose name and phone
// follow.
void WriteSender(CompactJson& json, const ApplyInputs& in, bool accountSender) {
    const WaybillAccount& a = in.account;
    json.Object("sender").Object("address");
    json.String("district", a.district).String("province", a.province).String("town", a.town);
    json.String("city", a.city).String("detail", a.detail).End();
    if (accountSender) {
        json.String("phone", PhoneText(a.tel)).String("name", a.name);
    } else {
        const WaybillOrder& o = in.order;
        // The order's own sender name and phone each replace the account's separately, so an order
        // may set just one of them.
        json.String("name", o.sendname.empty() ? a.name : o.sendname);
        json.String("mobile", PhoneText(o.sendphone.empty() ? a.mobile : o.sendphone));
        // Once the order brings its own phone, the account's landline is blanked, so that the two
        // senders' numbers do not mix.
        json.String("phone", o.sendphone.empty() ? PhoneText(a.phone) : std::string());
    }
    json.End();
}

void WriteAddress(CompactJson& json, const WaybillOrder& o, const std::string& city, bool withTown,
                  const std::string& detail) {
    json.Object("address").String("district", o.district).String("province", o.province).String("city", city);
    if (withTown) json.String("town", "");
    json.String("detail", detail).End();
}

void WriteRecipient(CompactJson& json, const ApplyInputs& in, RequestStyle style, const RequestForm& form) {
    const WaybillOrder& o = in.order;
    // The parcel form sends the city unchanged, municipalities included, and one phone instead of
    // a mobile and a landline.
    if (form.parcelForm) {
        json.Object("recipient");
        if (style != RequestStyle::WpCode) json.String("oaid", o.oaid);
        json.String("phone", PhoneText(o.tel)).String("name", o.name);
        WriteAddress(json, o, o.city, true, o.detail);
        json.End();
        return;
    }
    // A municipality's city is sent empty, since the province names it already: "北京市" becomes "".
    // In the WpCode style this happens only when the form asks for it.
    const bool emptiesMunicipality = style != RequestStyle::WpCode || form.municipalityInWpStyle;
    const std::string city = emptiesMunicipality && IsMunicipality(o.city) ? std::string() : o.city;
    json.Object("recipient");
    if (style == RequestStyle::WpCode) {
        if (UsesPlatformReceiver(in, style)) {
            // The platform's own recipient texts of a Pinduoduo shop.
            json.String("mobile", "").String("phone", in.pddRecipient.phone).String("name", in.pddRecipient.name);
            WriteAddress(json, o, city, true, in.pddRecipient.address);
        } else {
            json.String("mobile", o.mobile).String("phone", o.phone).String("name", o.name);
            WriteAddress(json, o, city, true, o.detail);
        }
    } else if (o.oaid.empty()) {
        json.String("oaid", "")
            .String("mobile", PhoneText(o.mobile))
            .String("phone", PhoneText(o.phone))
            .String("name", o.name);
        WriteAddress(json, o, city, true, o.detail);
    } else {
        // With an oaid neither phone number is written and the address detail is empty; only the
        // region and, unless the form blanks it, the name go along.
        json.String("oaid", o.oaid).String("name", form.emptyNameWithOaid ? std::string() : o.name);
        WriteAddress(json, o, city, false, "");
    }
    json.End();
}

}  // namespace

// ---- CompactJson

void CompactJson::Key(std::string_view key) {
    // The flag says that the innermost level is still empty: its first member gets no comma, each
    // later one does. An empty key stands for an array element, which has a comma but no name.
    if (!open_.back()) out_ += ',';
    open_.back() = false;
    if (key.empty()) return;
    out_ += quote_;
    out_ += key;
    out_ += quote_;
    out_ += ':';
}

CompactJson& CompactJson::Object(std::string_view key) {
    // No level is open around the root, so it takes neither comma nor key and must not go through
    // Key.
    if (closers_.empty() && out_.empty()) {
        out_ += '{';
    } else {
        Key(key);
        out_ += '{';
    }
    closers_.push_back('}');
    open_.push_back(true);
    return *this;
}

CompactJson& CompactJson::Array(std::string_view key) {
    Key(key);
    out_ += '[';
    closers_.push_back(']');
    open_.push_back(true);
    return *this;
}

// Needs an open level: both stacks are popped together, and calling it once too often is undefined
// behaviour.
CompactJson& CompactJson::End() {
    out_ += closers_.back();
    closers_.pop_back();
    open_.pop_back();
    return *this;
}

// The value is cleaned but the key is written as given, so keys must be plain names.
CompactJson& CompactJson::String(std::string_view key, std::string_view value) {
    Key(key);
    out_ += quote_;
    out_ += CleanValue(value, quote_);
    out_ += quote_;
    return *this;
}

// Written without quotes or cleaning: for true, false and texts known to be numbers.
CompactJson& CompactJson::Literal(std::string_view key, std::string_view text) {
    Key(key);
    out_ += text;
    return *this;
}

// Adds no comma and leaves the level's flag alone. It therefore belongs after a member of the same
// object; as the first thing in one, the next member would follow without a comma.
CompactJson& CompactJson::Fragment(std::string_view text) {
    out_ += text;
    return *this;
}

// Quotes and control characters are dropped, not escaped, because FinalPass strips backslashes and
// would undo an escape. The cast to unsigned keeps the bytes of Chinese characters, which are
// negative where char is signed.
std::string CleanValue(std::string_view value, char quote) {
    std::string clean;
    clean.reserve(value.size());
    for (char c : value)
        if (c != quote && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
    return clean;
}

// ---- requests

std::string PhoneText(std::string_view text) {
    // Shortens a list of numbers without sending half of one. "12345678901/0571-1234567" has 24
    // bytes; the cut at 20 falls inside the second number, so the text goes back to the slash and
    // gives "12345678901".
    const std::string cut = text::CutToBytes(text, 20);
    if (cut.size() >= text.size()) return cut;
    auto separates = [](char c) { return c == ' ' || c == '/' || c == ','; };
    // The cut fell exactly at the end of a number, so all of it can stay.
    if (separates(text[cut.size()])) return Trim(cut);
    std::size_t end = cut.size();
    while (end > 0 && !separates(cut[end - 1])) --end;
    // `end` is the 1-based position of the last separator, which is left out. A text without a
    // separator keeps the plain cut.
    return end == 0 ? cut : Trim(cut.substr(0, end - 1));
}

std::string RequestContents(std::string_view contents, RequestStyle style, const RequestForm& form) {
    std::string text(contents);
    // Replaced before the cut, because a full-width sign takes more bytes than the plain one and
    // would push a text already cut past the limit.
    if (form.contentsFullWidthBeforeCut) text = StringReplace(StringReplace(text, "&", "＆"), "%", "％");
    if (style == RequestStyle::WpCode && !form.parcelForm) text = StringReplace(text, "+", "＋");
    text = StringReplace(text, "\"", form.contentsQuote);
    return text::CutToBytes(text, kContentsBytes);
}

// To be called before the builders, which write these values bare. An empty result means that
// nothing is missing; the express-data message has no seller id, so that one is not asked for
// there.
std::string MissingRequestValue(const ApplyInputs& in, bool expressData) {
    if (!expressData && !IsPlainNumber(in.account.sellerId))
        return "电子面单账号缺少卖家编号，无法获取单号！请在店铺授权管理中重新授权该店铺后再试。";
    if (!IsPlainNumber(in.order.totalCount)) return "订单缺少商品总数量，无法获取单号！请修改订单，填写数量后再试。";
    return {};
}

std::string BuildApplyRequest(const ApplyInputs& in, RequestStyle style, const RequestForm& form) {
    const bool camel = style == RequestStyle::CpCodeCamel;
    const bool wp = style == RequestStyle::WpCode;
    const StyleKeys& k = camel ? kCamel : kSnake;
    // The WpCode style takes the account as sender only in the parcel form.
    const bool accountSender = form.accountSender && (!wp || form.parcelForm);
    const WaybillTemplate& t = in.tmpl;
    const WaybillOrder& o = in.order;

    CompactJson json;
    json.Object();
    // WpCode asks for encryption in any case. The other styles do so for a template id containing
    // "cn" or a positive zjid, but not when the account is the sender outside the parcel form.
    const bool encrypt = wp || ((!accountSender || form.parcelForm) && (Contains(t.id, "cn") || t.zjid > 0));
    json.Literal(k.needEncrypt, encrypt ? "true" : "false");
    json.String(wp ? "wp_code" : k.courier, in.account.courier);
    if (style == RequestStyle::CpCode) json.String("brand_code", in.brandCode);
    WriteSender(json, in, accountSender);

    json.Array(k.dtos).Object();
    const std::string host = "http://" + in.cloudPrintHost;
    if (wp)
        json.String(k.templateUrl, t.pturl);
    else if (camel || accountSender)
        json.String(k.templateUrl, host + "/cloudprint/template/getStandardTemplate.json?template_id=" + t.did);
    else
        json.String(k.templateUrl, host + "/template/standard/" + t.did);
    // Bare, as the order's total count is further down: both rely on the check in
    // MissingRequestValue.
    json.Literal(k.userId, in.account.sellerId);
    json.String(k.objectId, "1");
    WriteServices(json, k.services, in, style, form);
    // The empty key makes the trade number an element of the list; the two Ends close the list and
    // the order info.
    json.Object(k.orderInfo).String(k.channels, o.channel).Array(k.tradeOrders).String("", o.tradeNo).End().End();

    const std::string singleId = o.packageId.empty() ? "1" : o.packageId;
    if (form.parcelForm) {
        // The snake style numbers a single parcel too; the others keep the single-order id.
        const int fromCount = style == RequestStyle::CpCode ? 1 : 2;
        // With one parcel, the snake style sends its index and the other two send singleId; from
        // two parcels on, all three send the index.
        const bool numbered = in.parcel.count >= fromCount;
        json.Object(k.packageInfo).String("id", numbered ? std::to_string(in.parcel.index) : singleId);
        // The count text is checked here because MissingRequestValue does not look at it; if it is
        // no number, the member is left out.
        if (!camel && numbered && Contains(t.id, "ky0") && IsPlainNumber(in.parcel.countText))
            json.Literal("total_packages_count", in.parcel.countText);
    } else {
        json.Object(k.packageInfo).String("id", singleId);
        if (!camel && Contains(t.id, "ky0")) json.Literal("total_packages_count", "1");
    }
    if (!camel) {
        // Volume and weight go in unquoted and unchecked, so the caller must supply number texts.
        json.Literal("volume", in.freight.volume).Literal("weight", in.freight.weight);
        json.String("packaging_description", in.freight.packaging).String("goods_description", in.freight.cargo);
    }
    json.Array("items").Object().Literal("count", o.totalCount);
    // The three Ends close the item, the item list and the package info, which leaves the parent
    // object open for the recipient.
    json.String("name", RequestContents(o.contents, style, form)).End().End().End();

    WriteRecipient(json, in, style, form);
    json.End().End().End();
    return json.Text();
}

std::string BuildExpressDataRequest(const ApplyInputs& in, const std::string& postcode, const RequestForm& form) {
    const WaybillAccount& a = in.account;
    const WaybillTemplate& t = in.tmpl;
    const WaybillOrder& o = in.order;
    // Single quotes delimit this message, so a double quote in a value stays and an apostrophe is
    // dropped.
    CompactJson json('\'');
    json.Object();
    json.String("ShipperCode", a.courier).String("CustomerName", t.typtext1).String("CustomerPwd", t.typtext2);
    json.String("MonthCode", t.typtext2).String("SendSite", t.typtext3);
    json.Literal("ExpType", "1").Literal("IsNotice", "1");
    json.Object("Sender").String("ExpAreaName", a.district).String("ProvinceName", a.province);
    json.String("CityName", a.city).String("Address", a.detail);
    // The form picks the sender's numbers: mobile and tel for parcels, tel alone for the account
    // sender, otherwise mobile and phone.
    if (form.parcelForm) {
        json.String("Mobile", a.mobile).String("Tel", PhoneText(a.tel));
    } else if (form.accountSender) {
        json.String("Tel", PhoneText(a.tel));
    } else {
        json.String("Mobile", a.mobile).String("Tel", PhoneText(a.phone));
    }
    json.String("Name", a.name).String("PostCode", a.postcode).End();
    // The manual order form stores "d2" for freight the recipient pays.
    json.Literal("PayType", o.type == "d2" ? "2" : "1");
    // Each parcel of several has a code of its own: the service gives a code's number again.
    const bool parcel = form.parcelForm && in.parcel.count >= 2;
    // Courier, phone and trade number joined: "YTO", "12345678901" and "T9" give
    // "YTO12345678901T9", and parcel 2 of 3 adds a "2". A single parcel adds the order's package
    // id instead, which may be empty.
    json.String("OrderCode", text::CutToBytes(a.courier, 3) + text::CutToBytes(a.tel, 11) + o.tradeNo +
                                 (parcel ? std::to_string(in.parcel.index) : o.packageId));
    json.Object("Receiver");
    if (form.expressReceiverTel) {
        json.String("Tel", PhoneText(o.tel));
    } else {
        json.String("mobile", PhoneText(o.mobile)).String("Tel", PhoneText(o.phone));
    }
    json.String("Name", o.name).String("ExpAreaName", o.country.empty() ? o.district : o.country);
    json.String("ProvinceName", o.province).String("CityName", o.city).String("Address", o.detail);
    json.String("PostCode", postcode).End();
    std::string goods = o.contents;
    if (form.contentsFullWidthBeforeCut) goods = StringReplace(StringReplace(goods, "&", "＆"), "%", "％");
    // Cleaned before the cut, so that dropped characters do not use up the byte limit; the
    // cleaning inside String then finds nothing more to remove.
    goods = text::CutToBytes(CleanValue(goods, '\''), kContentsBytes);
    json.Array("Commodity").Object().String("GoodsName", goods).End().End();
    json.Literal("Quantity", o.totalCount).Literal("IsReturnPrintTemplate", "0").End();
    return json.Text();
}

// Runs over the whole message, names and addresses included, not just the values. No escape
// sequence survives it.
std::string FinalPass(std::string text, bool fullWidthPlus) {
    if (fullWidthPlus) text = StringReplace(text, "+", "＋");
    text = StringReplace(text, "%", "％");
    text = StringReplace(text, "&", "＆");
    return StringReplace(text, "\\", "");
}

std::string MissingRecipientParts(const LabelRecipient& r) {
    std::string missing;
    // Holds pointers into `r`, so nothing is copied. A part made of blanks counts as missing; with
    // name and address blank the result is "收件人姓名、收货地址".
    const std::pair<const std::string*, const char*> parts[] = {
        {&r.name, "收件人姓名"}, {&r.phone, "联系电话"}, {&r.address, "收货地址"}};
    for (const auto& [text, caption] : parts)
        if (Trim(*text).empty()) missing += (missing.empty() ? "" : "、") + std::string(caption);
    return missing;
}

std::string EmptyPlatformRecipientRefusal(const std::string& missing) {
    return "拼多多平台没有给出这个订单的" + missing +
           "，快递单上会是空白，未获取单号。请在修改订单中填写完整的收件人信息后再获取单号！";
}

bool OwnRecipientStandsIn(const WaybillOrder& order, const PddRecipient& platform) {
    // The order's own recipient is considered only when the platform's lacks a part; a complete
    // platform recipient ends the question here.
    if (MissingRecipientParts({platform.name, platform.phone, platform.address}).empty()) return false;
    // One number is enough for completeness, the mobile before the landline, but the mask test
    // below looks at both: a masked landline rules the order out even beside a good mobile.
    const LabelRecipient own{order.name, order.mobile.empty() ? order.phone : order.mobile, order.detail};
    return MissingRecipientParts(own).empty() &&
           !qlk::contents::FirstMaskedField(
               {.name = order.name, .mobile = order.mobile, .landline = order.phone, .detail = order.detail});
}

bool UsesPlatformReceiver(const ApplyInputs& in, RequestStyle style) {
    // All three must hold; otherwise WriteRecipient falls back to the order's own texts.
    return style == RequestStyle::WpCode && in.account.ver == 2 && !in.order.ownRecipient;
}

std::optional<RequestStyle> StyleOf(int providerMode) {
    switch (providerMode) {
    case 1: return RequestStyle::CpCode;
    case 2: return RequestStyle::CpCodeCamel;
    case 4: return RequestStyle::WpCode;
    // Any other mode has no provider style, and the caller has to handle the empty result.
    default: return std::nullopt;
    }
}

bool IsPostalCourier(const std::string& courier) { return courier == "YZPY" || courier == "YZBK" || courier == "EMS"; }

bool IsMunicipality(const std::string& city) {
    // Matches the full name only: "北京" without "市" is not recognised.
    return city == "北京市" || city == "天津市" || city == "上海市" || city == "重庆市";
}

std::string NextSequence(const std::string& sequence) {
    int value = 0;
    // An empty or non-numeric sequence starts at "0"; "7" gives "8", and leading zeros are lost,
    // so "007" gives "8" too.
    return sequence.empty() || !TryStrToInt(sequence, value) ? "0" : std::to_string(value + 1);
}

}  // namespace qlk::waybill
