/*
 * Runs TIdHTTP against a FakeHttpServer inside the test process: a test scripts replies by path,
 * sends requests through the client, then checks what came back and what the server recorded. The
 * tests cover request bytes and headers, failures and their messages, limits on time and reply
 * size, progress calls, downloads into a file and use from two threads. A path's scripted replies
 * are used in order and the last one repeats, so one Script call can serve several requests.
 * Settings given through SetDeploy are shared by the process and must be put back by the test that
 * changes them. Base64 coding is checked at the end without a server.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/net/Base64.h"
#include "platform/net/IdHTTP.h"
#include "platform/net/Deploy.h"
#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "support/ProgramFolder.h"

using qlktest::FakeHttpServer;
using qlktest::FakeReply;
using namespace std::chrono_literals;

namespace {

class IdHTTPTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so scripts, recorded requests and client
    // settings do not carry over. The server is declared first and therefore destroyed last, after
    // the client that talks to it.
    FakeHttpServer server;
    TIdHTTP http;
};

TEST_F(IdHTTPTest, PostSendsTheBodyBytesUnchangedWithTheFormsHeaders) {
    server.Script("/qlkdata/noticea.jsp", " 0\r\n");
    http.Request()->SetContentType("application/x-www-form-urlencoded;charset=gbk");
    // GBK bytes, a NUL and characters a form encoder would escape must all arrive as they are.
    const char bytes[] = "user=\xB2\xE2\xCA\xD4&a=%2B+\"x\0y";
    // The length comes from the array, less its closing NUL, which gives 20 bytes. Building the
    // string from the pointer alone would stop at the NUL inside and send only 18.
    const std::string body(bytes, sizeof bytes - 1);

    EXPECT_EQ(http.Post(server.Url("/qlkdata/noticea.jsp"), body), " 0\r\n");

    auto requests = server.RequestsTo("/qlkdata/noticea.jsp");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    // The length must count the bytes after the embedded NUL too, so a client that measured the
    // body as a C string would fail here as well.
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded;charset=gbk");
    EXPECT_EQ(requests[0].Header("Accept"), "text/html, */*");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(requests[0].Header("Expect"), "");
}

TEST_F(IdHTTPTest, ProtocolVersionAppliesToTheRequestsMadeWhileItIsSet) {
    server.Script("/a", "ok");
    http.SetProtocolVersion(pv1_0);
    http.Post(server.Url("/a"), "x=1");
    // The same client is switched between two requests, so a version fixed when the client is
    // built, or at its first request, would fail the second check.
    http.SetProtocolVersion(pv1_1);
    http.Get(server.Url("/a"));

    auto requests = server.RequestsTo("/a");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[1].version, "HTTP/1.1");
}

TEST_F(IdHTTPTest, RepliesFollowTheScriptedSequence) {
    server.Script("/seq", "first");
    server.Script("/seq", "second");
    EXPECT_EQ(http.Get(server.Url("/seq")), "first");
    EXPECT_EQ(http.Get(server.Url("/seq")), "second");
    // Only two replies were scripted; the third request gets the last one again. Other tests rely
    // on this when they fetch one path twice.
    EXPECT_EQ(http.Get(server.Url("/seq")), "second");
}

TEST_F(IdHTTPTest, FailuresRaiseWithTheReason) {
    // The server listens just long enough to be given a port and is gone when the lambda returns,
    // so connecting to that port is refused.
    int closedPort = [] {
        FakeHttpServer gone;
        return gone.Port();
    }();
    server.Script("/slow", FakeReply{.body = "late", .delay = 5s});
    server.Script("/error", FakeReply{.status = 500, .body = "boom"});
    server.Script("/drop", FakeReply{.body = "never sent", .drop = true});
    struct Case {
        const char* name;
        std::string url;
        // A fragment of the message, not the whole of it: "onnect" matches whether the word starts
        // with a capital or a small letter.
        const char* reasonContains;
    } cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", "onnect"},
        {"read time-out", server.Url("/slow"), "timed out"},
        {"server error", server.Url("/error"), "500"},
        {"dropped connection", server.Url("/drop"), ""},
    };
    // 300 ms is far below the 5 s delay of "/slow", so that case ends by time-out. One client runs
    // all the cases, so it must also stay usable after each failure.
    http.SetReadTimeout(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            http.Post(c.url, "x=1");
            ADD_FAILURE() << "no exception";
        } catch (const EIdException& e) {
            EXPECT_NE(std::string(e.what()).find(c.reasonContains), std::string::npos) << e.what();
        }
    }
}

TEST_F(IdHTTPTest, ARequestIsBoundedInTimeAndReplySize) {
    server.Script("/trickle", FakeReply{.body = "late", .delay = 3s});
    server.Script("/big", std::string(5000, 'x'));
    // The read time-out is longer than the 3 s delay, so only the total limit of 300 ms can end
    // the "/trickle" request. This keeps the two limits apart.
    http.SetReadTimeout(10000);
    http.SetTotalTimeout(300);
    http.SetMaxReplySize(4000);
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {{"/trickle", "longer than"}, {"/big", "larger than 4000 bytes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            http.Get(server.Url(c.path));
            ADD_FAILURE() << "no exception";
        } catch (const EIdException& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // The cap is inclusive: 5000 bytes failed under a cap of 4000 and must pass under a cap of
    // exactly 5000.
    http.SetMaxReplySize(5000);
    EXPECT_EQ(http.Get(server.Url("/big")).size(), 5000u) << "a reply at the cap is whole";
}

// Addresses come from peers (picture addresses, the fallback package address): anything but a
// web address fails without reaching its target.
TEST_F(IdHTTPTest, OnlyWebAddressesAreFetched) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    // The file exists and can be read, so the exception for its address cannot come from a missing
    // file. The other addresses name the fake server's own port, where a request that got through
    // could be recorded.
    std::ofstream(folder.File("secret.txt")) << "SECRET";
    const std::string port = std::to_string(server.Port());
    for (const std::string& url : {"file://" + folder.File("secret.txt").string(), "ftp://127.0.0.1:" + port + "/x",
                                   "dict://127.0.0.1:" + port + "/x", "gopher://127.0.0.1:" + port + "/x"}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(http.Get(url), EIdException);
    }
    EXPECT_TRUE(server.Requests().empty());
}

// A request on the window's thread freezes its painting: it gets the short total limit, a worker's
// the long one.
TEST_F(IdHTTPTest, ARequestOnTheWindowsThreadHasTheShortTotalLimit) {
    server.Script("/slow", FakeReply{.body = "late", .delay = 600ms});
    // The reply takes 600 ms, twice this limit. The test's main thread counts as the window's
    // thread here, and the limit follows the calling thread: the same client gets the whole reply
    // from a worker.
    http.SetUiTotalTimeout(300);
    try {
        http.Get(server.Url("/slow"));
        ADD_FAILURE() << "no exception";
    } catch (const EIdException& e) {
        EXPECT_NE(std::string(e.what()).find("longer than"), std::string::npos) << e.what();
    }
    std::string fromWorker;
    std::thread([&] { fromWorker = http.Get(server.Url("/slow")); }).join();
    EXPECT_EQ(fromWorker, "late");
}

TEST(IdHTTPLimits, DeploySettingsOutsideTheSaneRangeFallBackAndSaySo) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    // A copy of the settings of the whole process, put back at the end so that later tests do not
    // run with the last case's limits.
    const DeploySettings before = Deploy();
    // 64 bits wide because the largest cap, 4096 * 1048576 = 4294967296 bytes, does not fit in 32.
    constexpr std::int64_t kMb = std::int64_t{1} << 20;
    // Each text is given to both settings. "120" becomes 120 * 1000 ms and 120 MB. Text that is no
    // positive number, or too long for 64 bits like the 20-digit one, gives the built-in 600000 ms
    // and 256 MB. A number that can be read but is too large, like 9000000000000, is cut to the
    // maximum instead: 24 hours and 4096 MB.
    const struct {
        const char* text;
        int timeoutMs;
        std::int64_t replyBytes;
        const char* logged;  // empty: nothing to say
    } cases[] = {
        {"120", 120'000, 120 * kMb, ""},
        {"0", 600'000, 256 * kMb, "=0 is not a positive whole number; the built-in"},
        {"-5", 600'000, 256 * kMb, "=-5 is not a positive whole number"},
        {"12abc", 600'000, 256 * kMb, "=12abc is not a positive whole number"},
        {"99999999999999999999", 600'000, 256 * kMb, "=99999999999999999999 is not a positive whole number"},
        {"9000000000000", 24 * 3600 * 1000, 4096 * kMb, "=9000000000000 is above the most allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The log is removed first, or a complaint from the previous case could satisfy or break
        // this case's checks.
        std::filesystem::remove(folder.File("qlkdesk.log"));
        qlktest::LogCapture log(folder.Path());
        DeploySettings settings;
        settings.SetValue("http", "totalseconds", c.text);
        settings.SetValue("http", "maxreplymb", c.text);
        SetDeploy(settings);
        // Made after the log capture and SetDeploy, so that its limits and any complaint about
        // them belong to this case.
        TIdHTTP http;
        EXPECT_EQ(http.TotalTimeout(), c.timeoutMs);
        EXPECT_EQ(http.MaxReplySize(), c.replyBytes);
        for (const char* key : {"totalseconds", "maxreplymb"}) {
            if (*c.logged)
                EXPECT_TRUE(log.Contains(std::string("[http] ") + key + c.logged)) << log.Text();
            else
                EXPECT_FALSE(log.Contains(std::string("[http] ") + key)) << log.Text();
        }
    }
    SetDeploy(before);
}

TEST_F(IdHTTPTest, OnWorkSeesTheBytesArriveAndCanStopTheTransfer) {
    // 3 MB, or 3145728 bytes, so that the body does not arrive in one piece.
    const std::string package(3 << 20, 'z');
    server.Script("/files/app.zip", package);
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    http.OnWork = [&](std::int64_t received, std::int64_t expected) { seen.emplace_back(received, expected); };
    EXPECT_EQ(http.Get(server.Url("/files/app.zip")).size(), package.size());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(std::int64_t(package.size()), std::int64_t(package.size())));
    // Each call must report more bytes than the one before; a repeated count fails too.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1].first, seen[i].first);

    // An exception thrown by the handler ends the transfer and reaches the caller with its own
    // type, not turned into an EIdException.
    http.OnWork = [](std::int64_t, std::int64_t) { throw EAbort("stopped"); };
    EXPECT_THROW(http.Get(server.Url("/files/app.zip")), EAbort);
}

TEST_F(IdHTTPTest, AnErrorStatusKeepsItsCodeAndBody) {
    // The status and the reply's body travel in the exception, since Get returns nothing when it
    // throws.
    server.Script("/missing", FakeReply{.status = 404, .body = "no such page"});
    try {
        http.Get(server.Url("/missing"));
        FAIL() << "no exception";
    } catch (const EIdHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode(), 404);
        EXPECT_EQ(e.ErrorMessage(), "no such page");
    }
}

TEST_F(IdHTTPTest, TwoThreadsOnOneClientTakeTurns) {
    server.Script("/one", FakeReply{.body = "1", .delay = 150ms});
    server.Script("/two", FakeReply{.body = "2", .delay = 150ms});
    std::string first, second;
    // Either thread may go first. The 150 ms delays would make the requests overlap if the client
    // did not queue them, and the server would then see two at once. Each caller must also get the
    // reply to its own request.
    std::thread worker([&] { first = http.Post(server.Url("/one"), "a"); });
    second = http.Post(server.Url("/two"), "b");
    worker.join();

    EXPECT_EQ(first, "1");
    EXPECT_EQ(second, "2");
    EXPECT_EQ(server.PeakConcurrency(), 1);
}

TEST_F(IdHTTPTest, GetIntoAFileReplacesItOnlyWhenTheTransferSucceeds) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    auto file = folder.File("app.zip");
    // The length is given because the content holds a NUL, which would otherwise end the string
    // after four bytes.
    server.Script("/files/app.zip", std::string("PK\x03\x04\0\xFF", 6));
    server.Script("/files/broken.zip", FakeReply{.status = 500, .body = "boom"});

    http.Get(server.Url("/files/app.zip"), file);
    // The failed download names the file just written; the six bytes of the first must still be
    // there, not "boom" or an empty file.
    EXPECT_THROW(http.Get(server.Url("/files/broken.zip"), file), EIdException);

    std::ifstream in(file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::string("PK\x03\x04\0\xFF", 6));
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // Lengths of one to six bytes go through each form of padding. In the last row the bytes FF FE
    // 00 split into the 6-bit values 63, 63, 56 and 0, giving "//4A"; the closing zero byte must
    // survive both ways.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\0", 3), "//4A"},
    };
    for (const auto& [plain, coded] : vectors) {
        SCOPED_TRACE(coded);
        EXPECT_EQ(Base64Encode(plain), coded);
        EXPECT_EQ(Base64Decode(coded), plain);
    }
}

TEST(Base64, TheCoderComponentMarksItsOutput) {
    TIdBase64Encoder coder;
    coder.Reset();
    coder.CodeString("0123456789abcdef0123456789abcdef");
    // Input must be completed before the result is read: 32 characters are ten groups of three and
    // two left over, and those two become the last four characters with one "=".
    coder.CompletedInput();
    EXPECT_EQ(coder.GetCodedData(), "0;MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY=");
}

}  // namespace
