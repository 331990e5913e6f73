#pragma once
// The request for one electronic waybill number, in the key style of each provider, and the
// express-data e-order. The builders take plain values (WaybillSources.h reads them from the
// order, account and template rows) and write nothing; what a caller does differently from the
// single-order request is a RequestForm.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::waybill {

// The key style of a provider's request, numbered as the provider modes.
enum class RequestStyle {
    CpCode = 1,       // the maker's proxy: snake keys with cp_code and brand_code
    CpCodeCamel = 2,  // the Cainiao link gateway: camel keys with cpCode
    WpCode = 4,       // Pinduoduo: snake keys with wp_code
};

// Where a caller's request differs from the single-order request.
struct RequestForm {
    // Snake and camel styles: the sender from the account alone (its phone from 电话, no mobile,
    // the order's sendname and sendphone unused), need_encrypt false, the cloud-print template
    // address of the camel style.
    bool accountSender = false;
    // What a straight double quote in the contents becomes.
    const char* contentsQuote = "”";
    // "&" and "%" of the contents become full-width before the cut; otherwise the final pass
    // replaces them after it.
    bool contentsFullWidthBeforeCut = true;
    // The recipient name is left empty when the order carries an oaid.
    bool emptyNameWithOaid = false;
    // The Pinduoduo style empties a municipality's city as the other styles do.
    bool municipalityInWpStyle = false;
    // Express-data: the receiver's only phone is the order's 电话.
    bool expressReceiverTel = false;
    // One parcel of several (ApplyInputs::parcel): the sender from the account in every style,
    // the plain recipient (no mobile, a municipality's city kept, no recent look-up), the
    // Pinduoduo freight fragment, contents without "＋", "+" deleted instead of made full-width.
    bool parcelForm = false;
};

inline constexpr RequestForm kSingleRequest{};
inline constexpr RequestForm kParcelRequest{
    .accountSender = true, .contentsQuote = "", .expressReceiverTel = true, .parcelForm = true};
inline constexpr RequestForm kBatchRequest{.accountSender = true,
                                           .contentsQuote = "“",
                                           .contentsFullWidthBeforeCut = false,
                                           .emptyNameWithOaid = true,
                                           .municipalityInWpStyle = true,
                                           .expressReceiverTel = true};

// The waybill account row (tuser).
struct WaybillAccount {
    std::string courier;                                 // 快递
    std::string district, province, town, city, detail;  // 区县, 省, 街道, 城市, 详址
    std::string name, mobile, phone, tel;                // 姓名, 手机, 固话, 电话
    std::string postcode;                                // 邮编
    std::string sellerId;                                // seller_id
    std::string sess, sesst;
    int ver = 0;
};

// The express template row (report).
struct WaybillTemplate {
    std::string name, id, code, numbo, did, pturl, wpid;
    std::string typtext1, typtext2, typtext3;  // customer code, password, branch
    int zjid = 0;
};

// The order's head row (shou).
struct WaybillOrder {
    long long rowId = 0;
    std::string sendname, sendphone;
    bool cod = false;
    std::string codAmount;                                // 代收金额
    std::string channel, tradeNo, packageId, totalCount;  // channel, 订单号, 付款方式, 总数量
    std::string contents;                                 // 内件信息
    std::string oaid, name, mobile, phone, tel;           // oaid, 姓名, 手机, 固话, 电话
    std::string country, province, city, district, detail, address, postcode;  // 国家 省 城市 区 详细地址 地址 邮编
    std::string type;
    bool ownRecipient = false;  // 收件人已改: the seller's recipient, not the platform's receiver
};

// The freight values of the print dialog, as the requests insert them.
struct FreightValues {
    std::string weight = "0", volume = "0";  // grams, cubic centimetres
    std::string delivery, payment, product;
    std::string receipt;                   // a ready fragment beginning with ",", or empty
    std::string insure, packaging, cargo;  // texts of Edit7, Edit8, ComboBox6
};

// A Pinduoduo shop's recipient as the platform delivered it (recent).
struct PddRecipient {
    std::string name, phone, address;
};

// The recipient a label names: without a name, a phone or an address it reaches nobody.
struct LabelRecipient {
    std::string name, phone, address;
};
// The parts `r` leaves blank as the seller calls them, joined with "、"; empty when none is.
std::string MissingRecipientParts(const LabelRecipient& r);
// Why no number is asked for a Pinduoduo shop's order whose platform recipient lacks `missing`.
std::string EmptyPlatformRecipientRefusal(const std::string& missing);
// Whether the order's own recipient stands in for a platform recipient that lacks a part: the
// order holds it whole and without the platform's mask, as an order imported or typed for a
// Pinduoduo shop holds it. Its number is then asked for, and its label printed, with those texts.
bool OwnRecipientStandsIn(const WaybillOrder& order, const PddRecipient& platform);

// The parcel a multi-parcel request asks for: its place from 1, the parsed parcel count and the
// count as the user typed it.
struct ParcelInputs {
    int index = 1;
    int count = 0;
    std::string countText;
    // Item indexes of the print dialog's delivery, transport and business lists.
    int deliveryIndex = 0, productIndex = 0, businessIndex = 1;
};

struct ApplyInputs {
    WaybillAccount account;
    WaybillTemplate tmpl;
    WaybillOrder order;
    FreightValues freight;
    std::string brandCode;
    PddRecipient pddRecipient;   // read for a Pinduoduo shop only
    std::string cloudPrintHost;  // host[:port] of the standard template addresses
    ParcelInputs parcel;         // read with RequestForm::parcelForm only
};

// A compact JSON text built member by member in the order written: no blanks, one comma between
// members. String values lose the quote character and control characters, so no value can end
// its string early or break the text.
class CompactJson {
public:
    explicit CompactJson(char quote = '"') : quote_(quote) { open_.push_back(true); }
    CompactJson& Object(std::string_view key = {});
    CompactJson& Array(std::string_view key);
    CompactJson& End();
    CompactJson& String(std::string_view key, std::string_view value);
    // Numbers and booleans go in as their text.
    CompactJson& Literal(std::string_view key, std::string_view text);
    // A fragment that brings its own separator, inserted as it stands.
    CompactJson& Fragment(std::string_view text);
    const std::string& Text() const { return out_; }

private:
    void Key(std::string_view key);
    char quote_;
    std::string out_;
    std::vector<char> closers_;
    std::vector<bool> open_;  // per container: nothing written in it yet
};

// The text left of a value once the quote character and control characters are dropped.
std::string CleanValue(std::string_view value, char quote);

// A phone text in the 20 bytes a request takes: whole numbers only, so a number that does not fit
// is left out rather than cut in the middle (a first number too long by itself is cut).
std::string PhoneText(std::string_view text);

// The contents text as a request sends it: full-width replacements, the quote rule, and a cut to
// 128 GBK bytes that never splits a character.
std::string RequestContents(std::string_view contents, RequestStyle style, const RequestForm& form);

// The text a request must not be sent without; empty when it may be sent.
std::string MissingRequestValue(const ApplyInputs& in, bool expressData);

// Whether the request sends a Pinduoduo shop's receiver as the platform keeps it (table recent)
// in place of the order's texts: on the Pinduoduo router, for a shop of account version 2, unless
// the seller changed the order's recipient.
bool UsesPlatformReceiver(const ApplyInputs& in, RequestStyle style);

// The whole request for one order, before the final pass.
std::string BuildApplyRequest(const ApplyInputs& in, RequestStyle style, const RequestForm& form);

// Express-data e-order "1007" for one order, before the final pass. `postcode` is what the
// request sends as the receiver's PostCode.
std::string BuildExpressDataRequest(const ApplyInputs& in, const std::string& postcode, const RequestForm& form);

// The replacement pass every request text ends with: "+" full-width where the peer cannot take
// it (`fullWidthPlus`), "%" and "&" full-width, backslashes removed.
std::string FinalPass(std::string text, bool fullWidthPlus);

// The style's provider mode: 1, 2 or 4.
inline int ProviderModeOf(RequestStyle style) { return static_cast<int>(style); }
// The style of provider mode 1, 2 or 4; nothing for the express-data service.
std::optional<RequestStyle> StyleOf(int providerMode);

// Couriers whose express-data numbers come with the postcode-based routing.
bool IsPostalCourier(const std::string& courier);

// The four municipalities, whose city the providers take as the empty text.
bool IsMunicipality(const std::string& city);

// The e-order sequence after `sequence` (an express-data order's 付款方式): "0" when it is empty or
// no number, so the next e-order code differs from the last.
std::string NextSequence(const std::string& sequence);

}  // namespace qlk::waybill
