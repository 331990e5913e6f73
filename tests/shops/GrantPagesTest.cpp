// The grant and activation buttons of the authorisation window: which page opens, in which
// browser, with which flags; and the copy buttons before and after a page was opened.
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "AuthorisationFixture.h"

#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "shops/GrantPages.h"

namespace {

using qlktest::AuthorisationTest;
using qlktest::kStandIn;

// The whole grant page address is percent-encoded because it travels as a parameter of the login
// page. It ends open after redirectUrl, and the test appends the return address.
const std::string kCainiaoGrantPage =
    "http%3A%2F%2F127.0.0.1%3A18080%2Fcainiao%2Flcp%2Fpermission%2Fisv%2Fgrantpage.do%3FisvAppKey%3D123456%26ext%3D121%"
    "26redirectUrl%3D";
const std::string kSubscribePage = kStandIn + "cainiao/site/miandan/subscribe/subscribe.htm";

// How a page was opened: by the default program, or by starting a program with it.
struct Launch {
    std::string program;  // empty: the default program
    std::string address;
    bool operator==(const Launch&) const = default;
};

// The test library finds this by the argument's namespace and uses it in failure messages, which
// would otherwise show raw bytes.
void PrintTo(const Launch& l, std::ostream* out) {
    *out << (l.program.empty() ? "default" : l.program) << " " << l.address;
}

class LaunchTest : public AuthorisationTest {
protected:
    // Puts both ways of opening into one list, default-program openings first and program starts
    // after them, so the order is not that of time. Of a started program just the first argument
    // is kept, which is where the address is expected.
    std::vector<Launch> Launches() {
        std::vector<Launch> all;
        for (const auto& opened : Shell().Opened()) all.push_back({"", opened});
        for (const auto& start : Shell().Starts())
            all.push_back({start.program, start.arguments.empty() ? std::string() : start.arguments.front()});
        return all;
    }
    // A program file that counts as installed.
    std::string MakeProgram(const std::string& name) {
        const std::string path = (folder_.Path() / name).string();
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its mode is changed. The execute permission is what makes it a program.
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    void UseOtherBrowser(const std::string& path) {
        // The settings are taken as a copy, changed and put back as a whole; changing the copy
        // alone would have no effect.
        DeploySettings settings = Deploy();
        settings.SetValue("browsers", "other", path);
        SetDeploy(settings);
    }
};

// One press of the grant button: what is chosen, which browsers are installed, how the
// registration question is answered, and which page must open where.
struct GrantCase {
    const char* name;
    int item;
    int browserChoice;
    bool auxiliaryBrowser;
    bool otherBrowser;
    int registrationAnswer;  // 0: not asked
    // Expected: the program ("" default, "browc", "other") and the address after the maker root.
    const char* program;
    // May hold {H}, {D} and {P}, which the test replaces with the maker root, the device code and
    // the server's port. They are not known when the table is written.
    std::string address;
    int grantPageOpened;
};

void PrintTo(const GrantCase& c, std::ostream* out) { *out << c.name; }

class GrantButton : public LaunchTest, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(GrantButton, OpensThePageOfTheInterfaceInTheChosenBrowser) {
    const GrantCase c = GetParam();
    Start();
    // A path that does not exist stands for a browser that is set but not installed.
    const std::string other = c.otherBrowser ? MakeProgram("otherbrowser") : "/nonexistent/otherbrowser";
    UseOtherBrowser(other);
    // The auxiliary browser counts as present when a program called browc lies in the program
    // folder, so creating the file is all that is needed.
    if (c.auxiliaryBrowser) MakeProgram("browc");
    ShowWindow([&](TForm6& w) {
        w.RadioGroup2->SetItemIndex(c.item);
        w.RadioGroup1->SetItemIndex(c.browserChoice);
        if (c.registrationAnswer) Dialogs().AnswerMessage(c.registrationAnswer);
        // Agreeing to register brings a second message with instructions, which needs its own
        // answer.
        if (c.registrationAnswer == IDYES) Dialogs().AnswerMessage();
        w.SpeedButton7->Click();
    });
    const std::string program = std::string(c.program) == "browc"   ? Form1->AppDir + "browc"
                                : std::string(c.program) == "other" ? other
                                                                    : "";
    std::string address = c.address;
    const std::map<std::string, std::string> markers = {
        {"{H}", MakerRoot()}, {"{D}", Form1->DeviceCode}, {"{P}", std::to_string(Server().Port())}};
    // Replaces the first occurrence of each marker, which is enough because no address in the
    // table holds the same marker twice.
    for (const auto& [marker, value] : markers)
        if (size_t at = address.find(marker); at != std::string::npos) address.replace(at, marker.size(), value);
    // Comparing the whole list also proves that nothing else was opened. The inner parentheses
    // keep the comma between the braces from splitting the macro's arguments.
    EXPECT_EQ(Launches(), std::vector<Launch>{(Launch{program, address})});
    EXPECT_EQ(Form6->GrantPageOpened, c.grantPageOpened);
    if (c.registrationAnswer == IDYES) {
        EXPECT_EQ(Dialogs().MessageTexts().back(),
                  "即将通过浏览器打开注册页面，注册成功后请关闭浏览器，回到软件中重新点获取授权按钮！");
    }
}

// The return address in redirect_uri starts with {H}, which the test fills in; the offline address
// below differs in path, client and return page.
const std::string kPddShop =
    kStandIn +
    "pdd/mms/open.html?response_type=code&client_id=a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6&redirect_uri={H}"
    "pdd/pddcode.jsp&state=1212";
const std::string kPddOffline = kStandIn +
                                "pdd/waybill/logistics/auth?client_id=b0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5&redirect_uri={H}"
                                "pdd/code.jsp&state=1212";

// The rows separate the browser rules. For item 1, No opens page id=2 in the auxiliary browser if
// present, else in the default one, even with the other browser installed. Yes opens id=1 in the
// other browser if installed, else in the default one, even with the auxiliary present. For the
// shop page of item 2 the auxiliary browser is used with choice 0 and passed over with choice 1.
INSTANTIATE_TEST_SUITE_P(
    Table, GrantButton,
    ::testing::Values(
        GrantCase{"Taobao", 0, 1, true, true, 0, "",
                  kStandIn + "taobao/login/member/login.jhtml?f=top&sub=true&redirectURL=http%3A%2F%2Flocalhost%3A{P}"
                             "%2Fqlkdesk%2Ftbcode.jsp",
                  0},
        GrantCase{"CainiaoGrant", 1, 1, false, true, IDNO, "", "{H}qlkdata/browc.jsp?id=2&sbm={D}", 1},
        GrantCase{"CainiaoGrantAuxiliary", 1, 1, true, false, IDNO, "browc", "{H}qlkdata/browc.jsp?id=2&sbm={D}", 1},
        GrantCase{"CainiaoRegistrationOtherBrowser", 1, 1, true, true, IDYES, "other",
                  "{H}qlkdata/browc.jsp?id=1&sbm={D}", 1},
        GrantCase{"CainiaoRegistrationDefault", 1, 1, true, false, IDYES, "", "{H}qlkdata/browc.jsp?id=1&sbm={D}", 1},
        GrantCase{"PinduoduoShopAuxiliary", 2, 0, true, false, 0, "browc", kPddShop, 0},
        GrantCase{"PinduoduoShopDefaultChosen", 2, 1, true, false, 0, "", kPddShop, 0},
        GrantCase{"PinduoduoOfflineNoAuxiliary", 3, 0, false, false, 0, "", kPddOffline, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ActivationCase {
    const char* name;
    // Statements run on the order file before the window is used; "select 1" changes nothing.
    const char* rows;
    int item;
    int browserChoice;
    // Tests care about the length and the beginning of the code, so a row gives these and the test
    // builds the text.
    size_t codeLength;
    bool codeIsAddress;
    // Expected: "default", "window" or "" for nothing opened; the address; the flag; a refusal.
    const char* way;
    std::string address;
    int activationPageOpened;
    bool refused;
};

void PrintTo(const ActivationCase& c, std::ostream* out) { *out << c.name; }

// Each row is one press of the activation button. An opening in the default browser and one in the
// program's own window are checked separately, so a page that went the wrong way fails the row.
class ActivationButton : public LaunchTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationButton, OpensTheActivationPageOfTheInterface) {
    const ActivationCase c = GetParam();
    Start(c.rows);
    UseShop("admin");
    Form6->RadioGroup2->SetItemIndex(c.item);
    Form6->RadioGroup1->SetItemIndex(c.browserChoice);
    std::string code(c.codeLength, 'a');
    // Replaces four letters and adds none, so the length stays as the row gives it and the refusal
    // is due to the beginning alone.
    if (c.codeIsAddress) code.replace(0, 4, "http");
    Form6->Edit2->SetText(code);
    if (c.refused) Dialogs().AnswerMessage();
    Form6->SpeedButton8->Click();
    // The embedded browser loads in its own time; its list of loads is complete only after it has
    // settled.
    ASSERT_TRUE(Web().Settle());

    const std::string way = c.way;
    // Both lists are compared in each row, so an empty way proves that neither browser was used.
    EXPECT_EQ(Shell().Opened(), way == "default" ? std::vector<std::string>{c.address} : std::vector<std::string>{});
    EXPECT_EQ(Web().Loads(), way == "window" ? std::vector<std::string>{c.address} : std::vector<std::string>{});
    EXPECT_EQ(Form9->Visible(), way == "window");
    EXPECT_EQ(Form6->ActivationPageOpened, c.activationPageOpened);
    if (c.refused) {
        EXPECT_EQ(Dialogs().MessageTexts(),
                  std::vector<std::string>{"请先获取授权，把授权码粘贴到下面文字框再点此按钮！"});
    }
}

const std::string kTaobaoActivation =
    kStandIn +
    "taobao/login/member/login.jhtml?redirectURL=http%3A%2F%2F127.0.0.1%3A18080%2Ftaobao%"
    "2Fwaybill%2FactivateServiceProviders.htm";
const std::string kCainiaoActivation = kStandIn + "cainiao/login/login?showreg=true&redirect_url=" + kSubscribePage;
// Gives the shop a stored code of eleven characters. It is accepted with the text box empty, so
// the length limit on a pasted code does not apply to it.
const char* const kOffline = "update tuser set type='OTHERS', sesst='stored-code'";

// The code rows mark the limit: 80 characters are refused, 81 pass, and 81 beginning with http are
// refused as a pasted address. With a code, item 1 opens in the default browser even if the
// embedded one was chosen, but the page then does not count as opened for the copy button. Item 3
// opens nothing and gives no message.
INSTANTIATE_TEST_SUITE_P(
    Table, ActivationButton,
    ::testing::Values(
        ActivationCase{"TaobaoDefault", "select 1", 0, 1, 0, false, "default", kTaobaoActivation, 1, false},
        ActivationCase{"TaobaoEmbedded", "select 1", 0, 0, 0, false, "window", kTaobaoActivation, 0, false},
        ActivationCase{"CainiaoWithoutCode", "select 1", 1, 1, 0, false, "", "", 0, true},
        ActivationCase{"CainiaoCodeOf80", "select 1", 1, 1, 80, false, "", "", 0, true},
        ActivationCase{"CainiaoAddressPasted", "select 1", 1, 1, 81, true, "", "", 0, true},
        ActivationCase{"CainiaoCodeEmbeddedChosen", "select 1", 1, 0, 81, false, "default", kCainiaoActivation, 0,
                       false},
        ActivationCase{"CainiaoCodeDefault", "select 1", 1, 1, 81, false, "default", kCainiaoActivation, 1, false},
        ActivationCase{"CainiaoStoredCode", kOffline, 1, 1, 0, false, "default", kCainiaoActivation, 1, false},
        ActivationCase{"PinduoduoDefault", "select 1", 2, 1, 0, false, "default", kStandIn + "pdd/mms/logistics/open",
                       1, false},
        ActivationCase{"PinduoduoEmbedded", "select 1", 2, 0, 0, false, "window", kStandIn + "pdd/mms/logistics/open",
                       0, false},
        ActivationCase{"PinduoduoOffline", "select 1", 3, 1, 0, false, "", "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, WithoutADefaultBrowserTheUserIsToldAndMayTakeTheProgramsOwn) {
    Start();
    // Opening now fails, but the attempt is still recorded, so the address can be compared with
    // the one the embedded browser gets.
    Shell().SetSucceeds(false);
    Form6->RadioGroup2->SetItemIndex(0);
    Dialogs().AnswerMessage(IDYES);
    Form6->SpeedButton7->Click();
    ASSERT_TRUE(Web().Settle());
    ASSERT_EQ(Shell().Opened().size(), 1u);
    EXPECT_EQ(Dialogs().MessageTexts(),
              std::vector<std::string>{"没有打开默认浏览器，是否用软件内置的浏览器打开这个页面？"});
    EXPECT_EQ(Web().Loads(), Shell().Opened()) << "the same page in the program's browser";
    EXPECT_TRUE(Form9->Visible());
    // Hidden again so that the second attempt starts as the first did.
    Form9->Hide();

    // Without the program's browser either: what to do instead.
    browserUsable_ = false;
    Dialogs().AnswerMessage();
    Form6->SpeedButton7->Click();
    EXPECT_EQ(Dialogs().MessageTexts().back(),
              "没有打开默认浏览器，请先安装浏览器，或选择“其它浏览器登录授权”后再试！");
    // Still the one load from the first attempt: the second ended with the advice and opened no
    // page.
    EXPECT_EQ(Web().Loads().size(), 1u);
}

TEST_F(LaunchTest, CopyButtonsCopyOnlyAfterTheirPageWasOpened) {
    Start();
    const char* openFirst = "请先点击左侧按钮，如果左侧按钮无法打开再复制此网址，否则无需复制！";
    const char* copied = "链接已复制，如果左侧按钮无法打开请将此网址粘贴到一个有极速模式的常用浏览器中手动打开！";
    // A marker that shows whether a refused copy touched the clipboard.
    Clipboard()->SetAsText("untouched");
    Dialogs().AnswerMessage().AnswerMessage();
    Form6->SpeedButton13->Click();
    Form6->SpeedButton11->Click();
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{openFirst, openFirst}));
    EXPECT_EQ(Clipboard()->AsText(), "untouched");

    // The Cainiao grant button opens the way for the grant row's copy, for every interface.
    Form6->RadioGroup2->SetItemIndex(1);
    // No answers the question about registration, and the second answer is for the message that
    // the link was copied.
    Dialogs().AnswerMessage(IDNO).AnswerMessage();
    Form6->SpeedButton7->Click();
    Form6->SpeedButton13->Click();
    EXPECT_EQ(Clipboard()->AsText(), kStandIn + "cainiao/login/login.html?type=WLY&showreg=true&redirect_url=" +
                                         kCainiaoGrantPage + MakerRoot() + "qlkdata%2Fcocode.jsp");
    EXPECT_EQ(Dialogs().MessageTexts().back(), copied);
    // The permission gained by the Cainiao button is kept when the interface changes, while the
    // copied address follows the new choice.
    Form6->RadioGroup2->SetItemIndex(0);
    Dialogs().AnswerMessage();
    Form6->SpeedButton13->Click();
    EXPECT_EQ(Clipboard()->AsText(),
              kStandIn + "taobao/oauth/authorize?response_type=token&client_id=12345678&redirect_uri=" + MakerRoot() +
                  "qlkdesk/code.html");

    // An activation page opened in the default browser does the same for the activation row.
    Form6->RadioGroup1->SetItemIndex(1);
    // Choice 1 sends the page to the default browser, which is what allows the activation copy; a
    // page shown in the embedded window would not.
    Form6->SpeedButton8->Click();
    Dialogs().AnswerMessage();
    Form6->SpeedButton11->Click();
    EXPECT_EQ(Clipboard()->AsText(), kStandIn + "taobao/waybill/activateServiceProviders.htm");
    Form6->RadioGroup2->SetItemIndex(1);
    Dialogs().AnswerMessage();
    // Having opened a page is not enough here: this interface also needs a code, and the box is
    // still empty.
    Form6->SpeedButton11->Click();
    EXPECT_EQ(Dialogs().MessageTexts().back(), "请先获取授权！");
    // 81 characters is the shortest pasted code that is accepted.
    Form6->Edit2->SetText(std::string(81, 'c'));
    Dialogs().AnswerMessage();
    Form6->SpeedButton11->Click();
    EXPECT_EQ(Clipboard()->AsText(),
              kStandIn + "cainiao/member/login2.htm?showreg=true&redirect_url=" + kSubscribePage + "#cainiao");
}

// An application key the deployment left out is never sent empty in a grant address: the
// address is not built and the key is named.
TEST(GrantAddresses, AnEmptyApplicationKeyIsNamedInsteadOfSent) {
    using namespace qlk::shops;
    GrantHosts hosts;
    // All base addresses are filled, so the application key is the one thing that can be missing.
    for (std::string* base : {&hosts.taobaoOAuth, &hosts.cainiaoLogin, &hosts.cainiaoGrantPage, &hosts.cainiaoLcp,
                              &hosts.pddMerchant, &hosts.pddWaybill})
        *base = "http://grant.test/";
    const std::string root = "http://maker.test/";
    const struct {
        const char* key;
        // The builders share one signature, so a single loop can call them all; three of them need
        // the same key.
        std::string (*address)(const GrantHosts&, const std::string&);
    } cases[] = {{"TaobaoAppKey", TaobaoGrantAddress},
                 {"CainiaoIsvKey", CainiaoGrantAddress},
                 {"CainiaoIsvKey", CainiaoLoginAfterRegistration},
                 {"CainiaoIsvKey", CainiaoLcpGrantPage},
                 {"PddClientIdA", PddShopGrantAddress},
                 {"PddClientIdB", PddWaybillGrantAddress}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            // The address is built while the failure text is being put together. If the builder
            // throws, the statement is left before a failure is recorded; if it returns, the
            // failure shows the address it built.
            ADD_FAILURE() << "built without its key: " << c.address(hosts, root);
        } catch (const EDeployKeyMissing& e) {
            // The message must name the very key, as it tells the user what to fill in.
            EXPECT_EQ(e.Message(), std::string("软件设置文件deploy.ini中缺少“") + c.key +
                                       "”，此功能无法使用，请填写后重新打开软件！");
        }
    }
}

}  // namespace
