// Runs the built devserver program and checks the start-up exchange the program depends on.
#include <gtest/gtest.h>

#include <string>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"

namespace {

using devservertest::Devserver;

// Starts the server with chosen options and checks the replies a program fetches when it starts:
// the clock with the latest version, the update check, the notice pages and the fallback download
// address.
TEST(DevserverStartup, TheClockReplyGivesServerSecondsAndTheLatestVersion) {
    Devserver server({"--latest", "781"});
    TIdHTTP http;
    for (const char* base : {"/qlkdata/", "/qlkdata/qk/"}) {
        SCOPED_TRACE(base);
        std::string reply = http.Post(server.Origin() + base + "startup.jsp", "ver=770");
        size_t t = reply.find('t');
        ASSERT_NE(t, std::string::npos) << reply;
        // The seconds end three characters before the first t, and the version runs from behind
        // that t to the next comma, here t781, for the option given above.
        long long seconds = std::stoll(reply.substr(0, t - 3));
        // Five seconds of leeway allow for the time the exchange takes.
        EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(time(nullptr)), 5);
        EXPECT_EQ(reply.substr(t + 1, reply.find(',') - t - 1), "781");
    }
}

TEST(DevserverStartup, AnswersTheUpdateCheckTheNoticePagesAndTheFallbackAddress) {
    Devserver server({"--update-reply", "0"});
    TIdHTTP http;
    EXPECT_EQ(http.Post(server.Origin() + "/qlkdata/noticea.jsp", "user=admin"), "0");
    EXPECT_NE(http.Get(server.Origin() + "/qlkdata/qk/notice.jsp?id=770").find("</html>"), std::string::npos);
    EXPECT_NE(http.Get(server.Origin() + "/qlkdata/notice.html").find("</html>"), std::string::npos);
    // The reply is itself an address, built on this server's own origin.
    EXPECT_EQ(http.Post(server.Origin() + "/noticeb.htm", ""), server.Origin() + "/files/app.zip");
    EXPECT_THROW(http.Post(server.Origin() + "/qlkdata/unknown.jsp", ""), EIdHTTPProtocolException);
}

}  // namespace
