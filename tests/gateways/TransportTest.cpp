// The link gateway and express-data transports: body bytes, signatures, replies and failures.
// Expected digests were computed outside the program (Python's hashlib and base64).
#include <gtest/gtest.h>

#include "GatewayProgram.h"
#include "platform/text/Gbk.h"

namespace {

using qlktest::FakeReply;

// Calls waybget and waybgetk directly, without the subscription query on top, so the exact bytes
// sent and the value handed back can be checked.
class Transport : public ::testing::Test {
protected:
    std::vector<qlktest::RecordedRequest> Sent(const char* path) { return run_.Server().RequestsTo(path); }
    gatewaytest::GatewayProgram run_;
};

TEST_F(Transport, LinkMessagesGoOutAsGbkSignedOverTheBytesSent) {
    const struct {
        const char* name;
        std::string content;
        std::string digest;
    } cases[] = {
        {"empty object", "{}", "mpdXzBUCkPTiolwjsVsiew=="},
        {"Chinese and form characters", "{\"cpCode\":\"YTO\",\"remark\":\"张三&50%+1=2\"}", "o/CgQW1O7QG57/6/H5CFQQ=="},
    };
    // Scripted once, it answers both cases. The line breaks and blanks round the object must be
    // gone from the result.
    run_.Server().Script("/gateway/link.do", "\r\n {\"success\":\"true\"} \r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Form1->waybget("P1", c.content, "TMS_WAYBILL_SUBSCRIPTION_QUERY"), "{\"success\":\"true\"}");
        const auto sent = Sent("/gateway/link.do");
        ASSERT_FALSE(sent.empty());
        // The whole body is converted to GBK, and the &, %, + and = in the remark go out as they
        // are, without percent encoding.
        EXPECT_EQ(sent.back().body, qlk::gbk::FromUtf8("logistic_provider_id=P1&msg_type=TMS_WAYBILL_SUBSCRIPTION_QUERY"
                                                       "&logistics_interface=" +
                                                       c.content + "&data_digest=" + c.digest));
        EXPECT_EQ(sent.back().version, "HTTP/1.0");
        EXPECT_EQ(sent.back().Header("Content-Type"), "application/x-www-form-urlencoded;charset=gbk");
    }
}

TEST_F(Transport, ExpressDataRequestsAreSignedOverTheirUtf8TextWithTheKeyLeftOut) {
    run_.Server().Script("/api/Eorderservice", "{\"Success\":true,\"Reason\":\"成功\"}");
    // The line break between the members in the call below arrives as a semicolon: a CR LF pair is
    // replaced, while the lone CR and the lone LF in the second call are kept.
    const std::string data = "{'ShipperCode':'ZTO';'CustomerName':'张三'}";
    EXPECT_EQ(Form1->waybgetk("{'ShipperCode':'ZTO'\r\n'CustomerName':'张三'}", "1127"),
              "{\"Success\":true,\"Reason\":\"成功\"}");
    // A lone CR or LF stays as it is.
    Form1->waybgetk("{'A':'x\ry\nz'}", "1007");
    const auto sent = Sent("/api/Eorderservice");
    ASSERT_EQ(sent.size(), 2u);
    // The second argument goes out as RequestType, and the signature is sent with its closing =
    // unescaped.
    EXPECT_EQ(sent[0].body, "RequestData=" + data +
                                "&EBusinessID=1234567&RequestType=1127"
                                "&DataSign=ZDNjNDU1ODlhZWJkYWI0NDAyZjRlYTI3NmRmYzMxNjA=&DataType=2");
    EXPECT_EQ(sent[1].body,
              "RequestData={'A':'x\ry\nz'}&EBusinessID=1234567&RequestType=1007"
              "&DataSign=NjkyNWEzYTY5NWRlM2MwNzI4MzQ3Mzc0MzE1OGFkYTc=&DataType=2");
    // The key goes into the signature and must not appear in the request itself.
    EXPECT_EQ(sent[0].body.find(gatewaytest::kApiKey), std::string::npos);
}

TEST_F(Transport, AFailedLinkExchangeIsReportedOnceAndGivesNothing) {
    // 300 ms is well below the 1500 ms delay of the last reply, so that case ends in a timeout and
    // not in a late answer.
    Form1->IdHTTP1->SetReadTimeout(300);
    const struct {
        const char* name;
        FakeReply reply;
    } cases[] = {
        {"error status", FakeReply{.status = 500, .body = "oops"}},
        {"dropped", FakeReply{.body = "{\"success\":\"true\"}", .drop = true}},
        {"timed out", FakeReply{.body = "late", .delay = std::chrono::milliseconds(1500)}},
    };
    // All three replies are queued first and used up in order, one per call. A second attempt by
    // waybget would take the reply meant for the next case.
    for (const auto& c : cases) run_.Server().Script("/gateway/link.do", c.reply);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        // Even the dropped reply, which has a good body, must give an empty string.
        EXPECT_EQ(Form1->waybget("P1", "{}", "TMS_WAYBILL_SUBSCRIPTION_QUERY"), "");
        EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"网络连接错误！"});
    }
}

TEST_F(Transport, ExpressDataTriesOnceMoreBeforeItReports) {
    run_.Server().Script("/api/Eorderservice", FakeReply{.status = 502, .body = ""});
    run_.Server().Script("/api/Eorderservice", "{\"Success\":true}");
    EXPECT_EQ(Form1->waybgetk("{}", "1127"), "{\"Success\":true}") << "no message after one failure";
    const auto sent = Sent("/api/Eorderservice");
    ASSERT_EQ(sent.size(), 2u);
    // The second attempt repeats the first byte for byte, signature included.
    EXPECT_EQ(sent[0].body, sent[1].body);

    DeploySettings deploy = Deploy();
    // Now the service is moved to a port where no server is expected to listen, so the repeat
    // fails too. The user then sees one message and the caller gets "err", unlike waybget, which
    // returns an empty string.
    deploy.SetValue("gateways", "expressdata", "127.0.0.1:1");
    SetDeploy(deploy);
    qlktest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage();
    EXPECT_EQ(Form1->waybgetk("{}", "1127"), "err");
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"网络连接错误！"});
}

}  // namespace
