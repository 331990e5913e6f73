// The waybill-number request of each provider's key style, for one order and inside a batch,
// and the express-data e-order: whole texts against a small fixture.
#include <gtest/gtest.h>

#include <functional>

#include "platform/net/Deploy.h"
#include "platform/text/Gbk.h"
#include "waybill/WaybillSources.h"
#include "waybill/domain/WaybillRequest.h"

namespace {

using namespace qlk::waybill;

// Compares the request texts that BuildApplyRequest and BuildExpressDataRequest produce, mostly as
// whole strings, so the order of members and the absence of one count as much as the values. The
// request tests start from a fresh Fixture(), change the fields a case is about, and pass the
// inputs on with a form and, for waybill requests, a key style. FinalPass comes after the builder:
// it swaps marks for full-width ones and drops backslashes. RequestContents, MissingRequestValue
// and FinalPass are also called alone. The inputs carry the print host themselves; only the last
// test changes the shared deploy settings, and it puts them back.
ApplyInputs Fixture() {
    ApplyInputs in;
    // The tel has 24 characters on purpose: requests that send it show the first 20,
    // "0571-123456789012345", and the express-data OrderCode takes the first 11, "0571-123456".
    // The shorter phone goes out whole.
    in.account = {.courier = "YTO",
                  .district = "余杭区",
                  .province = "浙江省",
                  .town = "五常街道",
                  .city = "杭州市",
                  .detail = "文一西路100号",
                  .name = "张三",
                  .mobile = "13800000000",
                  .phone = "0571-8888",
                  .tel = "0571-1234567890123456789",
                  .postcode = "311100",
                  .sellerId = "2200",
                  .ver = 1};
    // The did ends the cloud-print template addresses, while WpCode requests send pturl as it
    // stands. The cases below change the id to bring in freight services.
    in.tmpl = {.name = "圆通", .id = "yto", .did = "101", .pturl = "https://pdd.test/t1"};
    // Province and city hold the same text, so the expected texts show where the city is blanked:
    // it stays only in the WpCode rows with platform recipient texts and with a parcel. The
    // totalCount is text here but is written without quotes as the item count.
    in.order = {.codAmount = "12.5",
                .channel = "TB",
                .tradeNo = "T100",
                .totalCount = "2",
                .contents = "毛巾*2",
                .name = "李四",
                .mobile = "13900000000",
                .phone = "021-5555",
                .tel = "021-7777",
                .province = "上海市",
                .city = "上海市",
                .district = "浦东新区",
                .detail = "世纪大道1号",
                .postcode = "200120"};
    // The receipt is a ready piece of JSON with its own leading comma, put directly behind the
    // last service; without that comma the services object would not parse. Weight and volume are
    // written as bare numbers.
    in.freight = {.weight = "1500",
                  .volume = "0",
                  .delivery = "SEND",
                  .payment = "MONTHLY-PAY",
                  .product = "STANDARD_EXPRESS",
                  .receipt = ",\"RECEIPT-TYPE\":{\"value\":\"401\"}",
                  .insure = "0",
                  .packaging = "纸箱",
                  .cargo = ""};
    // Only the CpCode requests carry this, as brand_code; the other two styles have no such key.
    in.brandCode = "BR";
    // Sent in place of the order's name, phone and detail only in the row that sets account.ver to
    // 2; the other WpCode rows keep the order's own texts although these are filled.
    in.pddRecipient = {"王五", "13600000000", "平台地址8号"};
    in.cloudPrintHost = "cloud.test";
    return in;
}

// Ends inside the sender object, after its address. Each expected text goes on with name, mobile
// and phone itself, because their order and presence depend on the form.
const char* const kSender =
    R"("sender":{"address":{"district":"余杭区","province":"浙江省","town":"五常街道","city":"杭州市","detail":"文一西路100号"},)";

// The style decides more than the spelling of keys: CpCodeCamel leaves out weight, volume,
// packaging and goods description, and WpCode sends need_encrypt as true in all three forms, while
// CpCodeCamel sends true for a single order and false in a batch.
TEST(WaybillRequest, WholeRequestsOfEachStyleAndForm) {
    const struct {
        const char* name;
        RequestStyle style;
        // With the order's phone unset, the single form sends the sender's mobile and phone,
        // whereas the batch and parcel forms send the account's tel alone, as phone and ahead of
        // the name.
        const RequestForm* form;
        std::function<void(ApplyInputs&)> change;
        std::string expected;
    } cases[] = {
        {"proxy, order without oaid", RequestStyle::CpCode, &kSingleRequest, [](ApplyInputs&) {},
         std::string(R"({"need_encrypt":false,"cp_code":"YTO","brand_code":"BR",)") + kSender +
             R"("name":"张三","mobile":"13800000000","phone":"0571-8888"},"trade_order_info_dtos":[{)"
             R"("template_url":"http://cloud.test/template/standard/101","user_id":2200,"object_id":"1",)"
             R"("order_info":{"order_channels_type":"TB","trade_order_list":["T100"]},"package_info":{"id":"1",)"
             R"("volume":0,"weight":1500,"packaging_description":"纸箱","goods_description":"","items":[{"count":2,)"
             R"("name":"毛巾*2"}]},"recipient":{"oaid":"","mobile":"13900000000","phone":"021-5555","name":"李四",)"
             R"("address":{"district":"浦东新区","province":"上海市","city":"","town":"","detail":"世纪大道1号"}}}]})"},
        {"proxy, freight template, cash on delivery, oaid, sender phone of the order", RequestStyle::CpCode,
         &kSingleRequest,
         [](ApplyInputs& in) {
             // This id adds the SVC-YDKY services, filled from the freight fields, and
             // total_packages_count.
             in.tmpl.id = "ydky0";
             // Puts SVC-COD with the codAmount, "12.5", in front of the freight services.
             in.order.cod = true;
             // With an oaid the recipient loses mobile, phone and town, and the detail is sent
             // empty; the single form still sends the name.
             in.order.oaid = "OA1";
             in.order.sendname = "店小二";
             // 22 characters, cut to the first 20 and sent as the sender's mobile; the sender's
             // phone is then emptied rather than left at the account's.
             in.order.sendphone = "1370000000012345678901";
             // Replaces the package_info id only; object_id stays "1".
             in.order.packageId = "P2";
         },
         std::string(R"({"need_encrypt":false,"cp_code":"YTO","brand_code":"BR",)") + kSender +
             R"("name":"店小二","mobile":"13700000000123456789","phone":""},"trade_order_info_dtos":[{)"
             R"("template_url":"http://cloud.test/template/standard/101","user_id":2200,"object_id":"1",)"
             R"("logistics_services":{"SVC-COD":{"value":"12.5"},"SVC-YDKY-DELIVERY-TYPE":{"value":"SEND"},)"
             R"("SVC-YDKY-PAYMENT-TYPE":{"value":"MONTHLY-PAY"},"SVC-YDKY-PRODUCT-TYPE":{"value":"STANDARD_EXPRESS"},)"
             R"("SVC-INSURE":{"value":"0"},"SVC-YDKY-BIZ-TYPE":{"value":"ECOMMERCE"},"RECEIPT-TYPE":{"value":"401"}},)"
             R"("order_info":{"order_channels_type":"TB","trade_order_list":["T100"]},"package_info":{"id":"P2",)"
             R"("total_packages_count":1,"volume":0,"weight":1500,"packaging_description":"纸箱","goods_description":"",)"
             R"("items":[{"count":2,"name":"毛巾*2"}]},"recipient":{"oaid":"OA1","name":"李四",)"
             R"("address":{"district":"浦东新区","province":"上海市","city":"","detail":""}}}]})"},
        {"proxy batch, print-component template, oaid", RequestStyle::CpCode, &kBatchRequest,
         [](ApplyInputs& in) {
             // Brings the same services as "ydky0", but the template address is the
             // getStandardTemplate.json one and total_packages_count is absent.
             in.tmpl.id = "ydkycn-2";
             // Unlike the single form above, the batch blanks the recipient's name as well.
             in.order.oaid = "OA1";
             // Set to show that it has no effect here: the CpCode batch still sends the account's
             // tel as the sender's phone.
             in.order.sendphone = "13700000000";
         },
         std::string(R"({"need_encrypt":false,"cp_code":"YTO","brand_code":"BR",)") + kSender +
             R"("phone":"0571-123456789012345","name":"张三"},"trade_order_info_dtos":[{)"
             R"("template_url":"http://cloud.test/cloudprint/template/getStandardTemplate.json?template_id=101",)"
             R"("user_id":2200,"object_id":"1","logistics_services":{"SVC-YDKY-DELIVERY-TYPE":{"value":"SEND"},)"
             R"("SVC-YDKY-PAYMENT-TYPE":{"value":"MONTHLY-PAY"},"SVC-YDKY-PRODUCT-TYPE":{"value":"STANDARD_EXPRESS"},)"
             R"("SVC-INSURE":{"value":"0"},"SVC-YDKY-BIZ-TYPE":{"value":"ECOMMERCE"},"RECEIPT-TYPE":{"value":"401"}},)"
             R"("order_info":{"order_channels_type":"TB","trade_order_list":["T100"]},"package_info":{"id":"1",)"
             R"("volume":0,"weight":1500,"packaging_description":"纸箱","goods_description":"","items":[{"count":2,)"
             R"("name":"毛巾*2"}]},"recipient":{"oaid":"OA1","name":"",)"
             R"("address":{"district":"浦东新区","province":"上海市","city":"","detail":""}}}]})"},
        {"link gateway, cash on delivery on a freight template, print-component template id", RequestStyle::CpCodeCamel,
         &kSingleRequest,
         [](ApplyInputs& in) {
             // A freight template, yet this style sends none of the freight services for it; only
             // the cash-on-delivery one below appears. Without that, as in the next row,
             // logisticsServices is left out altogether.
             in.tmpl.id = "ymddkycn";
             in.order.cod = true;
         },
         std::string(R"({"needEncrypt":true,"cpCode":"YTO",)") + kSender +
             R"("name":"张三","mobile":"13800000000","phone":"0571-8888"},"tradeOrderInfoDtos":[{)"
             R"("templateUrl":"http://cloud.test/cloudprint/template/getStandardTemplate.json?template_id=101",)"
             R"("userId":2200,"objectId":"1","logisticsServices":{"SVC-COD":{"value":"12.5"}},)"
             R"("orderInfo":{"orderChannelsType":"TB","tradeOrderList":["T100"]},"packageInfo":{"id":"1",)"
             R"("items":[{"count":2,"name":"毛巾*2"}]},"recipient":{"oaid":"","mobile":"13900000000",)"
             R"("phone":"021-5555","name":"李四","address":{"district":"浦东新区","province":"上海市","city":"",)"
             R"("town":"","detail":"世纪大道1号"}}}]})"},
        {"link gateway batch, other ky0 template", RequestStyle::CpCodeCamel, &kBatchRequest,
         [](ApplyInputs& in) { in.tmpl.id = "abky0"; },
         std::string(R"({"needEncrypt":false,"cpCode":"YTO",)") + kSender +
             R"("phone":"0571-123456789012345","name":"张三"},"tradeOrderInfoDtos":[{)"
             R"("templateUrl":"http://cloud.test/cloudprint/template/getStandardTemplate.json?template_id=101",)"
             R"("userId":2200,"objectId":"1","orderInfo":{"orderChannelsType":"TB","tradeOrderList":["T100"]},)"
             R"("packageInfo":{"id":"1","items":[{"count":2,"name":"毛巾*2"}]},"recipient":{"oaid":"",)"
             R"("mobile":"13900000000","phone":"021-5555","name":"李四","address":{"district":"浦东新区",)"
             R"("province":"上海市","city":"","town":"","detail":"世纪大道1号"}}}]})"},
        {"Pinduoduo shop with its recipient texts", RequestStyle::WpCode, &kSingleRequest,
         [](ApplyInputs& in) {
             // Switches the recipient to the platform's texts: the number goes into phone, mobile
             // is left empty, and the city is kept.
             in.account.ver = 2;
             in.tmpl.id = "pddydky0";
         },
         std::string(R"({"need_encrypt":true,"wp_code":"YTO",)") + kSender +
             R"("name":"张三","mobile":"13800000000","phone":"0571-8888"},"trade_order_info_dtos":[{)"
             R"("template_url":"https://pdd.test/t1","user_id":2200,"object_id":"1",)"
             R"("logistics_services":{"SVC-YDKY-DELIVERY-TYPE":{"value":"SEND"},)"
             R"("SVC-YDKY-PAYMENT-TYPE":{"value":"MONTHLY-PAY"},"SVC-YDKY-PRODUCT-TYPE":{"value":"STANDARD_EXPRESS"},)"
             R"("SVC-INSURE":{"value":"0"},"SVC-YDKY-BIZ-TYPE":{"value":"ECOMMERCE"},"RECEIPT-TYPE":{"value":"401"}},)"
             R"("order_info":{"order_channels_type":"TB","trade_order_list":["T100"]},"package_info":{"id":"1",)"
             R"("total_packages_count":1,"volume":0,"weight":1500,"packaging_description":"纸箱","goods_description":"",)"
             R"("items":[{"count":2,"name":"毛巾*2"}]},"recipient":{"mobile":"","phone":"13600000000","name":"王五",)"
             R"("address":{"district":"浦东新区","province":"上海市","city":"上海市","town":"","detail":"平台地址8号"}}}]})"},
        {"Pinduoduo batch, other shop, fixed freight services", RequestStyle::WpCode, &kBatchRequest,
         [](ApplyInputs& in) {
             // These services have fixed values, "1", "1" and "CP02", whatever the freight fields
             // say; only insurance and receipt still come from the freight fields.
             in.tmpl.id = "pddymddky0";
             in.order.cod = true;
             // Here the batch does use the order's phone, as the sender's mobile, which the CpCode
             // batch above does not. The sender's name stays the account's because sendname is
             // empty.
             in.order.sendphone = "13700000000";
         },
         std::string(R"({"need_encrypt":true,"wp_code":"YTO",)") + kSender +
             R"("name":"张三","mobile":"13700000000","phone":""},"trade_order_info_dtos":[{)"
             R"("template_url":"https://pdd.test/t1","user_id":2200,"object_id":"1",)"
             R"("logistics_services":{"SVC-COD":{"value":"12.5"},"SVC-DELIVERY-TYPE":{"value":"1"},)"
             R"("PAYMENT-TYPE":{"value":"1"},"SVC-TRANSPORT-TYPE":{"value":"CP02"},"SVC-INSURE":{"value":"0"},)"
             R"("RECEIPT-TYPE":{"value":"401"}},"order_info":{"order_channels_type":"TB","trade_order_list":["T100"]},)"
             R"("package_info":{"id":"1","total_packages_count":1,"volume":0,"weight":1500,)"
             R"("packaging_description":"纸箱","goods_description":"","items":[{"count":2,"name":"毛巾*2"}]},)"
             R"("recipient":{"mobile":"13900000000","phone":"021-5555","name":"李四","address":{"district":"浦东新区",)"
             R"("province":"上海市","city":"","town":"","detail":"世纪大道1号"}}}]})"},
        {"Pinduoduo parcel of two on the fixed-services freight template", RequestStyle::WpCode, &kParcelRequest,
         [](ApplyInputs& in) {
             in.tmpl.id = "pddymddky0";
             // The count of 2 becomes total_packages_count, where the other WpCode rows send 1.
             // The item count is also 2, but that comes from the order's totalCount. The recipient
             // gets the order's tel as phone, and no mobile.
             in.parcel = {.index = 1, .count = 2, .countText = "2"};
         },
         std::string(R"({"need_encrypt":true,"wp_code":"YTO",)") + kSender +
             R"("phone":"0571-123456789012345","name":"张三"},"trade_order_info_dtos":[{)"
             R"("template_url":"https://pdd.test/t1","user_id":2200,"object_id":"1",)"
             R"("logistics_services":{"SVC-DELIVERY-TYPE":{"value":"1"},"PAYMENT-TYPE":{"value":"1"},)"
             R"("SVC-TRANSPORT-TYPE":{"value":"CP02"},"SVC-INSURE":{"value":"0"},"RECEIPT-TYPE":{"value":"401"}},)"
             R"("order_info":{"order_channels_type":"TB","trade_order_list":["T100"]},"package_info":{"id":"1",)"
             R"("total_packages_count":2,"volume":0,"weight":1500,"packaging_description":"纸箱","goods_description":"",)"
             R"("items":[{"count":2,"name":"毛巾*2"}]},"recipient":{"phone":"021-7777","name":"李四",)"
             R"("address":{"district":"浦东新区","province":"上海市","city":"上海市","town":"","detail":"世纪大道1号"}}}]})"},
    };
    for (const auto& c : cases) {
        // A new copy for each row, so one row's change cannot reach the next.
        ApplyInputs in = Fixture();
        c.change(in);
        EXPECT_EQ(BuildApplyRequest(in, c.style, *c.form), c.expected) << c.name;
    }
}

// 127 ASCII bytes and then a two-byte character: byte 128 opens it.
std::string LeadByteAt128() { return std::string(127, 'a') + "中"; }

// The limit is 128 bytes, and a character that would be split by it is dropped whole. The form
// decides the marks: the single form widens "&" and "%" and turns a quote into ”, while the batch
// leaves "&" and "%" for the final pass and turns a quote into “. In both forms only WpCode widens
// "+".
TEST(WaybillRequest, ContentsAreCutOnCharactersAndKeepQuotesAsFullWidthMarks) {
    const struct {
        const char* name;
        std::string contents;
        RequestStyle style;
        const RequestForm* form;
        std::string expected;
    } cases[] = {
        {"200 single bytes", std::string(200, 'x'), RequestStyle::CpCode, &kSingleRequest, std::string(128, 'x')},
        {"exactly 128", std::string(128, 'y'), RequestStyle::CpCode, &kSingleRequest, std::string(128, 'y')},
        {"lead byte at 128", LeadByteAt128(), RequestStyle::CpCodeCamel, &kSingleRequest, std::string(127, 'a')},
        {"marks, proxy", "a&b%c\"d+e", RequestStyle::CpCode, &kSingleRequest, "a＆b％c”d+e"},
        {"marks, Pinduoduo", "a&b%c\"d+e", RequestStyle::WpCode, &kSingleRequest, "a＆b％c”d＋e"},
        {"marks, batch", "a&b%c\"d+e\"", RequestStyle::CpCode, &kBatchRequest, "a&b%c“d+e“"},
        {"batch marks, Pinduoduo", "a+\"", RequestStyle::WpCode, &kBatchRequest, "a＋“"},
        // The batch replaces "&" after the cut, so each one kept adds bytes beyond 128.
        {"batch cut before the replacement", "&" + std::string(127, 'z') + "q", RequestStyle::CpCode, &kBatchRequest,
         "&" + std::string(127, 'z')},
    };
    for (const auto& c : cases) EXPECT_EQ(RequestContents(c.contents, c.style, *c.form), c.expected) << c.name;
}

TEST(WaybillRequest, OutsideTextCannotBreakTheRequest) {
    ApplyInputs in = Fixture();
    // The quote and the line break are removed from a name. Escaping the quote would not help,
    // since the final pass drops backslashes and the bare quote would then end the string early.
    in.order.name = "李\"四\n";
    in.order.detail = "路&1%号+\\x";
    // A backslash left at the end would escape the closing quote of the item's name and run it
    // into the text that follows.
    in.order.contents = "&%\"+\\";
    // The final pass runs over the finished request, keys and punctuation included, so it may only
    // touch characters the JSON itself does not need.
    const std::string camel = FinalPass(BuildApplyRequest(in, RequestStyle::CpCodeCamel, kSingleRequest), true);
    EXPECT_NE(camel.find(R"("name":"李四","address")"), std::string::npos);
    EXPECT_NE(camel.find(R"("detail":"路＆1％号＋x")"), std::string::npos);
    // The closing brace and bracket are part of the search, to show that nothing of the backslash
    // is left and the items list still ends properly.
    EXPECT_NE(camel.find(R"("name":"＆％”＋"}])"), std::string::npos);
    // The Pinduoduo router takes "+" as "%2B" later; the final pass keeps it.
    const std::string wp = FinalPass(BuildApplyRequest(in, RequestStyle::WpCode, kSingleRequest), false);
    EXPECT_NE(wp.find(R"("detail":"路＆1％号+x")"), std::string::npos);
}

// Seller id and quantity are written into the request as bare numbers, so an empty one would leave
// a key without a value, and "2200,1" would put a stray comma into the object.
TEST(WaybillRequest, AnOrderWithoutSellerIdOrQuantityIsNotSent) {
    const struct {
        const char* name;
        std::function<void(ApplyInputs&)> change;
        // The express-data order carries no seller id, so a missing one is accepted there; it does
        // carry Quantity, which stays required.
        bool expressData;
        bool refused;
    } cases[] = {
        {"complete", [](ApplyInputs&) {}, false, false},
        {"no seller id", [](ApplyInputs& in) { in.account.sellerId.clear(); }, false, true},
        {"seller id that is no number", [](ApplyInputs& in) { in.account.sellerId = "2200,1"; }, false, true},
        {"no seller id, express data", [](ApplyInputs& in) { in.account.sellerId.clear(); }, true, false},
        {"no quantity", [](ApplyInputs& in) { in.order.totalCount.clear(); }, false, true},
        {"no quantity, express data", [](ApplyInputs& in) { in.order.totalCount.clear(); }, true, true},
    };
    for (const auto& c : cases) {
        ApplyInputs in = Fixture();
        c.change(in);
        // MissingRequestValue gives back an empty result when nothing is missing, hence the
        // negation.
        EXPECT_EQ(!MissingRequestValue(in, c.expressData).empty(), c.refused) << c.name;
    }
}

TEST(WaybillRequest, ExpressDataOrders) {
    ApplyInputs in = Fixture();
    in.account.courier = "ZTO";
    // Replaces the whole template, so id, did and pturl are empty here. The second text is sent
    // twice, as CustomerPwd and as MonthCode.
    in.tmpl = {.typtext1 = "cust", .typtext2 = "pw", .typtext3 = "site"};
    // This request puts its strings in single quotes, so a single quote inside a value is taken
    // out; here and in the contents it would end the string.
    in.order.detail = "世纪'大道1号";
    in.order.contents = "毛'巾&%";
    // Gives PayType 2; the "cod" set further down gives 1.
    in.order.type = "d2";
    // Closes the OrderCode: courier "ZTO", the first 11 characters of the account's tel
    // "0571-123456", trade number "T100" and this "3" make "ZTO0571-123456T1003".
    in.order.packageId = "3";
    EXPECT_EQ(BuildExpressDataRequest(in, "200120", kSingleRequest),
              "{'ShipperCode':'ZTO','CustomerName':'cust','CustomerPwd':'pw','MonthCode':'pw','SendSite':'site',"
              "'ExpType':1,'IsNotice':1,'Sender':{'ExpAreaName':'余杭区','ProvinceName':'浙江省','CityName':'杭州市',"
              "'Address':'文一西路100号','Mobile':'13800000000','Tel':'0571-8888','Name':'张三','PostCode':'311100'},"
              "'PayType':2,'OrderCode':'ZTO0571-123456T1003','Receiver':{'mobile':'13900000000','Tel':'021-5555',"
              "'Name':'李四','ExpAreaName':'浦东新区','ProvinceName':'上海市','CityName':'上海市',"
              "'Address':'世纪大道1号','PostCode':'200120'},'Commodity':[{'GoodsName':'毛巾＆％'}],'Quantity':2,"
              "'IsReturnPrintTemplate':0}");
    // Takes the place of the district in the receiver's ExpAreaName; province and city stay.
    in.order.country = "海外区";
    in.order.type = "cod";
    // The receiver's postcode comes from the argument: "100000" is sent although the order still
    // holds "200120". As in the waybill batch, both sides send tel alone, cut to 20 characters for
    // the sender, and "&" and "%" stay as they are in the goods name.
    EXPECT_EQ(BuildExpressDataRequest(in, "100000", kBatchRequest),
              "{'ShipperCode':'ZTO','CustomerName':'cust','CustomerPwd':'pw','MonthCode':'pw','SendSite':'site',"
              "'ExpType':1,'IsNotice':1,'Sender':{'ExpAreaName':'余杭区','ProvinceName':'浙江省','CityName':'杭州市',"
              "'Address':'文一西路100号','Tel':'0571-123456789012345','Name':'张三','PostCode':'311100'},"
              "'PayType':1,'OrderCode':'ZTO0571-123456T1003','Receiver':{'Tel':'021-7777',"
              "'Name':'李四','ExpAreaName':'海外区','ProvinceName':'上海市','CityName':'上海市',"
              "'Address':'世纪大道1号','PostCode':'100000'},'Commodity':[{'GoodsName':'毛巾&%'}],'Quantity':2,"
              "'IsReturnPrintTemplate':0}");
    // Goods texts are cut like the contents: byte 128 opening a character keeps 127.
    in.order.contents = LeadByteAt128() + "尾";
    const std::string body = BuildExpressDataRequest(in, "1", kSingleRequest);
    // The quote and brace right behind the 127 letters show that no half character and nothing
    // after it was kept.
    EXPECT_NE(body.find("'GoodsName':'" + std::string(127, 'a') + "'}"), std::string::npos);
}

TEST(WaybillRequest, FinalPassReplacesWhatPeersMisreadAndDropsBackslashes) {
    // The flag decides about "+" alone; "%", "&" and the backslash are treated alike in both
    // calls.
    EXPECT_EQ(FinalPass("a+b%c&d\\e", true), "a＋b％c＆de");
    EXPECT_EQ(FinalPass("a+b%c&d\\e", false), "a+b％c＆de");
}

// The cloud-print host a deployment names goes behind "http://" in every template address: a host
// is taken, anything else ("user@evil.example") refused by name, so no request carries it.
TEST(CloudPrintHost, ANamedHostIsTakenAndAnythingElseRefusedByName) {
    // A copy of the settings in force, taken before the first change so that they can be put back
    // at the end.
    const DeploySettings kept = Deploy();
    DeploySettings deploy = kept;
    // A port behind the host name is accepted and returned with it.
    deploy.SetValue("gateways", "cloudprint", "print.example:8080");
    SetDeploy(deploy);
    EXPECT_EQ(CloudPrintHost(), "print.example:8080");
    // In an address, the part before "@" is read as user information and the host is what follows,
    // so this text is not a plain host name.
    deploy.SetValue("gateways", "cloudprint", "user@evil.example");
    SetDeploy(deploy);
    // CloudPrintHost looks at the settings in force at each call: the same call returned a host a
    // moment ago and now throws.
    EXPECT_THROW(CloudPrintHost(), EDeployHostRefused);
    // The settings are shared by the whole test program, so leaving the refused host in place
    // would make later callers of CloudPrintHost throw. A failed EXPECT comparison does not end
    // the test, so this line is still reached after one.
    SetDeploy(kept);
}

}  // namespace
