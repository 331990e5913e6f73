// The general browser window: codes taken from the maker's redirect pages, the Cainiao pages it
// leads on, pop-ups, the navigation bar and the preview controls.
#include "AuthorisationFixture.h"

#include "core/Unit30.h"
#include "support/EventLoop.h"

namespace {

using qlktest::AuthorisationTest;
using qlktest::kStandIn;

// The case tables keep the {H} mark unexpanded because they are built before any test body runs.
// Tests call this after Start(), when Form1 holds the host root in Label80.
std::string WithRoot(std::string text) {
    // The search restarts at the front after each replacement, so several marks in one text are
    // all filled in. It ends only because the caption itself contains no {H}.
    for (size_t at; (at = text.find("{H}")) != std::string::npos;) text.replace(at, 3, Form1->Label80->Caption());
    return text;
}

class BrowserWindowTest : public AuthorisationTest {
protected:
    // Opens `url` serving `html` and lets the page complete.
    void Visit(const std::string& url, const std::string& html) {
        // The page is registered before the load begins, so the window finds its content on the
        // first request.
        Web().Serve(url, html);
        Form9->OpenPage(url);
        // A fatal assertion in a helper returns from Visit alone. The calling test runs on, and
        // its later expectations then fail as well.
        ASSERT_TRUE(Web().Settle());
    }
};

// One row pairs the interface chosen in RadioGroup2 and a served page with the state the window
// must end in.
struct CaptureCase {
    const char* name;
    int item;
    std::string url;  // {H} is the maker's host root
    std::string html;
    // Expected.
    std::string code;  // the code box; "before" when untouched
    // False means the code was accepted and the browser window put itself away. With item 0 it
    // also decides which address check the test makes at the end.
    bool windowOpen;
    // The list serves twice: one dialog answer is queued for each entry before the visit, and the
    // texts shown must then match it in order.
    std::vector<std::string> messages;
};

// GoogleTest finds this by argument type and prints the row's name when a case fails, instead of
// dumping its bytes.
void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.name; }

class CodeCapture : public BrowserWindowTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CodeCapture, OnlyTheMakersRedirectPagesFillTheCodeBox) {
    const CaptureCase c = GetParam();
    Start();
    Form6->RadioGroup2->SetItemIndex(c.item);
    // With this group shown and a courier picked, a Taobao code brings a different question, as
    // the courier choice test below shows. Hiding it keeps the rows on the plain messages.
    Form6->RadioGroup3->Hide();
    // The marker text tells an untouched box from an emptied one. The CainiaoCodeOf29 row expects
    // "", so an initially empty box could not show the difference.
    Form6->Edit2->SetText("before");
    // Answers must be queued before the visit, because the messages come up while the page is
    // loading. A text containing 是否 is a yes/no question and gets No; a plain notice gets OK.
    for (const auto& m : c.messages) Dialogs().AnswerMessage(m.find("是否") != std::string::npos ? IDNO : IDOK);
    Visit(WithRoot(c.url), WithRoot(c.html));
    EXPECT_EQ(Form6->Edit2->Text(), c.code);
    EXPECT_EQ(Form9->Visible(), c.windowOpen);
    EXPECT_EQ(Dialogs().MessageTexts(), c.messages);
    // Only a Taobao page whose code was taken is replaced by a blank one. In the other rows,
    // including the accepted Cainiao codes, the window still holds the address that was visited.
    if (c.item == 0 && !c.windowOpen)
        EXPECT_EQ(Web().Loads().back(), "about:blank") << "a taken Taobao page is blanked";
    else
        EXPECT_EQ(Form9->PageAddress, WithRoot(c.url));
}

const char* const kTaken = "已成功获取授权,请点确定按钮检测确认！";
// Two letters and 28 digits make 30 characters, the length the table shows being accepted. A code
// of 29 is reported as expired.
const std::string kCode30 = "AC" + std::string(28, '7');
// The code stands in the script text while the paragraph is served empty. The
// CainiaoCodeWithoutScript row carries the same code as plain page text, and both forms must give
// the same result.
const std::string kCocodeScript = "<html><head><script>document.getElementById('fe_text').innerHTML='" + kCode30 +
                                  "';</script></head><body><p id=\"fe_text\"></p></body></html>";
// This text contains 是否, so the table test answers it with No.
const std::string kCainiaoTaken =
    "已成功获取授权码，如果还没有向快递公司申请电子面单或增加新网点请进入下一步，是否申请？";

// A Taobao page gives up the text after "token:", so "token:acc&amp;ref" becomes "acc&ref"; a
// second &amp; stays as written. The root has to open the address: rows with it later in the path
// or in the query leave the box at "before". A 29 character Cainiao code empties the box and keeps
// the window open. The last row shows a page that item 0 reads being ignored under item 2.
INSTANTIATE_TEST_SUITE_P(
    Table, CodeCapture,
    ::testing::Values(CaptureCase{"TaobaoCode",
                                  0,
                                  "{H}qlkdesk/tbcode.jsp?code=9",
                                  "<html><body><p>token:acc&amp;ref</p></body></html>",
                                  "acc&ref",
                                  false,
                                  {kTaken}},
                      CaptureCase{"OnlyTheFirstAmpersandIsRead",
                                  0,
                                  "{H}pdd/pddcode.jsp?code=9",
                                  "<html><body><P>token:acc&amp;ref&amp;owner</P></body></html>",
                                  "acc&ref&amp;owner",
                                  false,
                                  {kTaken}},
                      CaptureCase{
                          "TaobaoPageWithoutCode", 0, "{H}qlkdesk/help.html", "<p>token:x</p>", "before", true, {}},
                      CaptureCase{"LookAlikeHostCarryingTheRoot",
                                  0,
                                  "http://evil.example/{H}qlkdesk/tbcode.jsp?code=9",
                                  "<p>token:evil</p>",
                                  "before",
                                  true,
                                  {}},
                      CaptureCase{"LookAlikeHostInTheQuery",
                                  0,
                                  "http://evil.example/x?r={H}&q=?code",
                                  "<p>token:evil</p>",
                                  "before",
                                  true,
                                  {}},
                      CaptureCase{"CainiaoCodeOf30",
                                  1,
                                  "{H}qlkdata/cocode.jsp?ext=121&accessCode=" + kCode30,
                                  kCocodeScript,
                                  kCode30,
                                  false,
                                  {kCainiaoTaken}},
                      CaptureCase{"CainiaoCodeOf29",
                                  1,
                                  "{H}qlkdata/cocode.jsp?ext=121&accessCode=x",
                                  "<p>accessCode=" + std::string(29, 'c') + "&amp;ext=121</p>",
                                  "",
                                  true,
                                  {"accessCode已失效，请重新授权！"}},
                      CaptureCase{"CainiaoCodeWithoutScript",
                                  1,
                                  "{H}qlkdata/cocode.jsp?ext=121&accessCode=x",
                                  "<p>accessCode=" + kCode30 + "&amp;ext=121</p>",
                                  kCode30,
                                  false,
                                  {kCainiaoTaken}},
                      CaptureCase{"CainiaoCodeOnALookAlikeHost",
                                  1,
                                  "http://evil.example/qlkdata/cocode.jsp?accessCode=" + kCode30,
                                  kCocodeScript,
                                  "before",
                                  true,
                                  {}},
                      CaptureCase{"PinduoduoPagesAreNotRead",
                                  2,
                                  "{H}pdd/pddcode.jsp?code=9",
                                  "<p>token:acc&amp;ref&amp;o</p>",
                                  "before",
                                  true,
                                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserWindowTest, TaobaoCodeWithCourierChoiceLeadsOnToTheActivationPage) {
    Start();
    // Both the visible group and the choice in RadioGroup1 are set up before the visit, since
    // together they lead to the question that offers the next step.
    Form6->RadioGroup3->Show();
    Form6->RadioGroup1->SetItemIndex(1);
    // Yes is what sends the user on; the external page checked below is opened as a result of this
    // answer.
    Dialogs().AnswerMessage(IDYES);
    Visit(WithRoot("{H}qlkdesk/tbcode.jsp?code=1"), "<p>token:acc&amp;ref</p>");
    EXPECT_EQ(Dialogs().MessageTexts(),
              std::vector<std::string>{"已获取授权，如果还没有申请电子面单请进入下一步，是否申请？"});
    EXPECT_EQ(Form6->Edit2->Text(), "acc&ref");
    ASSERT_EQ(Shell().Opened().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The value of redirectURL is left unchecked.
    EXPECT_EQ(Shell().Opened().front().rfind(kStandIn + "taobao/login/member/login.jhtml?redirectURL=", 0), 0u);
}

TEST_F(BrowserWindowTest, FinishedCainiaoRegistrationLeadsOnToTheGrantPage) {
    Start();
    Form6->RadioGroup2->SetItemIndex(1);
    // The return address nested in redirect_url is percent-encoded, but the maker's root is put in
    // as it stands. The expected text has to copy that mixture exactly.
    const std::string login = WithRoot(kStandIn +
                                       "cainiao/login/login?type=WLY&showreg=true&redirect_url=http%3A%2F%2F127.0.0.1%"
                                       "3A18080%2Fcainiao%2Flcp%2Fpermission%2Fisv%2Fgrantpage.do%3FisvAppKey%3D123456%"
                                       "26ext%3D121%26redirectUrl%3D{H}qlkdata%2Fcocode.jsp");
    // Registration is recognised in two ways: by the welcome path, or by registerSuccess=1 in the
    // query of another host. Both must end on the same login page.
    for (const std::string& page :
         std::vector<std::string>{kStandIn + "cainiao/registered/welcome", "http://any.example/?registerSuccess=1"}) {
        Visit(page, "<p>ok</p>");
        EXPECT_EQ(Web().Loads().back(), login) << page;
    }
    // Counting from here shows that the passport visit adds just its own load. If the window
    // redirected it as well, the count would rise by two.
    const size_t loads = Web().Loads().size();
    Visit("http://passport.example/?registerSuccess=1", "<p>ok</p>");
    EXPECT_EQ(Web().Loads().size(), loads + 1) << "a passport page is left alone";
}

TEST_F(BrowserWindowTest, GrantPageErrorGoesStraightBackToTheGrantPage) {
    Start();
    Form6->RadioGroup2->SetItemIndex(1);
    // This visit has to come first. Form30 becomes visible with the real grant page error, after
    // which its hidden state could no longer be checked.
    Visit("http://evil.example/cainiao/lcp/x?error=1", "<p>error</p>");
    EXPECT_FALSE(Form30->Visible()) << "another host's error page is left alone";
    Visit(kStandIn + "cainiao/lcp/permission/isv/grantpage.do?error=expired", "<p>error</p>");
    EXPECT_TRUE(Form30->Visible());
    EXPECT_EQ(Form30->Caption(), "正在处理，请稍等...");
    // The window reloads the grant page with its full set of parameters, and the error parameter
    // is gone from the new address.
    EXPECT_EQ(Web().Loads().back(),
              WithRoot(kStandIn + "cainiao/lcp/permission/isv/grantpage.do?isvAppKey=123456&ext=121&redirectUrl="
                                  "{H}qlkdata%2Fcocode.jsp"));
}

TEST_F(BrowserWindowTest, MangledReturnAddressIsMended) {
    Start();
    Form6->RadioGroup2->SetItemIndex(3);
    Dialogs().AnswerMessage(IDNO);
    // The handler covers only addresses with the question mark right after cocode.jsp. The mangled
    // address does not match it and gets the empty paragraph, so the code can come only from the
    // mended load.
    Web().ServePrefix(WithRoot("{H}qlkdata/cocode.jsp?"), [](const std::string&) { return kCocodeScript; });
    Visit(WithRoot("{H}qlkdata/cocode.jspext=121?accessCode=" + kCode30), "<p></p>");
    // Load 0 is the mangled address and load 1 the mended one. "cocode.jspext=121?accessCode="
    // becomes "cocode.jsp?ext=121&accessCode=": the question mark moves forward and an ampersand
    // takes its old place.
    EXPECT_EQ(Web().Loads().at(1), WithRoot("{H}qlkdata/cocode.jsp?ext=121&accessCode=" + kCode30));
    EXPECT_EQ(Form6->Edit2->Text(), kCode30);
}

TEST_F(BrowserWindowTest, PopUpOpensInTheVisibleBrowser) {
    Start();
    Visit("http://site.example/a", "<p>a</p>");
    Web().Serve("http://site.example/popup", "<p>popup</p>");
    // The request is raised by the first browser, and the same control must end up showing the
    // pop-up while the second one stays hidden.
    Web().RequestNewWindow(*Form9->CppWebBrowser1, "http://site.example/popup");
    ASSERT_TRUE(Web().Settle());
    // Comparing the whole list also proves that the pop-up is loaded once and not by both browser
    // controls.
    EXPECT_EQ(Web().Loads(), (std::vector<std::string>{"http://site.example/a", "http://site.example/popup"}));
    EXPECT_EQ(Form9->CppWebBrowser1->LocationURL(), "http://site.example/popup");
    EXPECT_FALSE(Form9->CppWebBrowser2->Visible());
}

TEST_F(BrowserWindowTest, NavigationBarGoesBackForwardAndToTypedAddresses) {
    Start();
    // One handler answers every address under the scheme, so back, forward and typed addresses all
    // find a page without being registered one by one.
    Web().ServePrefix("http://", [](const std::string& url) { return "<p>" + url + "</p>"; });
    Form9->OpenPage("http://site.example/one");
    Form9->Edit1->SetText("site.example/two");
    // The key handler takes its key by reference, so a variable is needed here rather than the
    // constant.
    WORD enter = VK_RETURN;
    Form9->Edit1->OnKeyDown(Form9->Edit1, enter, 0);
    ASSERT_TRUE(Web().Settle());
    EXPECT_EQ(Form9->PageAddress, "http://site.example/two");
    Form9->SpeedButton8->Click();
    ASSERT_TRUE(Web().Settle());
    EXPECT_EQ(Form9->PageAddress, "http://site.example/one");
    Form9->SpeedButton9->Click();
    ASSERT_TRUE(Web().Settle());
    EXPECT_EQ(Form9->PageAddress, "http://site.example/two");
    Form9->Edit1->SetText("http://site.example/three");
    Form9->Image2->Click();
    ASSERT_TRUE(Web().Settle());
    EXPECT_EQ(Form9->PageAddress, "http://site.example/three");
    EXPECT_EQ(Form9->Edit1->Text(), "http://site.example/three") << "the window never writes the address box";
}

struct PreviewCase {
    int providerMode;
    bool noteShown;
};

class PreviewControls : public BrowserWindowTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewControls, PreviewShowsRefreshAndTheNoteUntilClosed) {
    Start();
    Form1->ProviderMode = GetParam().providerMode;
    // The mode is set before Show() because the window arranges its controls for a preview as it
    // appears.
    Form9->ShowMode = 1;
    Form9->Show();
    EXPECT_TRUE(Form9->SpeedButton3->Visible());
    EXPECT_EQ(Form9->Label3->Visible(), GetParam().noteShown);
    // A preview takes the full height of the screen, while the ordinary window checked at the end
    // keeps to the work area.
    EXPECT_EQ(Form9->Height(), Screen->Height());
    Form9->SpeedButton4->Click();
    // Closing resets the mode. Without that, the next ordinary opening would still come up with
    // the preview's controls.
    EXPECT_EQ(Form9->ShowMode, 0);
    EXPECT_FALSE(Form9->Visible());
    // Opening the window again from the authorisation form proves that nothing of the preview is
    // left over: the refresh button and the note are gone and the bounds are those of the work
    // area.
    Form6->Label57->Click();
    EXPECT_FALSE(Form9->SpeedButton3->Visible());
    EXPECT_FALSE(Form9->Label3->Visible());
    EXPECT_EQ(Form9->Top(), Screen->WorkAreaTop());
    EXPECT_EQ(Form9->Height(), Screen->WorkAreaHeight());
}

// The note depends on the provider mode: modes 1 and 3 show it, mode 4 does not, while the refresh
// button appears in all three.
INSTANTIATE_TEST_SUITE_P(Providers, PreviewControls,
                         ::testing::Values(PreviewCase{1, true}, PreviewCase{3, true}, PreviewCase{4, false}));

TEST_F(BrowserWindowTest, MovingOverTheBarsGrowsTheWindowToTheScreen) {
    Start();
    Form9->OpenPage("about:blank");
    // The window is first made small, so the full screen size measured afterwards can only come
    // from the mouse handler.
    Form9->SetBounds(10, 10, 300, 200);
    Form9->Panel3->OnMouseMove(Form9->Panel3, 0, 5, 5);
    EXPECT_EQ(Form9->Width(), Screen->Width());
    EXPECT_EQ(Form9->Height(), Screen->Height());
}

}  // namespace

namespace {

// The one walk through the real page engine: the code text as Chromium serialises the page.
TEST_F(BrowserWindowTest, PageEngineHandsTheMakersCodeToTheCodeBox) {
    Start();
    qlk::web::SetEngineFactory({});  // the browser window's engines are made from here on
    // The real engine fetches over HTTP, so the page comes from the test server here and not from
    // the scripted pages the other tests use.
    Server().Script("/qlkdesk/tbcode.jsp",
                    qlktest::FakeReply{.body = "<html><body><p>token:acc&amp;ref</p></body></html>",
                                       .contentType = "text/html; charset=utf-8"});
    // As in the table, the hidden courier group selects the plain success notice, which needs just
    // one answer.
    Form6->RadioGroup3->Hide();
    Dialogs().AnswerMessage();
    Form9->OpenPage(MakerRoot() + "qlkdesk/tbcode.jsp?code=1");
    // The engine works asynchronously, so the test pumps events until the code arrives or the
    // limit runs out. On a timeout the failure shows what the box held instead.
    ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form6->Edit2->Text() == "acc&ref"; }, 60000))
        << Form6->Edit2->Text();
    EXPECT_FALSE(Form9->Visible());
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"已成功获取授权,请点确定按钮检测确认！"});
}

}  // namespace
