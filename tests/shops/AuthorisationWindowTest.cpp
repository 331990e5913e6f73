// The authorisation window by itself: its arrangement on showing, the interface choice with its
// refusal, the saved code texts, paste, help, close and the first-use hint.
#include "AuthorisationFixture.h"

#include "core/Unit33.h"
#include "platform/os/Files.h"

namespace {

using qlktest::AuthorisationTest;

// The tests run the authorisation window inside a started program and check its controls, messages
// and requests. Start comes first, because the forms and the scripted dialogs, server and browser
// exist only after it; a test then picks a shop row if it needs one and sets the controls.
// ShowWindow runs its script while the window is up and then closes it. Choosing an interface or
// pressing a button acts at once, so the answer to a message must be queued before the step that
// raises it.
struct ShowCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the table.
    const char* name;
    // The interface in force before the window is shown; the window must end on item 0 whatever
    // this is.
    int openerItem;
    bool grantRowShown;
    const char* tokens;  // statement giving the admin row its tokens
    // What the embedded browser probe answers.
    bool browserUsable;
    const char* programName;
    // Expected after showing.
    bool couriersShown;
    bool browserChoiceShown;
    // 0 leaves the item the test has set; 1 is the default browser.
    int browserChoiceItem;
    bool taobaoChoiceShown;
};

// GoogleTest finds this by its name and prints the case's name on a failure instead of its raw
// bytes.
void PrintTo(const ShowCase& c, std::ostream* out) { *out << c.name; }

class ShowArrangement : public AuthorisationTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowArrangement, EndsOnTheTaobaoInterfaceKeepingTheOpenersRows) {
    const ShowCase c = GetParam();
    // The probe reads this member whenever it is asked, so it has to be set before the window is
    // shown.
    browserUsable_ = c.browserUsable;
    // The statement runs on the database before the program starts; "select 1" changes nothing and
    // leaves the admin row without tokens.
    Start(c.tokens);
    UseShop("admin");
    qlk::os::SetProgramFile((folder_.Path() / c.programName).string());
    Form6->RadioGroup2->SetItemIndex(c.openerItem);
    Form6->Panel13->SetVisible(c.grantRowShown);
    // The controls are put into states most cases do not expect, with the courier groups hidden, a
    // courier selected and text in the code box, so that the result must come from the showing.
    Form6->RadioGroup3->Hide();
    Form6->RadioGroup4->Hide();
    Form6->RadioGroup3->SetItemIndex(2);
    Form6->RadioGroup1->SetItemIndex(0);
    // Set after the interface, since the text is kept under the interface chosen at that moment.
    Form6->Edit2->SetText("left over");

    ShowWindow([&](TForm6& w) {
        EXPECT_EQ(w.RadioGroup2->ItemIndex(), 0);
        EXPECT_EQ(w.SpeedButton7->Caption(), "获取接口授权");
        EXPECT_TRUE(w.Label63->Visible());
        EXPECT_EQ(w.Panel13->Visible(), c.grantRowShown) << "the opener's rows stay as set";
        EXPECT_EQ(w.RadioGroup3->Visible(), c.couriersShown);
        EXPECT_EQ(w.RadioGroup4->Visible(), c.couriersShown);
        EXPECT_EQ(w.RadioGroup3->ItemIndex(), -1);
        EXPECT_EQ(w.RadioGroup1->Visible(), c.browserChoiceShown);
        EXPECT_EQ(w.RadioGroup1->ItemIndex(), c.browserChoiceItem);
        EXPECT_EQ(w.RadioGroup5->Visible(), c.taobaoChoiceShown);
        EXPECT_FALSE(w.Edit2->Visible()) << "the Taobao code comes from the maker's server";
        EXPECT_EQ(w.Edit2->Text(), "");
        EXPECT_EQ(w.Panel13->Width(), TCustomForm::s(139));
    });
}

// The couriers show only while the admin row has neither sess nor sesst. The browser choice shows
// when the embedded browser is unusable or the program file is not qlkdesk. The Taobao choice
// follows the grant row. PinduoduoOpenerNoBrowser keeps browser item 0 although the window ends on
// Taobao, so the opener's interface decides it.
INSTANTIATE_TEST_SUITE_P(
    Table, ShowArrangement,
    ::testing::Values(
        ShowCase{"FreshShop", 0, true, "select 1", true, "qlkdesk", true, false, 0, true},
        ShowCase{"PinduoduoOpener", 2, true, "update tuser set sess='tok'", true, "qlkdesk", false, false, 0, true},
        ShowCase{"GrantRowHidden", 0, false, "update tuser set sesst='code'", true, "qlkdesk", false, false, 0, false},
        // The default browser is chosen for the Taobao and Cainiao interfaces only.
        ShowCase{"PinduoduoOpenerNoBrowser", 2, false, "select 1", false, "qlkdesk", true, true, 0, true},
        ShowCase{"NoEmbeddedBrowser", 0, true, "update tuser set sess='tok'", false, "qlkdesk", false, true, 1, true},
        ShowCase{"ProgramUnderAnotherName", 0, true, "update tuser set sess='tok'", true, "oldclient", false, true, 1,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthorisationTest, ShowingEmptiesTheCodeOfTheInterfaceInForceAndBringsBackTheTaobaoOne) {
    Start();
    Form6->Edit2->SetText("taobao-code");
    // Choosing another interface puts the Taobao text away. Cainiao is now in force, so its text
    // is the one the showing clears, while the return to item 0 brings back taobao-code.
    Form6->RadioGroup2->SetItemIndex(1);
    Form6->Edit2->SetText("cainiao-code");
    ShowWindow([](TForm6& w) {
        EXPECT_EQ(w.Edit2->Text(), "taobao-code");
        // Going back to Cainiao shows that its kept text was cleared too, not just the box.
        w.RadioGroup2->SetItemIndex(1);
        EXPECT_EQ(w.Edit2->Text(), "") << "emptied by the showing";
    });
}

TEST_F(AuthorisationTest, EachInterfaceKeepsItsCodeTextAndBothPinduoduoInterfacesShareOne) {
    Start();
    TRadioGroup* choice = Form6->RadioGroup2;
    choice->SetItemIndex(1);
    Form6->Edit2->SetText("cainiao");
    choice->SetItemIndex(2);
    // The box shows the text kept for the interface chosen, and none has been entered for
    // Pinduoduo yet.
    EXPECT_EQ(Form6->Edit2->Text(), "");
    EXPECT_EQ(Form6->SpeedButton7->Caption(), "获取拼多多授权码");
    EXPECT_FALSE(Form6->SpeedButton13->Visible());
    Form6->Edit2->SetText("pdd&refresh&owner");
    // Items 2 and 3 use one kept text, so the Pinduoduo code is still there after the switch.
    choice->SetItemIndex(3);
    EXPECT_EQ(Form6->Edit2->Text(), "pdd&refresh&owner");
    EXPECT_EQ(Form6->Label48->Caption(), "线下电子面单，无需淘宝、拼多多店铺");
    choice->SetItemIndex(1);
    EXPECT_EQ(Form6->Edit2->Text(), "cainiao");
    EXPECT_TRUE(Form6->SpeedButton13->Visible()) << "the Cainiao grant address may be copied again";
    EXPECT_TRUE(Form6->Edit2->Visible());
    EXPECT_FALSE(Form6->RadioGroup5->Visible());
    choice->SetItemIndex(0);
    // Nothing was entered for Taobao, so the box is emptied as well as hidden.
    EXPECT_EQ(Form6->Edit2->Text(), "");
    EXPECT_FALSE(Form6->Edit2->Visible());
    EXPECT_TRUE(Form6->RadioGroup5->Visible());
}

struct RefusalCase {
    const char* name;
    // Statement run before the start; it adds an online shop, changes the admin row or does
    // nothing.
    const char* rows;
    int item;
    bool refused;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class InterfaceRefusal : public AuthorisationTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(InterfaceRefusal, OfflineInterfacesNeedNoOnlineShop) {
    const RefusalCase c = GetParam();
    Start(c.rows);
    UseShop("admin");
    // Queued first because the message appears within the SetItemIndex call below.
    if (c.refused) Dialogs().AnswerMessage();
    Form6->RadioGroup2->SetItemIndex(c.item);
    if (c.refused) {
        EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"请使用线上店铺接口！"});
        // A refusal puts the choice back on Taobao, and the button's caption has to follow it.
        EXPECT_EQ(Form6->RadioGroup2->ItemIndex(), 0);
        EXPECT_EQ(Form6->SpeedButton7->Caption(), "获取接口授权");
    } else {
        EXPECT_TRUE(Dialogs().Messages().empty());
        EXPECT_EQ(Form6->RadioGroup2->ItemIndex(), c.item);
    }
}

// Items 1 and 3 are refused as soon as a Taobao or Pinduoduo shop exists, and also when the admin
// row itself has ver 1. Item 2 is an online interface and passes even beside a Taobao shop.
INSTANTIATE_TEST_SUITE_P(
    Table, InterfaceRefusal,
    ::testing::Values(RefusalCase{"CainiaoWithATaobaoShop",
                                  "insert into tuser (用户名, type, lb) values ('shopA', 'TB', '淘宝')", 1, true},
                      RefusalCase{"OfflineWithAPinduoduoShop",
                                  "insert into tuser (用户名, type, lb) values ('mall', 'PIN_DUO_DUO', '拼多多')", 3,
                                  true},
                      RefusalCase{"AdminOnTheTaobaoService", "update tuser set ver=1", 1, true},
                      RefusalCase{"CainiaoWithoutOnlineShops", "select 1", 1, false},
                      RefusalCase{"OfflineWithoutOnlineShops", "select 1", 3, false},
                      RefusalCase{"PinduoduoShopIsNeverRefused",
                                  "insert into tuser (用户名, type, lb) values ('shopA', 'TB', '淘宝')", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthorisationTest, TaobaoBrowserChoiceShowsTheEntryAddressAndTheCodeBox) {
    Start();
    Form6->RadioGroup5->SetItemIndex(1);
    EXPECT_TRUE(Form6->Panel25->Visible());
    EXPECT_TRUE(Form6->Edit2->Visible());
    EXPECT_EQ(Form6->Panel25->Left(), Form6->RadioGroup5->Left() + Form6->RadioGroup5->Width() + 1);
    const std::string entry = Form6->Edit12->Text();
    // Only the start of the address is compared, so what follows redirectURL= is left unchecked
    // here.
    EXPECT_EQ(entry.rfind(qlktest::kStandIn + "taobao/login/member/login.jhtml?f=top&sub=true&redirectURL=", 0), 0u)
        << entry;
    Form6->SpeedButton16->Click();
    EXPECT_EQ(Clipboard()->AsText(), entry);

    Form6->RadioGroup5->SetItemIndex(0);
    EXPECT_FALSE(Form6->Panel25->Visible());
    EXPECT_FALSE(Form6->Edit2->Visible());
}

TEST_F(AuthorisationTest, PasteReplacesTheCodeBox) {
    Start();
    Form6->RadioGroup2->SetItemIndex(2);
    Form6->Edit2->SetText("old");
    Clipboard()->SetAsText("access&refresh&owner");
    Form6->SpeedButton2->Click();
    EXPECT_EQ(Form6->Edit2->Text(), "access&refresh&owner");
    // The pasted text must also reach the kept text of interface 2, or a switch away and back
    // would lose it.
    EXPECT_EQ(Form6->SavedCodeText[2], "access&refresh&owner");
}

TEST_F(AuthorisationTest, HelpPanelOpensAndCloses) {
    Start();
    Form6->SpeedButton9->Click();
    EXPECT_TRUE(Form6->Panel6->Visible());
    EXPECT_EQ(Form6->Panel6->Left(), TCustomForm::s(251));
    EXPECT_EQ(Form6->Panel6->Top(), TCustomForm::s(89));
    Form6->Button1->Click();
    EXPECT_FALSE(Form6->Panel6->Visible());
}

TEST_F(AuthorisationTest, DemoLinksOpenTheTutorialsInTheBrowserWindow) {
    Start();
    Form6->Label58->Click();
    EXPECT_TRUE(Form9->Visible());
    // The first page must finish loading before the second link is pressed, so that both loads are
    // recorded in order.
    ASSERT_TRUE(Web().Settle());
    Form6->Label57->Click();
    ASSERT_TRUE(Web().Settle());
    const std::string help = "qlkhelp://help/";
    EXPECT_EQ(Web().Loads(), (std::vector<std::string>{help + "demo5.html", help + "demo.html"}));
    EXPECT_EQ(Form9->CppWebBrowser1->Align(), alClient);
}

TEST_F(AuthorisationTest, CloseButtonAsksBeforeConfirmingAFilledCodeBox) {
    Start("update tuser set sess='tok'");
    Form6->RadioGroup3->Hide();
    // An empty reply means that no authorisation has arrived, which leads the confirm step to its
    // message.
    Server().Script("/qlkdesk/mytoken.jsp", "");
    ShowWindow([this](TForm6& w) {
        // The code box is hidden on the Taobao interface, yet its text alone is enough to raise
        // the question.
        w.Edit2->SetText("something");
        Dialogs().AnswerMessage(IDNO);
        w.SpeedButton5->Click();
    });
    // ShowWindow closes the window in any case, so the absence of a request is what proves that
    // nothing was confirmed.
    EXPECT_TRUE(Server().RequestsTo("/qlkdesk/mytoken.jsp").empty()) << "no: closed without confirming";
    EXPECT_FALSE(Form6->Visible());

    ShowWindow([this](TForm6& w) {
        w.Edit2->SetText("something");
        // Two answers are queued: Yes for the question and the default for the message the confirm
        // step then shows.
        Dialogs().AnswerMessage(IDYES).AnswerMessage();
        w.SpeedButton5->Click();
    });
    // The first showing sent no request, so the single one counted comes from this Yes.
    EXPECT_EQ(Server().RequestsTo("/qlkdesk/mytoken.jsp").size(), 1u) << "yes: the confirm step ran first";
    EXPECT_EQ(Dialogs().MessageTexts().back(), "  请先点击上面获取授权按钮！  ");
    EXPECT_FALSE(Form6->Visible());
}

class FirstUseHint : public AuthorisationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstUseHint, FirstCloseOfAFirstRunPointsAtDownloadOrEntryOnce) {
    const bool downloadShown = GetParam();
    Start();
    Form1->SpeedButton10->SetVisible(downloadShown);
    // Start clears this flag, so it can only be set afterwards.
    Form1->FirstRun = 1;
    // The step is remembered and compared, so the test does not depend on where the tour stands
    // after the start.
    const int step = Form33->TourStep;
    ShowWindow();
    EXPECT_EQ(Form1->FirstRun, 0);
    EXPECT_TRUE(Form33->Visible());
    EXPECT_EQ(Form33->Label1->Caption(),
              downloadShown ? "如果是淘宝等平台订单可点此按钮下载或刷新" : "线下自主订单在此录入或导入");
    // Pointing at the download button leaves the tour where it is; pointing at order entry moves
    // it on by one.
    EXPECT_EQ(Form33->TourStep, downloadShown ? step : step + 1);
    // The hint is hidden by hand so that the second close would have to show it again to be
    // noticed.
    Form33->Hide();
    ShowWindow();
    EXPECT_FALSE(Form33->Visible());
}

INSTANTIATE_TEST_SUITE_P(DownloadButton, FirstUseHint, ::testing::Bool());

}  // namespace

namespace {

TEST_F(AuthorisationTest, WaybillAccountButtonOpensTheActivationRowWithTheInterfaceChoice) {
    // The shop already holds a token, yet the courier choice has to be offered when the window is
    // opened from this button.
    Start("insert into tuser (用户名, type, lb, sort, ver, sess) values ('shopA', 'TB', '淘宝', 1, 1, 'tok')");
    UseShop("shopA");
    bool looked = false;
    // ShowWindow cannot be used, since the main window's button shows the window itself. The
    // script has to set a modal result, or the click would not return.
    Dialogs().AnswerModal([&](TCustomForm& form) {
        auto& w = dynamic_cast<TForm6&>(form);
        EXPECT_TRUE(w.RadioGroup2->Visible()) << "pressed from the main window, the choice is offered";
        EXPECT_FALSE(w.Panel13->Visible());
        EXPECT_TRUE(w.Panel14->Visible());
        EXPECT_TRUE(w.RadioGroup3->Visible());
        looked = true;
        form.SetModalResult(mrCancel);
    });
    Form1->SpeedButton7->Click();
    // Without this the test would pass even if no window came up, because the checks above would
    // never run.
    EXPECT_TRUE(looked);
}

}  // namespace
