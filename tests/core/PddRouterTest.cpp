// The Pinduoduo router request: sign string order, signature, body, timestamp and transport.
#include <gtest/gtest.h>

#include "MakerStartup.h"
#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/text/Md5.h"

namespace {

using makertest::kServerSeconds;

// Checks the signed form posts to the router, from the text that is signed to the bytes that
// arrive. The fixture starts the program, then points Form1->Link at the fake server and fills in
// the application pair and token, which each request reads from there. The signing cases compare
// whole bodies, and the other tests cover the clock, missing or refused settings and a failed
// post. The timestamp below holds as long as the fake ticks have not moved into the next second.
const std::string kTimestamp = std::to_string(kServerSeconds);

class PddRouter : public ::testing::Test {
protected:
    // Link belongs to Form1, so it can be filled only after Start() has created the windows. The
    // scripted reply has line ends around it, which the signing test expects to be trimmed off.
    PddRouter() {
        run_.Script("startup.jsp", makertest::ClockReply("770"));
        run_.Start();
        run_.Server().Script("/api/router", "\r\n{\"ok\":1}\r\n");
        Form1->Link.PddGatewayUrl = run_.Server().Url("/api/router");
        Form1->Link.PddClientId = "cid";
        Form1->Link.PddClientSecret = "SECRET";
        Form1->Link.PddAccessToken = "tok";
    }
    std::vector<qlktest::RecordedRequest> Sent() { return run_.Server().RequestsTo("/api/router"); }

    qlktest::ProgramFolder folder_;
    makertest::MakerStartup run_{folder_};
};

struct SignCase {
    const char* name;
    std::string method;
    std::vector<qlk::core::PddParam> parameters;
    // The plain text before hashing: the secret, the pairs sorted by name and joined without
    // separators, then the secret again.
    std::string signString;
    // The same parameters as they stand in the body, in the caller's order and with their escapes.
    std::string sentParameters;
};

class PddSigning : public PddRouter, public ::testing::WithParamInterface<SignCase> {};

TEST_P(PddSigning, SignsTheSortedPairsAndSendsTheMethodsOrder) {
    const SignCase& c = GetParam();
    EXPECT_EQ(Form1->PddRouterRequest(c.method, c.parameters), "{\"ok\":1}");
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The four common fields come first in a fixed order, then the method's own, and the signature
    // last, as upper-case MD5 hex.
    EXPECT_EQ(sent[0].body, "type=" + c.method + "&timestamp=" + kTimestamp + "&client_id=cid&access_token=tok" +
                                c.sentParameters + "&sign=" + Md5HexUpper(c.signString));
    EXPECT_EQ(sent[0].version, "HTTP/1.0");
    EXPECT_EQ(sent[0].Header("Content-Type"), "application/x-www-form-urlencoded;charset=utf-8");
}

// WaybillCancel shows the two orders: wp_code is given and sent first, but waybill_code is signed
// first, since "wa" sorts before "wp". In PlusSignedThenEscaped the signature covers a+b while the
// body carries a%2Bb, so escaping has to come after signing.
INSTANTIATE_TEST_SUITE_P(
    Methods, PddSigning,
    ::testing::Values(
        SignCase{"RefundAddress",
                 "pdd.refund.address.list.get",
                 {},
                 "SECRETaccess_tokentokclient_idcidtimestamp" + kTimestamp + "typepdd.refund.address.list.getSECRET",
                 ""},
        SignCase{"WaybillCancel",
                 "pdd.waybill.cancel",
                 {{"wp_code", "YTO"}, {"waybill_code", "YT100"}},
                 "SECRETaccess_tokentokclient_idcidtimestamp" + kTimestamp +
                     "typepdd.waybill.cancelwaybill_codeYT100wp_codeYTOSECRET",
                 "&wp_code=YTO&waybill_code=YT100"},
        SignCase{"OnlineSend",
                 "pdd.logistics.online.send",
                 {{"order_sn", "SN1"}, {"logistics_id", "44"}, {"tracking_number", "YT1"}},
                 "SECRETaccess_tokentokclient_idcidlogistics_id44order_snSN1timestamp" + kTimestamp +
                     "tracking_numberYT1typepdd.logistics.online.sendSECRET",
                 "&order_sn=SN1&logistics_id=44&tracking_number=YT1"},
        SignCase{"PlusSignedThenEscaped",
                 "pdd.waybill.get",
                 {{"param_waybill_apply_new_request", "{\"k\":\"a+b\"}", true}},
                 "SECRETaccess_tokentokclient_idcidparam_waybill_apply_new_request{\"k\":\"a+b\"}timestamp" +
                     kTimestamp + "typepdd.waybill.getSECRET",
                 "&param_waybill_apply_new_request={\"k\":\"a%2Bb\"}"},
        SignCase{
            "Utf8Text",
            "pdd.goods.list.get",
            {{"goods_name", "张三"}},
            "SECRETaccess_tokentokclient_idcidgoods_name张三timestamp" + kTimestamp + "typepdd.goods.list.getSECRET",
            "&goods_name=张三"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PddRouter, TheTimestampIsTheServerSecondAndRequestsShareNoState) {
    // The clock started 296 ms into a second of the tick count.
    run_.Ticks().Advance(400);
    Form1->PddRouterRequest("pdd.refund.address.list.get", {});
    // The ticks go from 296 to 696 ms for the first request, to 896 for the second and to 1096 for
    // the third, which alone falls into the next second.
    run_.Ticks().Advance(200);
    Form1->PddRouterRequest("pdd.refund.address.list.get", {});
    run_.Ticks().Advance(200);
    Form1->PddRouterRequest("pdd.refund.address.list.get", {});
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    // Equal bodies mean equal signatures too, so nothing of the first request was left over in the
    // second.
    EXPECT_EQ(sent[0].body, sent[1].body) << "built in the same second";
    EXPECT_NE(sent[2].body.find("&timestamp=" + std::to_string(kServerSeconds + 1) + "&"), std::string::npos);
}

TEST_F(PddRouter, AMissingApplicationPairIsNamedAndNothingIsSent) {
    for (std::string* key : {&Form1->Link.PddClientId, &Form1->Link.PddClientSecret}) {
        // The value is put back after each round, so that only one key is empty at a time.
        const std::string kept = *key;
        key->clear();
        try {
            Form1->PddRouterRequest("pdd.refund.address.list.get", {});
            ADD_FAILURE() << "sent without its application pair";
        } catch (const EDeployKeyMissing& e) {
            // The message names the id's key in both rounds, also when it is the secret that is
            // empty.
            EXPECT_NE(e.Message().find("PddClientIdA"), std::string::npos) << e.Message();
        }
        *key = kept;
    }
    EXPECT_TRUE(Sent().empty());
}

// A gateway key that is no host ("http://user@evil.example/api/router" once put together) gives
// no address, and a call names the key as wrong; nothing is built to send.
TEST_F(PddRouter, AGatewayKeyThatIsNoHostIsRefusedByName) {
    DeploySettings deploy = Deploy();
    deploy.SetValue("gateways", "pdd", "user@evil.example");
    SetDeploy(deploy);
    EXPECT_EQ(qlk::core::PddRouterUrl(), "");
    const qlk::core::PddApplication app{qlk::core::PddRouterUrl(), "client", "secret", "token"};
    // Client, secret and token are all filled in, so the empty address is the only reason left for
    // the refusal.
    EXPECT_THROW(qlk::core::BuildPddRouterCall(app, "pdd.refund.address.list.get", {}, 0), EDeployHostRefused);
    deploy.SetValue("gateways", "pdd", "gateway.example:8080");
    SetDeploy(deploy);
    // A host with a port is accepted, and the scheme and path are added around it.
    EXPECT_EQ(qlk::core::PddRouterUrl(), "http://gateway.example:8080/api/router");
}

TEST_F(PddRouter, AFailedPostRaises) {
    // A path of its own keeps the good reply scripted by the fixture out of this test.
    run_.Server().Script("/api/broken", qlktest::FakeReply{.status = 500, .body = ""});
    Form1->Link.PddGatewayUrl = run_.Server().Url("/api/broken");
    EXPECT_ANY_THROW(Form1->PddRouterRequest("pdd.refund.address.list.get", {}));
}

}  // namespace
