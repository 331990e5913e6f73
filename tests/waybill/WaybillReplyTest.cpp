// Reading the providers' replies: numbers, print data, routing and the causes of a refusal.
#include <gtest/gtest.h>

#include "waybill/domain/WaybillReply.h"

namespace {

using namespace qlk::waybill;

// The print data is a JSON text inside JSON, so its own quotes are escaped. It holds
// encryptedData, which sets it apart from the plain form built below.
const std::string kPrintData =
    R"({"waybill_cloud_print_response":{"modules":{"waybill_cloud_print_response":[{"object_id":"1",)"
    R"("print_data":"{\"encryptedData\":\"XYZ\",\"signature\":\"S\",\"templateURL\":\"http://t\"}",)"
    R"("waybill_code":"7755"}]}}})";

// Plain print data: the routing inside an escaped JSON string.
std::string PlainPrintData(const std::string& consolidation) {
    // The caller's members land inside a JSON string, so their quotes must come already escaped.
    // An empty argument leaves an empty consolidation object. The fixed parts give destination
    // "310-A" from the sortation name and destination code "R9" from routeCode.
    return R"({"modules":[{"print_data":"{\"data\":{\"routingInfo\":{\"consolidation\":{)" + consolidation +
           R"(},\"sortation\":{\"name\":\"310-A\"},\"routeCode\":\"R9\"}}}","waybill_code":"7755"}]})";
}

// A reply nested past any provider's is unreadable, as any other text that is no JSON object.
TEST(WaybillReply, AReplyNestedAThousandDeepIsUnreadable) {
    // The brackets are balanced and the number comes before them, so depth alone is the reason to
    // refuse; a reader that searched for the key would still return "7755".
    const std::string deep = R"({"waybill_code":"7755","x":)" + std::string(1000, '[') + std::string(1000, ']') + "}";
    for (const RequestStyle style : {RequestStyle::CpCode, RequestStyle::WpCode, RequestStyle::CpCodeCamel}) {
        EXPECT_FALSE(ReadNumberReply(deep, style).readable);
        EXPECT_EQ(ReplyWaybillNumber(deep, style), std::nullopt);
    }
}

TEST(WaybillReply, NumbersOfEachStyle) {
    // CpCode and WpCode look for waybill_code, CpCodeCamel for waybillCode, and a key in the other
    // spelling does not count. The last two replies hold the right key but are not complete JSON
    // objects: one lacks its braces, the other breaks off inside the value.
    const struct {
        const char* name;
        std::string reply;
        RequestStyle style;
        std::optional<std::string> number;
    } cases[] = {
        {"proxy", kPrintData, RequestStyle::CpCode, "7755"},
        {"Pinduoduo", R"({"pdd":{"modules":[{"waybill_code":"PDD1"}]}})", RequestStyle::WpCode, "PDD1"},
        {"link gateway", R"({"success":"true","waybillCloudPrintResponseList":[{"waybillCode":"LK1"}]})",
         RequestStyle::CpCodeCamel, "LK1"},
        {"camel key in a snake reply", R"({"waybillCode":"LK1"})", RequestStyle::CpCode, std::nullopt},
        {"no key", R"({"error_response":{"sub_msg":"waybill account not enough"}})", RequestStyle::CpCode,
         std::nullopt},
        {"key at the reply's start", R"("waybill_code":"7755")", RequestStyle::CpCode, std::nullopt},
        {"value without its closing quote", R"({"x":1,"waybill_code":"77)", RequestStyle::CpCode, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplyWaybillNumber(c.reply, c.style), c.number) << c.name;
}

// A reply that does not hold a number as a text of a courier's number characters holds none,
// whatever stands where the number would be.
TEST(WaybillReply, MadeUpNumbersAreNoNumbers) {
    // The opening reports success and has the key this style reads, so only the value put behind
    // it can cause the refusal.
    const std::string link = R"({"success":"true","waybillCloudPrintResponseList":[{"objectId":"1","waybillCode":)";
    // The value must be a quoted text, of reasonable length, made of number characters: the
    // 100,014 sevens fail by length alone and "ull}]," by its punctuation. The last two cases
    // carry a well-formed "YT1", which is dropped because an error_response or a success of
    // "false" marks the whole reply as failed.
    const struct {
        const char* name;
        std::string reply;
        RequestStyle style;
    } cases[] = {
        {"null", link + "null}]}", RequestStyle::CpCodeCamel},
        {"a JSON number", link + "97146554013}]}", RequestStyle::CpCodeCamel},
        {"null before another key", R"({"modules":[{"waybill_code":null,"object_id":"1"}]})", RequestStyle::WpCode},
        {"unquoted", R"({"modules":[{"waybill_code":YT123}]})", RequestStyle::CpCode},
        {"100,014 characters", R"({"waybill_code":")" + std::string(100014, '7') + R"("})", RequestStyle::CpCode},
        {"punctuation", R"({"waybill_code":"ull}],"})", RequestStyle::CpCode},
        {"an HTML page", "<html><body>\"waybill_code\":\"YT1\"</body></html>", RequestStyle::CpCode},
        {"a failure that names a number", R"({"error_response":{"code":15},"waybill_code":"YT1"})",
         RequestStyle::CpCode},
        {"a link refusal that names a number", R"({"success":"false","waybillCode":"YT1"})", RequestStyle::CpCodeCamel},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplyWaybillNumber(c.reply, c.style), std::nullopt) << c.name;
    // Express replies follow the same rule: even with Success true, a LogisticCode that is null or
    // a bare JSON number gives no number.
    EXPECT_EQ(ReadExpressReply(R"({"Order":{"LogisticCode":null},"Success":true})").number, std::nullopt);
    EXPECT_EQ(ReadExpressReply(R"({"Order":{"LogisticCode":97146554013},"Success":true})").number, std::nullopt);
}

TEST(WaybillReply, PrintDataStartsAtTheQuoteAndEndsBeforeTheBrace) {
    EXPECT_TRUE(HasPrintData(kPrintData));
    // The result is the inside of the print data object: unescaped, from its first quote up to but
    // without the closing brace.
    EXPECT_EQ(WaybillPrintData(kPrintData), R"("encryptedData":"XYZ","signature":"S","templateURL":"http://t")");
    // Unescaped print data: nothing stray in front of the quote.
    EXPECT_EQ(WaybillPrintData(R"({"print_data":{"encryptedData":"E","ver":"1"}})"),
              R"("encryptedData":"E","ver":"1")");
    // With no print_data member and no closing brace there is nothing to cut out, and the answer
    // is an empty text.
    EXPECT_EQ(WaybillPrintData(R"({"encryptedData":"E")"), "");
    // A print_data member is present here, but its content is plain, without encryptedData, so it
    // does not count as print data.
    EXPECT_FALSE(HasPrintData(PlainPrintData("")));
}

std::string Said(const std::string& words) { return R"({"error_response":{"sub_msg":")" + words + R"("}})"; }

TEST(WaybillReply, RoutingOfPlainPrintData) {
    // The two members may come in either order, and a missing code must stay empty without costing
    // the name or the destination.
    const struct {
        const char* name;
        std::string consolidation;
        std::optional<std::string> code, place;
    } cases[] = {
        {"code first", R"(\"code\":\"571\",\"name\":\"杭州\")", "571", "杭州"},
        {"name first", R"(\"name\":\"杭州\",\"code\":\"571\")", "571", "杭州"},
        {"name alone", R"(\"name\":\"杭州\")", std::nullopt, "杭州"},
    };
    for (const auto& c : cases) {
        const Routing r = PlainRouting(PlainPrintData(c.consolidation));
        EXPECT_EQ(r.consolidationCode, c.code) << c.name;
        EXPECT_EQ(r.consolidation, c.place) << c.name;
        EXPECT_EQ(r.destination, "310-A") << c.name;
        EXPECT_EQ(r.destinationCode, "R9") << c.name;
    }
    // A routeCode outside routingInfo is no routing, so all four fields stay unset.
    const Routing none = PlainRouting(R"({"waybill_code":"1","routeCode":"R9"})");
    EXPECT_FALSE(none.destination || none.destinationCode || none.consolidation || none.consolidationCode);
}

// Print data as an object, or no print data member at all, carries its routing as plainly as
// the escaped text does; the number's reply reads it as the routing alone does, also when it
// leaves a print data text for later.
TEST(WaybillReply, RoutingOfEachPrintDataForm) {
    // Unescaped, unlike what PlainPrintData builds, so that the same routing can be placed in the
    // three object forms: under print_data.data, directly under printData, and under data with no
    // print data member.
    const std::string info = R"("routingInfo":{"consolidation":{"code":"571","name":"杭州"},)"
                             R"("sortation":{"name":"310-A"},"routeCode":"R9"})";
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        {"escaped text", PlainPrintData(R"(\"code\":\"571\",\"name\":\"杭州\")")},
        {"object", R"({"modules":[{"print_data":{"data":{)" + info + R"(}},"waybill_code":"7755"}]})"},
        {"camel object", R"({"modules":[{"printData":{)" + info + R"(},"waybill_code":"7755"}]})"},
        {"no print data", R"({"modules":[{"data":{)" + info + R"(},"waybill_code":"7755"}]})"},
    };
    for (const auto& c : cases) {
        // This reader may put off the work: it then hands back the print data text in routingText,
        // to be read by RoutingOfPrintDataText. An empty routingText means that routing is already
        // filled in.
        const qlk::waybill::NumberReply left = ReadNumberLeavingRouting(c.reply, RequestStyle::CpCode);
        const Routing later = left.routingText.empty() ? left.routing : RoutingOfPrintDataText(left.routingText);
        // Three ways to the same routing are held against each other: reading it alone, reading it
        // with the number, and reading it later from the text left over.
        for (const Routing& r :
             {PlainRouting(c.reply), ReadNumberReply(c.reply, RequestStyle::CpCode).routing, later}) {
            EXPECT_EQ(r.consolidationCode, "571") << c.name;
            EXPECT_EQ(r.consolidation, "杭州") << c.name;
            EXPECT_EQ(r.destination, "310-A") << c.name;
            EXPECT_EQ(r.destinationCode, "R9") << c.name;
        }
        const qlk::waybill::NumberReply read = ReadNumberReply(c.reply, RequestStyle::CpCode);
        EXPECT_EQ(read.number, "7755") << c.name;
        // Finding plain routing must not set printData, which stays false for all four forms.
        EXPECT_FALSE(read.printData) << c.name;
    }
    EXPECT_EQ(ReadNumberReply(Said("余额不足"), RequestStyle::CpCode).peerText, "余额不足") << "a refusal's own words";
}

TEST(WaybillReply, RefusalsAreClassifiedInOrder) {
    // The first three rows share one reply and differ only in the address, which shows the order:
    // a missing province comes first, then a missing detail, and only then the reply's words. The
    // HTML row has neither address part and still holds known words, yet is Unreadable, so
    // readability is settled before all of these.
    const struct {
        std::string reply, province, detail;
        RefusalCause cause;
    } cases[] = {
        {Said("waybill account not enough"), "", "路1号", RefusalCause::ProvinceMissing},
        {Said("waybill account not enough"), "浙江省", "", RefusalCause::AddressMissing},
        {Said("waybill account not enough"), "浙江省", "路1号", RefusalCause::NumbersUsedUp},
        {Said("shipping address cannot match any service"), "浙江省", "路1号", RefusalCause::SenderAddressChanged},
        {Said("Invalid session"), "浙江省", "路1号", RefusalCause::InvalidSession},
        {Said("鉴权失败：签名不正确"), "浙江省", "路1号", RefusalCause::AuthorisationFailed},
        {"{\"error\":\"other\"}", "浙江省", "路1号", RefusalCause::Other},
        {"<html>waybill account not enough</html>", "", "", RefusalCause::Unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyRefusal(c.reply, c.province, c.detail), c.cause) << c.reply << " " << c.province;
}

TEST(WaybillReply, ExpressDataNumbersAndRouting) {
    // Several cases below share this reply. The mark "310" and the name "-A05" are parts of one
    // text, "310-A05", which is split at its hyphen.
    const ExpressReply reply = ReadExpressReply(
        R"({"Order":{"LogisticCode":"ZT1","MarkDestination":"310","DestinatioName":"-A05","PackageName":"杭州 中心",)"
        R"("PackageCode":"P7"},"Success":true})");
    EXPECT_EQ(reply.number, "ZT1");
    // A LogisticCode that is present but empty counts as no number.
    EXPECT_EQ(ReadExpressReply(R"({"LogisticCode":"","Success":true})").number, std::nullopt);
    EXPECT_EQ(ReadExpressReply(R"({"Reason":"余额不足"})").number, std::nullopt);
    // The courier's words keep their inner space, whereas the package name "杭州 中心" loses it in the
    // routing below.
    EXPECT_EQ(ReadExpressReply(R"({"Reason":"余额 不足"})").peerText, "余额 不足");

    // Province and city are the same here, so the postal form reads "北京-北京" once the endings are
    // cut.
    const RecipientRegion beijing{"北京市", "北京市", "朝阳区"};
    // ZTO splits "310-A05" into "310" and "A05"; a mark alone has no hyphen and loses its last
    // character, giving "31". YTO leaves the destination empty and keeps the joined text as the
    // code. UC moves the name to the consolidation and splits only "-B1".
    const struct {
        const char* name;
        ExpressReply reply;
        std::string courier;
        // Only the postal couriers EMS, YZPY and YZBK build their routing from this region, and
        // they ignore the package fields of the reply. Endings are cut from province and city, so
        // 新疆维吾尔自治区 with 乌鲁木齐市 gives "新疆-乌鲁木齐".
        RecipientRegion region;
        // Written with at least two digits behind the district: 2 gives "朝阳区02" and 12 gives
        // "天山区12". Without a district the full city name stands alone, and the index, 3 in that
        // case, is not used.
        int index;
        // The values stand in the order consolidation code, consolidation, destination,
        // destination code. An unset value differs from an empty text: postal routing leaves its
        // codes unset, while a mark alone has an empty code.
        Routing routing;
    } cases[] = {
        {"mark and name", reply, "ZTO", beijing, 0, {"P7", "杭州中心", "310", "A05"}},
        {"mark alone",
         ReadExpressReply(R"({"MarkDestination":"310"})"),
         "ZTO",
         beijing,
         0,
         {std::nullopt, std::nullopt, "31", ""}},
        {"YTO keeps the whole text as the code", reply, "YTO", beijing, 0, {"P7", "杭州中心", "", "310-A05"}},
        {"UC takes the name as the consolidation",
         ReadExpressReply(R"({"DestinatioName":"杭州","DestinatioCode":"-B1"})"),
         "UC",
         beijing,
         0,
         {std::nullopt, "杭州", "", "B1"}},
        {"postal, district index 2", reply, "EMS", beijing, 2, {std::nullopt, "北京-北京", "朝阳区02", std::nullopt}},
        {"postal, two-digit index",
         reply,
         "YZPY",
         {"新疆维吾尔自治区", "乌鲁木齐市", "天山区"},
         12,
         {std::nullopt, "新疆-乌鲁木齐", "天山区12", std::nullopt}},
        {"postal, no district",
         reply,
         "YZBK",
         {"广西壮族自治区", "南宁市", ""},
         3,
         {std::nullopt, "广西-南宁", "南宁市", std::nullopt}},
    };
    for (const auto& c : cases) {
        const Routing r = ExpressRouting(c.reply, c.courier, c.region, c.index);
        EXPECT_EQ(r.consolidationCode, c.routing.consolidationCode) << c.name;
        EXPECT_EQ(r.consolidation, c.routing.consolidation) << c.name;
        EXPECT_EQ(r.destination, c.routing.destination) << c.name;
        EXPECT_EQ(r.destinationCode, c.routing.destinationCode) << c.name;
    }
}

TEST(WaybillReply, DestinationsSplitAtTheirCode) {
    // The cut is at the last hyphen, so "a-b-7" gives "a-b" and "7", and "300-" gives an empty
    // code. Without a hyphen the last whole character goes, not its last byte: "杭州" becomes "杭".
    // An empty text stays empty.
    const struct {
        std::string text, destination, code;
    } cases[] = {
        {"北京-A01", "北京", "A01"}, {"300-", "300", ""}, {"", "", ""}, {"杭州", "杭", ""}, {"a-b-7", "a-b", "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitDestination(c.text), std::make_pair(c.destination, c.code)) << c.text;
}

}  // namespace
