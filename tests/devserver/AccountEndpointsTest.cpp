// The users, token, feedback and help endpoints of the built devserver.
#include <gtest/gtest.h>

#include <string>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"

namespace {

using devservertest::Devserver;

TEST(DevserverAccounts, SubAccountsForAShopWithATokenOnly) {
    Devserver server({});
    TIdHTTP http;
    const std::string reply = http.Post(server.Origin() + "/qlkdata/qk/read.jsp", "user=shop1&sess=tok");
    EXPECT_NE(reply.find("\"nick\":\"shop1:"), std::string::npos) << reply;
    EXPECT_EQ(http.Post(server.Origin() + "/qlkdata/qk/read.jsp", "user=admin&sess="), "");
    EXPECT_EQ(http.Post(server.Origin() + "/qlkdesk/mytoken.jsp", ""), "");
    EXPECT_EQ(http.Post(server.Origin() + "/notebsv.php", "val=5&username=qq&textarea=hi"), "ok");
}

TEST(DevserverAccounts, HelpPageAndDemoArchives) {
    Devserver server({});
    TIdHTTP http;
    EXPECT_NE(http.Get(server.Origin() + "/help/help.zip").find("demo1.html"), std::string::npos);
    for (const char* demo : {"demo", "demo1", "demo8"}) {
        const std::string archive = http.Get(server.Origin() + "/help/" + demo + ".zip");
        EXPECT_EQ(archive.substr(0, 4), "PK\x03\x04") << demo;
        EXPECT_NE(archive.find(std::string(demo) + ".html"), std::string::npos) << demo;
    }
    EXPECT_THROW(http.Get(server.Origin() + "/help/demo5.zip"), EIdHTTPProtocolException);
}

}  // namespace
