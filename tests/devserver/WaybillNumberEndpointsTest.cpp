// devserver's waybill-number requests: numbers come from the branch the sender names, the
// subscriptions show what is left, and the control path makes the services refuse or drop.
#include <gtest/gtest.h>

#include <algorithm>

#include "Devserver.h"
#include "PrintDataCodec.h"
#include "SandboxAccounts.h"
#include "SandboxOrders.h"
#include "platform/net/IdHTTP.h"
#include "platform/printengine/PrintEngine.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

using devservertest::kClientB;
using devservertest::kLinkSecret;
using devservertest::kSecretB;

// A request for one number in the snake style, sent from branch 圆通杭州滨江部 unless
// another detail address is named; `dtoMembers` go into the order block.
std::string Apply(bool encrypt, const std::string& detail = "江南大道300号", const std::string& courierKey = "cp_code",
                  const std::string& dtoMembers = "") {
    // courierKey changes with the service asked: cp_code for the proxy, cpCode for the link
    // gateway, wp_code for the router. dtoMembers lands directly before "recipient", so a
    // non-empty value must end with its own comma.
    return std::string(R"({"need_encrypt":)") + (encrypt ? "true" : "false") + R"(,")" + courierKey +
           R"(":"YTO","sender":{"address":{"district":"滨江区","province":"浙江省","town":"长河街道","city":"杭州市",)"
           R"("detail":")" +
           detail + R"("},"name":"张三"},"trade_order_info_dtos":[{"user_id":2200,"object_id":"1",)" + dtoMembers +
           R"("recipient":{"address":{"district":"西湖区","province":"浙江省","city":"杭州市","detail":"文三路1号"}}}]})";
}

// The waybill in a reply's encrypted print data, read as the program reads it, without the
// escaping backslashes.
std::optional<printstub::WaybillData> PrintDataOf(const std::string& reply) {
    // The print data is JSON held in a string of the outer JSON, so its quotes arrive as \". The
    // key searched for, with its opening quote, is 20 characters long. Use this on encrypted
    // replies, since a missing key is not checked for here.
    const size_t data = reply.find(R"(\"encryptedData\":\")") + 20;
    std::string secret = reply.substr(data, reply.find(R"(\")", data) - data);
    // Drops every backslash, which works because the encrypted text has none of its own.
    std::erase(secret, '\\');
    return printstub::DecodePrintData(secret);
}

// Each test starts its own server, so Taken() begins at 0 and a fault or quantity set by one test
// does not reach the next.
class WaybillNumbers : public ::testing::Test {
protected:
    std::string Post(const std::string& path, const std::string& body) {
        return http_.Post(server_.Origin() + path, body);
    }
    // argu comes last and unencoded, as the program posts it.
    std::string Proxy(const std::string& argu) {
        return Post("/qlkdata/qk/waybgeta1.jsp", "sess=sandbox-taobao-session&argu=" + argu);
    }
    // Signs whatever content it is given, so requests through here fail for reasons other than the
    // signature.
    std::string Link(const std::string& type, const std::string& content) {
        return Post("/gateway/link.do", "logistic_provider_id=sandbox-cainiao-provider&msg_type=" + type +
                                            "&logistics_interface=" + content +
                                            "&data_digest=" + CainiaoLinkDigest(content, kLinkSecret));
    }
    // Changes the state of the running server. A fault stays in force for the calls that follow
    // until another one is set, and a value the server rejects makes this throw.
    std::string Control(const std::string& query) {
        return http_.Get(server_.Origin() + "/devserver/waybill?" + query);
    }
    // The quantity the link gateway's subscription query shows for 圆通杭州滨江部.
    int Left() {
        const std::string reply = Link("TMS_WAYBILL_SUBSCRIPTION_QUERY", R"({"cpCode":"YTO"})");
        const size_t branch = reply.find("圆通杭州滨江部");
        // Starting at the branch name skips the quantities of branches listed before it.
        const size_t at = reply.find("\"quantity\":\"", branch);
        // 12 is the length of "quantity":" with its quotes. For "quantity":"57" the digits start
        // at at + 12 and run to the next quote, giving 57.
        return std::stoi(reply.substr(at + 12, reply.find('"', at + 12) - at - 12));
    }
    // The numbers taken from 圆通杭州滨江部 since the server started.
    int Taken() { return qlksandbox::kYtoBranchAvailable - Left(); }

    Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    TIdHTTP http_;
};

TEST_F(WaybillNumbers, EachNumberComesFromTheSendersBranch) {
    const std::string plain = Proxy(Apply(false));
    EXPECT_NE(plain.find(R"("waybill_code":"YT)"), std::string::npos) << plain;
    // The routing sits in print data that is itself a string, hence the escaped quotes, while
    // waybill_code above is a plain member of the reply.
    EXPECT_NE(plain.find(R"(\"routingInfo\":{\"consolidation\":{\"code\":\"571\")"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("encryptedData"), std::string::npos);
    // The link gateway takes and returns camel-case names, so the courier key is cpCode and the
    // number comes back as waybillCode.
    const std::string encrypted = Link("TMS_WAYBILL_GET", Apply(true, "江南大道300号", "cpCode"));
    EXPECT_NE(encrypted.find(R"("waybillCode":"YT)"), std::string::npos) << encrypted;
    EXPECT_NE(encrypted.find(R"({\"encryptedData\":)"), std::string::npos) << encrypted;
    // The print data carries the waybill for a component to draw.
    const auto waybill = PrintDataOf(encrypted);
    // Stops the test here if decoding failed, because the lines below dereference the result.
    ASSERT_TRUE(waybill) << encrypted;
    // The number inside the encrypted data must be the one the reply states openly.
    EXPECT_NE(encrypted.find("\"waybillCode\":\"" + waybill->number + "\""), std::string::npos);
    EXPECT_EQ(waybill->recipient.detail, "文三路1号");
    EXPECT_EQ(waybill->recipient.district, "西湖区");
    EXPECT_EQ(waybill->sender.name, "张三");
    EXPECT_EQ(waybill->routing.consolidationCode, "571");
    // The sortation follows the recipient's district; the sender's is 滨江区.
    EXPECT_EQ(waybill->routing.sortation, "西湖区");
    // One number went through the proxy and one through the link gateway, and both came off the
    // same branch balance. This has to be read before the quantity is changed below.
    EXPECT_EQ(Taken(), 2);

    EXPECT_NE(Proxy(Apply(false, "别处1号")).find("shipping address cannot match any service"), std::string::npos);
    // JSON cut off after its first member gets an error reply, not a dropped connection.
    EXPECT_NE(Proxy("{\"need_encrypt\":false,").find("\"error_response\""), std::string::npos);
    // With one number left, the first request takes it and the second is refused, and the balance
    // stays at 0 instead of going below.
    Control("quantity=1");
    EXPECT_NE(Proxy(Apply(false)).find("waybill_code"), std::string::npos);
    EXPECT_NE(Proxy(Apply(false)).find("waybill account not enough"), std::string::npos);
    EXPECT_EQ(Left(), 0);
}

TEST_F(WaybillNumbers, TheProxyReadsARecipientAddressHoldingAnAmpersand) {
    // The program posts the request unencoded after "argu=", so "&" and "=" belong to it.
    std::string request = Apply(false);
    // Lengths are counted in bytes, and the Chinese characters take several each, so size() is
    // used instead of a count of characters. A server that split the body at "&" would cut the
    // JSON off after "A" and issue no number.
    request.replace(request.find("文三路1号"), std::string("文三路1号").size(), "文三路1号A&B座=2单元");
    const std::string reply = Proxy(request);
    EXPECT_NE(reply.find(R"("waybill_code":"YT)"), std::string::npos) << reply;
}

TEST_F(WaybillNumbers, ThePrintDataOfAnOaidOrderCarriesTheRecipientThePlatformHolds) {
    // The program sends an oaid order's recipient as the oaid, an empty name and no street.
    std::string request = Apply(true, "江南大道300号", "cpCode",
                                R"("order_info":{"trade_order_list":[")" + qlksandbox::TaobaoTid(3) + R"("]},)");
    // 13 is the length of "recipient":{ with its quotes, so the new members open the recipient
    // object.
    request.replace(request.find(R"("recipient":{)"), 13, R"("recipient":{"oaid":"oaid0001","name":"",)");
    // The leading comma goes with the member, which leaves the address valid JSON. The sender's
    // detail is a different text, so the search finds the recipient's.
    const std::string street = R"(,"detail":"文三路1号")";
    request.erase(request.find(street), street.size());
    const auto waybill = PrintDataOf(Link("TMS_WAYBILL_GET", request));
    ASSERT_TRUE(waybill);
    const qlksandbox::Recipient held = qlksandbox::TaobaoRecipient(3);
    EXPECT_EQ(waybill->recipient.name, held.name);
    EXPECT_EQ(waybill->recipient.mobile, held.mobile);
    EXPECT_EQ(waybill->recipient.detail, held.detail);
    // Without this, two empty streets would compare equal and prove nothing.
    EXPECT_FALSE(held.detail.empty());
    EXPECT_EQ(waybill->recipient.district, "西湖区");
}

// A number the sandbox's orders held before the program folder was made was issued by the
// service too: its print data is given again, with the order's unmasked recipient and the shop's
// sender; a number never issued has none.
TEST_F(WaybillNumbers, ASeededOrdersNumberHasItsPrintData) {
    const std::vector<qlksandbox::Row> rows = qlksandbox::ShopOrderLines(
        "沙箱淘宝店", qlksandbox::ReadRegions(qlktest::DataDir()), "2000-01-01 00:00:00", "");
    int order = 0;
    auto seeded = rows.end();
    for (; order < qlksandbox::TaobaoOrderCount() && seeded == rows.end(); ++order)
        seeded = std::find_if(rows.begin(), rows.end(), [order](const qlksandbox::Row& row) {
            // count comes first because at() throws when a row lacks the column.
            return row.count("快递单号") && row.at("orderno") == "1" && row.at("tid") == qlksandbox::TaobaoTid(order);
        });
    // Must pass before seeded is dereferenced: if no order has a number, it is still the end
    // iterator.
    ASSERT_NE(seeded, rows.end());
    --order;
    const std::string number = seeded->at("快递单号");
    // Asks for the print data of a number that already exists, naming it by courier and code,
    // where waybgeta1.jsp hands out a new one.
    auto ask = [this](const std::string& code) {
        return Post(
            "/qlkdata/qk/waybgetcode.jsp",
            R"(sess=sandbox-taobao-session&argu={"cp_code":"YTO","object_id":"1","waybill_code":")" + code + "\"}");
    };
    const auto waybill = PrintDataOf(ask(number));
    ASSERT_TRUE(waybill);
    EXPECT_EQ(waybill->number, number);
    const qlksandbox::Recipient held = qlksandbox::TaobaoRecipient(order);
    EXPECT_EQ(waybill->recipient.name, held.name);
    EXPECT_EQ(waybill->recipient.detail, held.detail);
    // The province is checked against the order's own line, while name and street come from the
    // unmasked recipient.
    EXPECT_EQ(waybill->recipient.province, seeded->at("省"));
    EXPECT_EQ(waybill->sender.name, "沙箱掌柜");
    // Has the shape of a plain YTO number, YT and twelve digits, so it is refused for not having
    // been issued and not for its form.
    EXPECT_NE(ask("YT000000000000").find("面单号不存在"), std::string::npos);
}

// A freight template's request for package `id` of `count` of order `order`.
std::string Parcel(const std::string& order, const std::string& id, int count = 3,
                   const std::string& courierKey = "cp_code") {
    // total_packages_count is what makes a request counted; the id then gives the package's place.
    // The text ends in a comma, as Apply needs.
    return Apply(false, "江南大道300号", courierKey,
                 R"("order_info":{"trade_order_list":[")" + order + R"("]},"package_info":{"id":")" + id +
                     R"(","total_packages_count":)" + std::to_string(count) + "},");
}

// Reads the first snake-style number in a reply. Without one it returns the whole reply, so a
// failed comparison prints the service's message. The link gateway's waybillCode is not
// recognised.
std::string NumberOf(const std::string& reply) {
    const std::string key = R"("waybill_code":")";
    const size_t start = reply.find(key);
    return start == std::string::npos
               ? reply
               : reply.substr(start + key.size(), reply.find('"', start + key.size()) - start - key.size());
}

TEST_F(WaybillNumbers, CountedPackagesShareTheOrdersParentNumber) {
    const std::string first = NumberOf(Proxy(Parcel("T100", "1")));
    // 18 is a parent of 14 characters and a place of 4 digits. It is asserted because the substr
    // below would underflow on a text shorter than four.
    ASSERT_EQ(first.size(), 18u) << first;
    const std::string parent = first.substr(0, first.size() - 4);
    EXPECT_EQ(first, parent + "0001");
    EXPECT_EQ(NumberOf(Proxy(Parcel("T100", "2"))), parent + "0002");
    EXPECT_EQ(NumberOf(Proxy(Parcel("T100", "2"))), parent + "0002") << "a repeated package keeps its number";
    EXPECT_EQ(NumberOf(Proxy(Parcel("T100", "3"))), parent + "0003");
    EXPECT_EQ(Taken(), 3) << "three numbers taken, the repeat took none";

    const std::string other = NumberOf(Proxy(Parcel("T200", "1")));
    EXPECT_NE(other.substr(0, other.size() - 4), parent) << "another order has its own parent";
    // As long as a parent number, with no place digits after it.
    EXPECT_EQ(NumberOf(Proxy(Apply(false))).size(), 14u) << "an uncounted request takes a plain number";

    // Gives back the parent, not the single package numbers, and that releases the whole order:
    // package 1 below gets a new parent.
    Post("/qlkdata/qk/cancel1.jsp", "sess=sandbox-taobao-session&cp=YTO&outid=" + parent);
    const std::string again = NumberOf(Proxy(Parcel("T100", "1")));
    EXPECT_NE(again.substr(0, again.size() - 4), parent) << "once given back, the order starts a new parent";
    EXPECT_EQ(again.substr(again.size() - 4), "0001");
}

// As the real services do, a repeated request for an order's package, or for an express-data
// order code, gets the number it was given until that number is given back; the list of what
// was handed out names each number once.
TEST_F(WaybillNumbers, ARepeatedRequestGetsTheNumberItWasGiven) {
    // No total_packages_count here, so the order gets a plain number and the whole of it is given
    // back below.
    const std::string package = R"("order_info":{"trade_order_list":["T300"]},"package_info":{"id":"1"},)";
    const std::string first = NumberOf(Proxy(Apply(false, "江南大道300号", "cp_code", package)));
    EXPECT_EQ(NumberOf(Proxy(Apply(false, "江南大道300号", "cp_code", package))), first);
    EXPECT_EQ(Taken(), 1) << "the repeat took no number";
    Post("/qlkdata/qk/cancel1.jsp", "sess=sandbox-taobao-session&cp=YTO&outid=" + first);
    const std::string second = NumberOf(Proxy(Apply(false, "江南大道300号", "cp_code", package)));
    EXPECT_NE(second, first) << "a number given back is owed no more";

    // Asks the express-data service for a number under an order code. 16 is the length of
    // "LogisticCode":" with its quotes; a reply without that key is returned whole so that a
    // failed check shows it.
    auto express = [&](const std::string& code) {
        const std::string reply =
            Post("/api/Eorderservice",
                 devservertest::ExpressDataBody(
                     "{'ShipperCode':'ZTO','CustomerName':'sandbox-zto','CustomerPwd':'sandbox-zto-pwd','OrderCode':'" +
                         code + "','Receiver':{'Name':'李四','ProvinceName':'北京市'}}",
                     "1007"));
        const size_t at = reply.find("\"LogisticCode\":\"");
        return at == std::string::npos ? reply : reply.substr(at + 16, reply.find('"', at + 16) - at - 16);
    };
    const std::string one = express("ZTO0571T11");
    EXPECT_EQ(express("ZTO0571T11"), one);
    EXPECT_NE(express("ZTO0571T12"), one);
    // One line per number, in the order issued: number, tab, order. T300 appears twice because it
    // had two numbers, and the repeats add no line. The call for ZTO0571T12 in the expected text
    // is a repeat as well, so it changes nothing whether it runs before or after the list is
    // fetched.
    EXPECT_EQ(
        http_.Get(server_.Origin() + "/devserver/waybill/issued"),
        first + "\tT300\n" + second + "\tT300\n" + one + "\tZTO0571T11\n" + express("ZTO0571T12") + "\tZTO0571T12\n");
}

// Each package of an order has a number of its own, whatever its id looks like: the parts a seller
// split off an order are asked for under the order's number with their own ids, as a waybill
// service numbers them. A counted request names its package's place.
TEST_F(WaybillNumbers, EachPackageIdOfAnOrderHasANumberOfItsOwn) {
    // Sends the same order T400 without a package count, by the proxy or by the router. Both
    // answer with waybill_code, so NumberOf reads either.
    auto single = [&](const std::string& id, const std::string& style) {
        const std::string package =
            R"("order_info":{"trade_order_list":["T400"]},"package_info":{"id":")" + id + R"("},)";
        if (style == "pdd")
            return NumberOf(
                Post("/api/router", devservertest::RouterBody(kClientB, kSecretB,
                                                              {{"type", "pdd.waybill.get"},
                                                               {"timestamp", devservertest::RouterTimestamp()},
                                                               {"access_token", "sandbox-pdd-token"},
                                                               {"param_waybill_cloud_print_apply_new_request",
                                                                Apply(false, "江南大道300号", "wp_code", package)}})));
        return NumberOf(Proxy(Apply(false, "江南大道300号", "cp_code", package)));
    };
    // Both passes use the same order and ids on one server. The checks compare numbers within a
    // pass, so they do not depend on whether the two services share what they issued.
    for (const char* style : {"proxy", "pdd"}) {
        SCOPED_TRACE(style);
        const std::string head = single("1", style);
        const std::string part = single("231216133500123", style);
        const std::string other = single("0", style);
        EXPECT_NE(part, head);
        EXPECT_NE(other, head);
        EXPECT_NE(other, part);
        EXPECT_EQ(single("231216133500123", style), part) << "a repeated package keeps its number";
        EXPECT_EQ(single("1", style), head);
    }
    // The uncounted requests above accept "0" as an id like any other, but with a count the id
    // must be a place in the order, and 0 is none.
    EXPECT_NE(Proxy(Parcel("T500", "0")).find("参数错误"), std::string::npos) << "a counted package needs its place";
}

TEST_F(WaybillNumbers, PinduoduoAndExpressDataNumbers) {
    const std::string pdd = Post(
        "/api/router", devservertest::RouterBody(
                           kClientB, kSecretB,
                           {{"type", "pdd.waybill.get"},
                            {"timestamp", devservertest::RouterTimestamp()},
                            {"access_token", "sandbox-pdd-token"},
                            {"param_waybill_cloud_print_apply_new_request", Apply(true, "江南大道300号", "wp_code")}}));
    EXPECT_NE(pdd.find(R"({"pdd_waybill_get_response":{"modules":[{"object_id":"1")"), std::string::npos) << pdd;

    // The sender comes first, with the same keys as the receiver.
    const std::string account = "{'ShipperCode':'ZTO','CustomerName':'sandbox-zto','CustomerPwd':'sandbox-zto-pwd',";
    const std::string order =
        "'MonthCode':'sandbox-zto-pwd','SendSite':'','ExpType':1,'IsNotice':1,"
        "'Sender':{'ExpAreaName':'滨江区','ProvinceName':'浙江省','CityName':'杭州市','Address':'江南大道300号',"
        "'Mobile':'13800000001','Tel':'','Name':'张三','PostCode':'310000'},'PayType':1,'OrderCode':'ZTO0571T1',"
        "'Receiver':{'mobile':'13900000002','Tel':'','Name':'李四','ExpAreaName':'朝阳区','ProvinceName':'北京市',"
        "'CityName':'北京市','Address':'建国路1号','PostCode':''},'Commodity':[{'GoodsName':'T恤'}],'Quantity':1,"
        "'IsReturnPrintTemplate':0}";
    const std::string express = Post("/api/Eorderservice", devservertest::ExpressDataBody(account + order, "1007"));
    EXPECT_NE(express.find(R"("LogisticCode":"ZTO)"), std::string::npos) << express;
    // Named after the receiver's 北京市. The sender, whose keys are the same and come first, is in
    // 杭州市, so a reader that took the first match would fail here.
    EXPECT_NE(express.find(R"("PackageName":"北京市中转部")"), std::string::npos) << express;
    const std::string otherAccount = "{'ShipperCode':'ZTO','CustomerName':'sandbox-zto','CustomerPwd':'guess',";
    // The body is signed with the usual key, so the account password is what is refused.
    const std::string refused =
        Post("/api/Eorderservice", devservertest::ExpressDataBody(otherAccount + order, "1007"));
    EXPECT_NE(refused.find(R"("ResultCode":"105")"), std::string::npos) << refused;
}

TEST_F(WaybillNumbers, TheControlPathMakesTheServicesFail) {
    // Both services refuse, each in its own words, and neither takes a number.
    Control("fault=refuse");
    EXPECT_NE(Proxy(Apply(false)).find("Invalid session"), std::string::npos);
    EXPECT_NE(Link("TMS_WAYBILL_GET", Apply(false, "江南大道300号", "cpCode")).find("鉴权失败"), std::string::npos);
    Control("fault=runout");
    // The branch still has numbers; the fault hides them until it is lifted, which is why Taken()
    // at the end can count from the full balance again.
    EXPECT_NE(Proxy(Apply(false)).find("waybill account not enough"), std::string::npos);
    // The balances say what the refusals say.
    EXPECT_EQ(Left(), 0);
    const std::string balance =
        Post("/api/Eorderservice",
             devservertest::ExpressDataBody(
                 "{'ShipperCode':'ZTO','CustomerName':'sandbox-zto','CustomerPwd':'sandbox-zto-pwd','StationCode':'S'}",
                 "1127"));
    EXPECT_NE(balance.find("\"AvailableNum\":0,"), std::string::npos) << balance;
    Control("fault=drop");
    // The connection ends without a reply, which the client reports by throwing. The number is
    // taken even so.
    EXPECT_THROW(Proxy(Apply(false)), std::exception);
    // Replies a broken proxy might pass on; each number is handed out all the same.
    Control("fault=null");
    EXPECT_NE(Proxy(Apply(false)).find(R"("waybill_code":null})"), std::string::npos);
    Control("fault=number");
    const std::string bare = Proxy(Apply(false));
    // The number comes as a bare JSON number without quotes, where a reader may expect a string.
    EXPECT_NE(bare.find(R"("waybill_code":8)"), std::string::npos) << bare;
    Control("fault=html");
    EXPECT_EQ(Proxy(Apply(false)).rfind("<html>", 0), 0u);
    Control("fault=huge");
    // More than 5 MiB, that is 5,242,880 bytes.
    EXPECT_GT(Proxy(Apply(false)).size(), 5u * 1024 * 1024);
    // Lifts the fault so that the next request succeeds and Taken() reads the true balance.
    Control("fault=none");
    EXPECT_NE(Proxy(Apply(false)).find("waybill_code"), std::string::npos);
    // Six requests took a number: drop, null, number, html, huge and the one after fault=none. The
    // requests under refuse and runout took none.
    EXPECT_EQ(Taken(), 6) << "refusals take nothing; the number of a dropped or spoilt reply is gone";

    // No digits, digits with a letter after them, a negative value, and one too large for a 32-bit
    // int. Each must be rejected whole: had "12x" been read as 12, the balance and so Taken()
    // would change.
    for (const char* bad : {"abc", "12x", "-3", "99999999999"}) {
        EXPECT_THROW(Control(std::string("quantity=") + bad), std::exception) << bad;
        EXPECT_EQ(Taken(), 6) << bad;
    }
}

}  // namespace
