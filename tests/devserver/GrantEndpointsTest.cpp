// The stand-in grant pages of the built devserver: each platform's button leads to the maker's
// return page with the sandbox tokens, and mytoken.jsp hands a completed Taobao code out once.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

class GrantPages : public ::testing::Test {
protected:
    // The address a GET is sent on to, exactly as sent (empty when it is no redirect); the body
    // otherwise.
    std::string Next(const std::string& target) {
        CURL* curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, (server_.Origin() + target).c_str());
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
                static_cast<std::string*>(out)->append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        std::string location = "<no reply>";
        if (curl_easy_perform(curl) == CURLE_OK) {
            long status = 0;
            char* redirect = nullptr;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect);
            location = status == 302 && redirect ? redirect : "";
            if (status != 302) {
                last_ = body;
                status_ = static_cast<int>(status);
            }
        }
        curl_easy_cleanup(curl);
        return location;
    }
    // The target of the page's one button.
    static std::string Button(const std::string& page) {
        const size_t at = page.find("id=\"go\" href=\"");
        if (at == std::string::npos) return {};
        const size_t start = at + 14;
        std::string href = page.substr(start, page.find('"', start) - start);
        for (size_t amp; (amp = href.find("&amp;")) != std::string::npos;) href.replace(amp, 5, "&");
        return href;
    }
    std::string MyToken() { return TIdHTTP().Post(server_.Origin() + "/qlkdesk/mytoken.jsp", ""); }
    static std::string PathOf(const std::string& address) {
        const size_t host = address.find("://");
        return host == std::string::npos ? address : address.substr(address.find('/', host + 3));
    }

    Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    std::string last_;
    int status_ = 0;
};

TEST_F(GrantPages, TaobaoEntryEndsOnTheMakersCodePageAndTheCodeIsFetchedOnce) {
    EXPECT_EQ(MyToken(), "");
    EXPECT_EQ(Next("/taobao/login/member/login.jhtml?f=top&sub=true&redirectURL=http%3A%2F%2Flocalhost%3A1%2Fqlkdesk%"
                   "2Ftbcode.jsp"),
              "");
    const std::string next = Next(Button(last_));
    EXPECT_EQ(next, "http://localhost:1/qlkdesk/tbcode.jsp?code=sandbox-grant-code");
    Next(PathOf(next));
    EXPECT_NE(last_.find("token:sandbox-taobao-session&amp;sandbox-taobao-refresh</p>"), std::string::npos) << last_;
    EXPECT_EQ(MyToken(), "sandbox-taobao-session&sandbox-taobao-refresh");
    EXPECT_EQ(MyToken(), "") << "handed out once";
}

TEST_F(GrantPages, TaobaoGrantReturnsTheTokensInTheFragment) {
    Next("/taobao/oauth/authorize?response_type=token&client_id=00000000&redirect_uri=http://h/qlkdesk/code.html");
    EXPECT_EQ(status_, 400) << "an unknown application is refused";
    Next("/taobao/oauth/authorize?response_type=token&client_id=12345678&redirect_uri=http://h/qlkdesk/code.html");
    const std::string next = Next(Button(last_));
    EXPECT_EQ(next.rfind("http://h/qlkdesk/code.html#access_token=sandbox-taobao-session&token_type=", 0), 0u) << next;
    EXPECT_NE(next.find("&refresh_token=sandbox-taobao-refresh&re_expires_in="), std::string::npos) << next;
    EXPECT_EQ(MyToken(), "sandbox-taobao-session&sandbox-taobao-refresh");
    Next("/qlkdesk/code.html");
    EXPECT_NE(last_.find("'&token_type'"), std::string::npos);
}

TEST_F(GrantPages, CainiaoEntryLeadsThroughLoginAndGrantToTheAccessCode) {
    const std::string login = Next("/qlkdata/browc.jsp?id=2&sbm=ABCDEF012345");
    ASSERT_NE(login.find("/cainiao/login/login.html?type=WLY&showreg=true&redirect_url=http%3A%2F%2F"),
              std::string::npos)
        << login;
    Next(PathOf(login));
    const std::string grantPage = Button(last_);
    EXPECT_NE(grantPage.find("/cainiao/lcp/permission/isv/grantpage.do?isvAppKey=123456&ext=121&redirectUrl=http://"),
              std::string::npos)
        << grantPage;
    Next(PathOf(grantPage));
    const std::string back = Button(last_);
    EXPECT_NE(back.find("/qlkdata/cocode.jsp?ext=121&accessCode=sandbox-cainiao-access-code-"), std::string::npos)
        << back;
    Next(PathOf(back));
    EXPECT_NE(last_.find("fe_text').innerHTML='sandbox-cainiao-access-code-"), std::string::npos) << last_;

    EXPECT_EQ(PathOf(Next("/qlkdata/browc.jsp?id=1&sbm=ABCDEF012345")), "/cainiao/login/register.htm");
    Next("/cainiao/login/register.htm");
    EXPECT_EQ(Button(last_), "/cainiao/registered/registerSuccess.htm");
}

TEST_F(GrantPages, PinduoduoGrantsReturnTheCodeTextWithEscapedAmpersands) {
    struct Flow {
        const char* grant;
        const char* codeText;
    };
    for (const Flow& flow :
         {Flow{"/pdd/mms/open.html?response_type=code&client_id=a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6&redirect_uri="
               "http://h/pdd/pddcode.jsp&state=1212",
               "token:sandbox-pdd-token&amp;sandbox-pdd-refresh&amp;sandbox-pdd-owner</p>"},
          Flow{"/pdd/waybill/logistics/auth?client_id=b0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5&redirect_uri="
               "http://h/pdd/code.jsp&state=1212",
               "token:sandbox-pdd-token&amp;sandbox-pdd-refresh&amp;sandbox-pdd-owner_1</p>"}}) {
        Next(flow.grant);
        const std::string back = Button(last_);
        EXPECT_NE(back.find("?code=sandbox-grant-code&state=1212"), std::string::npos) << back;
        Next(PathOf(back));
        EXPECT_NE(last_.find(flow.codeText), std::string::npos) << last_;
    }
    Next("/pdd/mms/open.html?response_type=code&client_id=b0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5&redirect_uri=http://h/");
    EXPECT_EQ(status_, 400) << "pair B's client id is not the shop application's";
    EXPECT_EQ(MyToken(), "") << "only Taobao codes wait for the program";
}

}  // namespace
