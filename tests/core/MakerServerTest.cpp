// The maker-server request form: body bytes, headers, reply reading, failures, the host
// fallback of start-up, and a worker thread's own client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MakerStartup.h"
#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/os/Threads.h"
#include "platform/text/Gbk.h"

namespace {

using makertest::ClockReply;
using qlktest::FakeReply;

// Drives the shop window's requests against a fake HTTP server and checks both what was sent and
// what came back. A test starts the program, scripts replies by path, calls a request method of
// Form1 and then reads the recorded requests from the server. Start-up creates the windows, so
// Form1 can be used only after it. The host fallback test scripts start-up itself and calls
// run_.Start() directly, while the last two tests send from a worker thread as well.
class MakerServer : public ::testing::Test {
protected:
    void Start() {
        run_.Script("startup.jsp", ClockReply("770"));
        run_.Start();
    }
    qlktest::FakeHttpServer& Server() { return run_.Server(); }
    // The shop table's cursor on the admin row, whose token is `token`.
    void PositionAdminWithToken(const std::string& token) {
        Form1->ADOConnection2->Execute("update tuser set sess=? where 用户名='admin'", {Variant(token)});
        // The update went through the connection and not through this table, so the table is
        // reopened to read the new token before the cursor is placed.
        Form1->ADOTable1->Close();
        Form1->ADOTable1->Open();
        Form1->ADOTable1->Locate("用户名", Variant("admin"));
    }

    // Declared before run_, which keeps a reference to it; members are destroyed in reverse order,
    // so the windows are gone before the folder is.
    qlktest::ProgramFolder folder_;
    makertest::MakerStartup run_{folder_};
};

TEST_F(MakerServer, PostsGbkBytesAsHttp10WithTheFormHeaders) {
    Start();
    Server().Script("/qlkdata/qk/itemon.jsp", "ok");
    // Free text has its reserved characters replaced by full-width ones (& becomes ＆, + becomes
    // ＋), so they cannot split the form. CipherValue must keep its characters, so it escapes the
    // plus instead: q+w== is sent as q%2Bw==.
    const std::string memo = qlk::core::FreeTextValue("A&B 50%+\"x\"");
    Form1->MakerServerRequest(Form1->Label61, "itemon.jsp",
                              "memo=" + memo + "&name=张三&c=" + qlk::core::CipherValue("q+w=="));

    const auto requests = Server().RequestsTo("/qlkdata/qk/itemon.jsp");
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded;charset=gbk");
    EXPECT_EQ(request.Header("Accept"), "text/html, */*");
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    // The comparison is on GBK bytes: 张三 takes four bytes here against six in UTF-8, and is sent
    // raw, without percent escapes.
    EXPECT_EQ(request.body, qlk::gbk::FromUtf8("memo=A＆B 50％＋”x”&name=张三&c=q%2Bw=="))
        << "free text keeps its pairs whole";
}

TEST_F(MakerServer, RepliesAreTrimmedProgramText) {
    Start();
    // The GBK reply is decoded to program text, while the last one is sent as UTF-8 and must come
    // back unchanged. Only the blanks around a reply are dropped.
    const struct {
        const char* name;
        std::string sent;
        std::string read;
    } cases[] = {
        {"blanks.jsp", "\r\n  0 \r\n", "0"},
        {"gbk.jsp", qlk::gbk::FromUtf8("张三,13800000000"), "张三,13800000000"},
        {"utf8.jsp", "{\"name\":\"张三\"}", "{\"name\":\"张三\"}"},
    };
    for (const auto& c : cases) {
        const std::string path = std::string("/qlkdata/qk/") + c.name;
        Server().Script(path, c.sent);
        EXPECT_EQ(Form1->MakerServerRequest(Form1->Label61, c.name, ""), c.read) << c.name;
    }
}

TEST_F(MakerServer, FailuresRaiseInsteadOfWaiting) {
    Start();
    Server().Script("/qlkdata/qk/error.jsp", FakeReply{.status = 500, .body = ""});
    Server().Script("/qlkdata/qk/slow.jsp", FakeReply{.body = "late", .delay = std::chrono::milliseconds(2000)});
    Form1->IdHTTP1->SetConnectTimeout(100);
    // The slow reply comes after 2000 ms, ten times this limit, so the call has to give up on its
    // own.
    Form1->IdHTTP1->SetReadTimeout(200);
    EXPECT_ANY_THROW(Form1->MakerServerRequest(Form1->Label61, "error.jsp", ""));
    EXPECT_ANY_THROW(Form1->MakerServerRequest(Form1->Label61, "slow.jsp", ""));
    // The request takes its base address from the label's caption, so a new caption is enough to
    // aim the next call at a port where no server is expected.
    Form1->Label61->SetCaption("http://127.0.0.1:1/");
    EXPECT_ANY_THROW(Form1->MakerServerRequest(Form1->Label61, "refused.jsp", ""));
}

TEST_F(MakerServer, TaobaoProxyRequestSendsTheShopTokenAndTheArgument) {
    Start();
    PositionAdminWithToken("tok+1");
    Server().Script("/qlkdata/qk/dquery.jsp", "[1,2]");
    EXPECT_EQ(Form1->TaobaoProxyRequest("dquery.jsp", "{\"q\":\"李四\"}"), "[1,2]");
    const auto requests = Server().RequestsTo("/qlkdata/qk/dquery.jsp");
    ASSERT_EQ(requests.size(), 1u);
    // Token and argument go into the body as they are: the plus in tok+1 is not escaped here,
    // unlike in CipherValue.
    EXPECT_EQ(requests[0].body, qlk::gbk::FromUtf8("sess=tok+1&argu={\"q\":\"李四\"}"));
}

TEST_F(MakerServer, AfterTheHostFallbackEveryRequestGoesToTheNumericAddress) {
    // Replies scripted for one path are used in turn: the first start-up request gets the 502, the
    // second the clock reply. The fixture's Start() would script one more reply, so it is not used
    // here.
    run_.Script("startup.jsp", FakeReply{.status = 502, .body = ""});
    run_.Script("startup.jsp", ClockReply("780"));
    run_.Script("noticea.jsp", "0");
    run_.Start();
    const std::string address = Deploy().ServiceAddress();
    const auto exchanges = Server().RequestsTo("/qlkdata/startup.jsp");
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[0].Header("Host"), Deploy().ServiceHost());
    EXPECT_EQ(exchanges[1].Header("Host"), address);
    const auto checks = Server().RequestsTo("/qlkdata/noticea.jsp");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].Header("Host"), address);

    // Start-up rewrites the three base addresses kept in the captions, and this is how later
    // requests, such as read.jsp below, reach the numeric address too.
    EXPECT_EQ(Form1->Label61->Caption(), "http://" + address + "/qlkdata/qk/");
    EXPECT_EQ(Form1->Label65->Caption(), "http://" + address + "/qlkdata/");
    EXPECT_EQ(Form1->Label80->Caption(), "http://" + address + "/");
    Server().Script("/qlkdata/qk/read.jsp", "nick");
    Form1->MakerServerRequest(Form1->Label61, "read.jsp", "user=admin");
    EXPECT_EQ(Server().RequestsTo("/qlkdata/qk/read.jsp").at(0).Header("Host"), address);
}

// A download-style worker: the link and the shop's token taken before it starts, its own client.
class ProxyWorker : public TThread {
public:
    // The base class is created suspended, so the members are filled before Execute can run.
    // Execute then needs nothing from the windows.
    ProxyWorker(qlk::core::MakerServerLink link, std::string token)
        : TThread(true), client_(std::move(link)), token_(std::move(token)) {}
    // Filled by the worker without a lock, so it may be read only after WaitFor has returned.
    std::vector<std::string> replies;

protected:
    void Execute() override {
        for (int page = 1; page <= 3; ++page)
            replies.push_back(
                client_.TaobaoProxyRequest("slow.jsp", token_, "{\"page\":" + std::to_string(page) + "}"));
    }

private:
    qlk::core::MakerServerClient client_;
    std::string token_;
};

TEST_F(MakerServer, AWorkerAndTheUiThreadSendTogetherEachOnItsOwnClient) {
    Start();
    Server().Script("/qlkdata/qk/slow.jsp", FakeReply{.body = "done", .delay = std::chrono::milliseconds(50)});
    Form1->ADOTable1->Locate("用户名", Variant("admin"));
    // Both arguments are read on the UI thread, before the worker exists.
    ProxyWorker worker(Form1->TakeMakerServerLink(), Form1->ADOTable1->FieldByName("sess")->AsString());
    worker.Start();
    std::vector<std::string> uiReplies;
    for (int i = 0; i < 3; ++i) {
        // Changes the window's client and labels may see while the worker runs.
        Form1->IdHTTP1->SetReadTimeout(20000 + i);
        uiReplies.push_back(Form1->MakerServerRequest(Form1->Label61, "slow.jsp", "from=ui"));
        uiReplies.push_back(Form1->TaobaoProxyRequest("slow.jsp", "{}"));
    }
    worker.WaitFor();
    EXPECT_EQ(worker.FatalException(), nullptr);
    EXPECT_EQ(worker.replies, std::vector<std::string>(3, "done"));
    EXPECT_EQ(uiReplies, std::vector<std::string>(6, "done"));
    // Each client sends one request at a time, so two is the most that can overlap; the 50 ms
    // delay of each reply gives them time to do so.
    EXPECT_EQ(Server().PeakConcurrency(), 2) << "one shared client would have made them wait for each other";
    int fromWorker = 0;
    for (const auto& request : Server().RequestsTo("/qlkdata/qk/slow.jsp")) {
        EXPECT_EQ(request.version, "HTTP/1.0");
        // Only the worker's bodies contain "page"; the window's are from=ui or carry an empty
        // argument. Of the nine requests, three must therefore count.
        fromWorker += request.body.find("page") != std::string::npos;
    }
    EXPECT_EQ(fromWorker, 3);
}

// Code written for the UI thread that a worker runs as it is.
class WindowFormWorker : public TThread {
public:
    WindowFormWorker() : TThread(true) {}
    std::string reply;

protected:
    void Execute() override { reply = Form1->TaobaoProxyRequest("dquery.jsp", "{\"q\":1}"); }
};

TEST_F(MakerServer, TheWindowFormsReadTheWindowOnTheUiThreadWhenAWorkerCallsThem) {
    Start();
    PositionAdminWithToken("tok-w");
    Server().Script("/qlkdata/qk/dquery.jsp", "[3]");
    WindowFormWorker worker;
    worker.Start();
    // The waiting thread is the one that must read the window for the worker, so WaitFor has to
    // serve such calls while it waits; otherwise both threads would wait for each other.
    worker.WaitFor();
    EXPECT_EQ(worker.reply, "[3]");
    // The token proves that the admin row was read, since the worker was never given it.
    EXPECT_EQ(Server().RequestsTo("/qlkdata/qk/dquery.jsp").at(0).body, "sess=tok-w&argu={\"q\":1}");
}

}  // namespace
