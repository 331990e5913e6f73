// The confirm step of the authorisation window: what it refuses, where the code comes from, which
// finisher it presses with which code, and how the window ends.
#include "AuthorisationFixture.h"

namespace {

using qlktest::AuthorisationTest;

// Kept apart from -1, which a radio group uses for no selection. A hidden group and a shown group
// without a choice are different cases for the confirm step.
constexpr int kCouriersHidden = -2;
// A marker rather than a reply text: the test turns it into a status 500 answer.
constexpr const char* kNetworkDown = "<network down>";

// One row describes the window before the button is pressed, then the messages, the finisher with
// its code, and whether the window closes.
struct ConfirmCase {
    const char* name;
    // The text must not end in a semicolon, because the sender update appended to it starts with
    // one. "select 1" serves as a statement that changes nothing.
    const char* rows;  // statement on the admin row
    int item;
    int taobaoChoice;
    int courier;  // kCouriersHidden, -1 shown with none chosen, else the chosen courier
    std::string code;
    // Three states matter: nullptr expects no request, an empty string is an empty reply, and
    // other text is the reply itself.
    const char* myToken;  // reply of qlkdesk/mytoken.jsp; nullptr: not asked
    // Expected.
    std::vector<std::string> messages;
    const char* finisher;  // "" none
    std::string finisherCode;
    bool closed;
};

void PrintTo(const ConfirmCase& c, std::ostream* out) { *out << c.name; }

class ConfirmStep : public AuthorisationTest, public ::testing::WithParamInterface<ConfirmCase> {
protected:
    // Finishers that record which of them was pressed, with the code they were given.
    void RecordFinishers() {
        // Replacing the handlers keeps the real finishers from running, so a row tests only which
        // button is chosen and what it is given.
        for (TButton* b : {Form6->Button2, Form6->Button3, Form6->Button4, Form6->Button6})
            b->OnClick = [this, b](TObject*) {
                pressed_ = b->Name();
                // The code is read at the moment of the press, since the window may clear the box
                // afterwards.
                pressedCode_ = Form6->Edit2->Text();
            };
    }
    // Stays empty when no finisher is pressed, which is what rows with "" as finisher compare
    // against.
    std::string pressed_;
    std::string pressedCode_;
};

// The account row holds a sender, so a finisher that accepts the code ends the step.
const std::string kSenderUpdate = "; update tuser set 姓名='寄件人', 手机='13800000000'";

TEST_P(ConfirmStep, ChecksTheCodeAndPressesTheFinisherOfTheInterface) {
    const ConfirmCase c = GetParam();
    // The sender is added after the row's own statement, so every case has a complete sender.
    Start(c.rows + kSenderUpdate);
    UseShop("admin");
    RecordFinishers();
    // The null check has to come first, because a std::string must not be built from a null
    // pointer.
    const bool networkDown = c.myToken && std::string(c.myToken) == kNetworkDown;
    if (networkDown)
        Server().Script("/qlkdesk/mytoken.jsp", qlktest::FakeReply{.status = 500, .body = "down"});
    else if (c.myToken)
        Server().Script("/qlkdesk/mytoken.jsp", c.myToken);
    bool closed = false;
    // The callback works on the window while it is shown, so the modal result is read there,
    // before the window is gone.
    ShowWindow([&](TForm6& w) {
        w.RadioGroup2->SetItemIndex(c.item);
        w.RadioGroup5->SetItemIndex(c.taobaoChoice);
        w.RadioGroup3->SetVisible(c.courier != kCouriersHidden);
        // A hidden group is also given no selection, so a choice from an earlier state cannot
        // affect the case.
        w.RadioGroup3->SetItemIndex(c.courier == kCouriersHidden ? -1 : c.courier);
        w.Edit2->SetText(c.code);
        // The button click does not return until its messages are answered, so the answers are
        // queued beforehand.
        for (size_t i = 0; i < c.messages.size(); ++i) Dialogs().AnswerMessage();
        w.SpeedButton4->Click();
        closed = w.ModalResult() != mrNone;
    });
    EXPECT_EQ(Dialogs().MessageTexts(), c.messages);
    EXPECT_EQ(pressed_, c.finisher);
    EXPECT_EQ(pressedCode_, c.finisherCode);
    EXPECT_EQ(closed, c.closed);
    // Asking the server when the row expects no request is as much a failure as not asking when it
    // does.
    EXPECT_EQ(Server().RequestsTo("/qlkdesk/mytoken.jsp").size(), c.myToken ? 1u : 0u);
    if (networkDown) {
        EXPECT_EQ(Dialogs().Messages().back().caption, "提示信息");
    }
}

const std::string kAddressNotCode = "这是一个网址不是授权码，请将复制的网址粘贴到一个非IE的浏览器中！";
const std::string kNoCode = "  请先点击上面获取授权按钮！  ";
const std::string kNoPddCode = "  请先点击上面获取拼多多授权码按钮！  ";
const char* const kTokens = "update tuser set sess='acc', resess='ref'";
const std::string kCainiaoCode(40, 'k');

// Items 0 to 3 press Button3, Button4, Button2 and Button6. Taobao with choice 0 asks the server
// and trims the reply, so "  acc&ref \r\n" becomes "acc&ref"; with choice 1 the box counts. When a
// courier is chosen, stored tokens can fill an empty box: acc and ref give "acc&ref", and
// Pinduoduo adds the owner for "acc&ref&admin". A code starting with an ampersand lacks its first
// part and is refused. The Pinduoduo finishers run without a success message and leave the window
// open.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfirmStep,
    ::testing::Values(
        ConfirmCase{"CourierNotChosen", "select 1", 0, 0, -1, "", nullptr, {"请选择要使用的快递！"}, "", "", false},
        ConfirmCase{"TaobaoNotYetAuthorised", "select 1", 0, 0, kCouriersHidden, "", "", {kNoCode}, "", "", false},
        ConfirmCase{"TaobaoNetworkDown",
                    "select 1",
                    0,
                    0,
                    kCouriersHidden,
                    "old",
                    kNetworkDown,
                    {"请检查网络是否已连接？"},
                    "",
                    "",
                    false},
        ConfirmCase{"TaobaoReplyIsAnAddress",
                    "select 1",
                    0,
                    0,
                    kCouriersHidden,
                    "",
                    "http://x/?code=1",
                    {kAddressNotCode},
                    "",
                    "",
                    false},
        ConfirmCase{"TaobaoFetchedCodeReplacesAPastedAddress",
                    "select 1",
                    0,
                    0,
                    kCouriersHidden,
                    "http://pasted",
                    "  acc&ref \r\n",
                    {"授权成功！"},
                    "Button3",
                    "acc&ref",
                    true},
        ConfirmCase{"OtherBrowserAddressPasted",
                    "select 1",
                    0,
                    1,
                    kCouriersHidden,
                    "http://x",
                    nullptr,
                    {"  请先将此网址粘贴到浏览器网址栏中获取授权码！  "},
                    "",
                    "",
                    false},
        ConfirmCase{
            "OtherBrowserEmpty", "select 1", 0, 1, kCouriersHidden, "", nullptr, {"  请输入授权码！  "}, "", "", false},
        ConfirmCase{"OtherBrowserStoredTokens",
                    kTokens,
                    0,
                    1,
                    3,
                    "",
                    nullptr,
                    {"  请输入授权码！  ", "授权成功！"},
                    "Button3",
                    "acc&ref",
                    true},
        ConfirmCase{"StoredTokensEmpty", "select 1", 0, 0, 3, "", "", {kNoCode}, "", "", false},
        // "&&admin": the stored owner alone is no code.
        ConfirmCase{"PinduoduoStoredTokensEmpty", "select 1", 2, 0, 3, "", nullptr, {kNoPddCode}, "", "", false},
        ConfirmCase{"PinduoduoStoredTokens", kTokens, 2, 0, 3, "", nullptr, {}, "Button2", "acc&ref&admin", false},
        ConfirmCase{"PinduoduoCodeStartsWithAmpersand",
                    "select 1",
                    3,
                    0,
                    kCouriersHidden,
                    "&ref&owner",
                    nullptr,
                    {kNoPddCode},
                    "",
                    "",
                    false},
        ConfirmCase{"PinduoduoOffline",
                    "select 1",
                    3,
                    0,
                    kCouriersHidden,
                    "acc&ref&owner",
                    nullptr,
                    {},
                    "Button6",
                    "acc&ref&owner",
                    false},
        ConfirmCase{
            "Cainiao", "select 1", 1, 0, 3, kCainiaoCode, nullptr, {"授权成功！"}, "Button4", kCainiaoCode, true},
        ConfirmCase{"CainiaoStoredCode",
                    "update tuser set sesst='stored'",
                    1,
                    0,
                    3,
                    "",
                    nullptr,
                    {"授权成功！"},
                    "Button4",
                    "stored",
                    true},
        ConfirmCase{"CodeHoldsAnAddress",
                    "select 1",
                    1,
                    0,
                    kCouriersHidden,
                    "code http://x",
                    nullptr,
                    {kAddressNotCode},
                    "",
                    "",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthorisationTest, ShopWithoutWaybillServiceIsOfferedTheActivationRow) {
    Start(kTokens + kSenderUpdate);
    UseShop("admin");
    Form6->Button3->OnClick = [](TObject*) { Form6->SubscriptionFound = 0; };
    for (int answer : {IDYES, IDNO}) {
        bool closed = false;
        ShowWindow([&](TForm6& w) {
            // The controls are put back in each round, because answering Yes changes all four and
            // would otherwise settle the next round's result in advance.
            w.RadioGroup3->Hide();
            w.RadioGroup4->Hide();
            w.Panel13->Show();
            w.Panel14->Hide();
            // Choice 1 takes the code from the box, so no reply from the server has to be
            // scripted.
            w.RadioGroup5->SetItemIndex(1);
            w.Edit2->SetText("acc&ref");
            Dialogs().AnswerMessage(answer);
            w.SpeedButton4->Click();
            closed = w.ModalResult() != mrNone;
            EXPECT_EQ(Dialogs().MessageTexts().back(), "授权成功，此店铺还没有开通电子面单，是否申请开通？");
            // The box is emptied whichever answer is given, since the code has been used by then.
            EXPECT_EQ(w.Edit2->Text(), "");
        });
        // No ends the step and closes the window. Yes keeps it open and swaps the panels so that
        // the activation choices appear.
        EXPECT_EQ(closed, answer == IDNO);
        if (answer == IDYES) {
            EXPECT_TRUE(Form6->RadioGroup3->Visible());
            EXPECT_TRUE(Form6->RadioGroup4->Visible());
            EXPECT_FALSE(Form6->Panel13->Visible());
            EXPECT_TRUE(Form6->Panel14->Visible());
        }
    }
}

TEST_F(AuthorisationTest, FailedFinisherEndsTheStepWithItsOwnReport) {
    Start();
    Form6->Button4->OnClick = [](TObject*) { Form6->ActivationFailed = 1; };
    ShowWindow([&](TForm6& w) {
        w.RadioGroup2->SetItemIndex(1);
        w.RadioGroup3->Hide();
        w.Edit2->SetText(kCainiaoCode);
        w.SpeedButton4->Click();
        EXPECT_EQ(w.ModalResult(), mrNone) << "the window stays open";
        // The code stays in the box, so the user can press confirm again without fetching a new
        // one.
        EXPECT_EQ(w.Edit2->Text(), kCainiaoCode);
    });
    EXPECT_TRUE(Dialogs().Messages().empty());
}

}  // namespace
