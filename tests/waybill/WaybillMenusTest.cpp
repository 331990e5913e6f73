// The order menus' other waybill entries: 一单多包's presets, tracking a parcel and the Taobao
// e-waybill records page.
#include <gtest/gtest.h>

#include "CommandFixture.h"
#include "contents/Unit8.h"
#include "support/LogCapture.h"
#include "waybill/Unit12.h"
#include "waybill/Unit27.h"

namespace {

using gatewaytest::SubscriptionReply;

class WaybillMenus : public ::testing::Test, protected waybilltest::CommandFixture {
protected:
    // The body runs before the CommandFixture base is destroyed, so both windows are hidden while
    // the fixture still stands, even when a failed ASSERT has ended the test early.
    ~WaybillMenus() override {
        Form27->Hide();
        Form8->Hide();
    }
};

TEST_F(WaybillMenus, SeveralParcelsOpensWithTheOrdersParcelCountAndTheBranchChoice) {
    UseAccount({{"type", "OTHERS"}});
    UseTemplate(2);
    const std::string name = Form2->MemTableEh1->FieldByName("name")->AsString();
    Form1->TabControl1->Tabs()->Assign(std::vector<std::string>{name});
    Form1->TabControl1->SetTabIndex(0);
    // The reply is scripted before the first click, because the window reads its branches while it
    // opens; its two entries match the count of 2 expected of ComboBox1.
    Server().Rescript("/gateway/link.do", SubscriptionReply(2, {{"0"}, {"6"}}));
    // The parcels an order counts are the numbers it holds; its weight counts none.
    auto numbers = [](int count) {
        // numbers(3) gives "YT1 YT2 YT3", and numbers(0) gives an empty text for an order without
        // a number.
        std::string text;
        for (int i = 1; i <= count; ++i) text += (i > 1 ? " " : "") + std::string("YT") + std::to_string(i);
        return text;
    };
    // Counts 5 and 15 select their own preset, while 0, 1 and 16 fall to "2". The weights are
    // picked to mislead: the order with one number weighs 5, so reading the weight would select
    // "5" instead of "2".
    const struct {
        int numbers;
        const char* weight;
        const char* selected;
    } cases[] = {{5, "0.5", "5"}, {15, "0", "15"}, {1, "5", "2"}, {0, "3", "2"}, {16, "0", "2"}};
    int n = 0;
    for (const auto& c : cases) {
        AddOrder("W" + std::to_string(++n), {{"重量", c.weight}, {"快递单号", numbers(c.numbers)}});
        ShowOrders(n);
        Form1->N30->Click();
        // The window is not hidden between cases, so each click has to choose afresh: the fourth
        // case would still show an old count if "2" were set only on first opening.
        EXPECT_EQ(Form27->ComboBox8->Text(), c.selected) << c.numbers;
    }
    EXPECT_TRUE(Form27->Visible());
    EXPECT_EQ(Form27->ComboBox1->Items()->Count(), 2);
    EXPECT_EQ(Form27->ComboBox1->ItemIndex(), Form12->ComboBox1->ItemIndex());
    EXPECT_EQ(Form27->Label7->Caption(), Form12->Label6->Caption());
}

TEST_F(WaybillMenus, TrackingOpensTheSearchPageForTheNumberInTheCourierWindow) {
    UseTab("邮政电子", "热敏", {{"gname", "邮政"}, {"code", "YZPY"}});
    UseTab("圆通电子", "热敏", {{"gname", "圆通"}, {"code", "YTO"}});
    AddOrder("T1", {{"快递", "邮政电子"}, {"快递单号", "98 76&x"}});
    AddOrder("T2", {{"快递", "圆通电子"}, {"快递单号", "YT1"}});
    ShowOrders(1);
    Form1->N38->Click();
    const std::string search = Deploy().Value("pages", "tracking_search", "http://127.0.0.1:18080/track/s");
    ASSERT_FALSE(Program().Web().Loads().empty());
    // The number is percent-encoded, the space as %20 and the ampersand as %26, since a raw
    // ampersand would end the q parameter. The courier code YZPY goes out as POST, while YTO below
    // goes out unchanged.
    EXPECT_EQ(Program().Web().Loads().back(), search + "?q=98%2076%26x&cpcode=POST");
    EXPECT_EQ(Form8->QueryText, "邮政");
    EXPECT_EQ(Form8->PageUrl, Deploy().Value("pages", "tracking_home", "http://127.0.0.1:18080/track/"));
    EXPECT_TRUE(Form8->Visible());
    ShowOrders(2);
    // The handler is called directly with no sender, so it must find its order from the grid and
    // not from the menu item.
    Form1->N38Click(nullptr);
    EXPECT_EQ(Program().Web().Loads().back(), search + "?q=YT1&cpcode=YTO");
}

TEST_F(WaybillMenus, TheRecordsPageIsForTaobaoShopsOnly) {
    const struct {
        const char* type;
        const char* ver;
        bool opens;
    } cases[] = {{"TM", "0", true}, {"OTHERS", "1", true}, {"PIN_DUO_DUO", "2", false}};
    for (const auto& c : cases) {
        UseAccount({{"type", c.type}, {"ver", c.ver}});
        // The shell keeps its list of opened pages across the cases, so each case is judged by how
        // far the list grows.
        const size_t opened = Program().Shell().Opened().size();
        // The answer is queued before the click because the message box is raised inside it. Only
        // the refused shop gets one, and the single text expected after the loop shows that the
        // two other cases raised no message.
        if (!c.opens) Dialogs().AnswerMessage();
        Form1->N41->Click();
        EXPECT_EQ(Program().Shell().Opened().size(), opened + (c.opens ? 1 : 0)) << c.type;
    }
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"需要通过淘宝天猫接口申请电子面单才能使用此功能！"});
    EXPECT_EQ(Form1->prefresh(0), 1);
}

TEST_F(WaybillMenus, ARecordsPageThatNoBrowserOpensIsLogged) {
    qlktest::LogCapture log(Program().Folder().Path());
    UseAccount({{"type", "TB"}, {"ver", "1"}});
    // From here the shell reports that opening failed; it is set back before the checks.
    Program().Shell().SetSucceeds(false);
    Form1->N41->Click();
    Program().Shell().SetSucceeds(true);
    EXPECT_TRUE(log.Contains("waybill records page")) << log.Text();
    // The failure goes to the log alone, without a message box.
    EXPECT_TRUE(Dialogs().MessageTexts().empty());
}

}  // namespace
