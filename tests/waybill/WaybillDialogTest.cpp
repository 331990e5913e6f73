// The waybill dialog: what it shows at each show, the freight panel, the branch choice that
// rewrites the account, the application pages and dragging by the title strip.
#include <gtest/gtest.h>

#include "gateways/Subscriptions.h"
#include "platform/vcl/Clipbrd.h"
#include "shops/Unit6.h"
#include "waybill/Unit12.h"
#include "waybill/Unit27.h"

namespace {

using gatewaytest::Courier;
using gatewaytest::SubscriptionReply;
using gatewaytest::TestBranch;

// Each test works on the program's shared forms, chiefly Form1 and Form12, rather than on a dialog
// of its own. Values left in them outlive the test, so a test sets the captions, mode and brand it
// depends on before it triggers a handler.
class WaybillDialog : public ::testing::Test, protected gatewaytest::SubscriptionFixture {
protected:
    // A destructor runs even when an ASSERT has ended the test early, so the next test does not
    // start with the dialog open.
    ~WaybillDialog() override { Form12->Hide(); }

    // Lists the reply's branches as the query does, then picks one as the user does.
    void ChooseBranch(int providerMode, const std::string& reply, int index) {
        // Mode and reply must be in place before the handler runs, because it takes the branch at
        // the chosen index out of the reply. An index from 0 to 3 has a list item, but the reply
        // must hold a branch there too.
        Form1->ProviderMode = providerMode;
        Form12->SubscriptionJson = reply;
        Form12->ComboBox1->Items()->Assign(std::vector<std::string>{"网点1", "网点2", "网点3", "网点4"});
        Form12->ComboBox1->SetItemIndex(index);
        // As in the VCL, setting the item index from code raises no change event, so the handler
        // is called directly.
        Form12->ComboBox1Change(Form12->ComboBox1);
    }
    void ShowWith(const std::string& courier, const std::string& quantity) {
        Form12->Label4->SetCaption(courier);
        Form12->Label6->SetCaption(quantity);
        // OnShow fires only when a hidden form becomes visible. Without this Hide, a second
        // ShowWith on an open dialog would apply none of the rules for a show.
        Form12->Hide();
        Form12->Show();
    }
    // This reads the control's own flag, as the VCL's Visible does, so it can be asked while the
    // dialog itself is hidden.
    static bool Shown(TControl* c) { return c->Visible(); }
};

TEST_F(WaybillDialog, IsABorderlessWindowOnTopWithTheFreightPanelFolded) {
    EXPECT_EQ(Form12->BorderStyle(), bsNone);
    EXPECT_EQ(Form12->FormStyle(), fsStayOnTop);
    EXPECT_EQ(Form12->Width(), TCustomForm::s(398));
    EXPECT_EQ(Form12->Height(), TCustomForm::s(230));
    EXPECT_EQ(Form12->SpeedButton2->Caption(), "快运参数设置︾");
    EXPECT_FALSE(Shown(Form12->GroupBox2));
    EXPECT_EQ(Form12->SpeedButton5->Top(), TCustomForm::s(169));
    EXPECT_EQ(Form12->Edit8->Text(), "纸箱");
    EXPECT_EQ(Form12->ComboBox7->Text(), "月结");
    EXPECT_EQ(Form12->ComboBox4->Text(), "电商");
    EXPECT_EQ(Form12->ComboBox3->Text(), "标准快运");
}

TEST_F(WaybillDialog, TheFreightPanelOpensWithANoticeForAnOrderWithANumberAndFoldsAtEveryShow) {
    // The row already has a number, YT100, which is what makes the notice due once the list's
    // query stands on it.
    Form1->ADOConnection2->Execute("insert into shou (tid,快递单号,gid) values ('T1','YT100',1)");
    TADOQuery& orders = *Form1->ADOQuery1;
    orders.Close();
    orders.SQL()->SetText("select * from shou where tid='T1'");
    orders.Open();
    // The answer is queued before the click because the message box opens, and waits, inside
    // Click.
    Program().Dialogs().AnswerMessage();
    Form12->SpeedButton2->Click();
    EXPECT_EQ(Program().Dialogs().MessageTexts(),
              std::vector<std::string>{"如已获取单号新设置参数无效，如需改变请先取消单号！"});
    EXPECT_EQ(Form12->SpeedButton2->Caption(), "快运参数设置︽");
    EXPECT_TRUE(Shown(Form12->GroupBox2));
    EXPECT_TRUE(Shown(Form12->Label24));
    // Unfolding adds 128 units, from 230 to 358. The button expected at 296 lies below the folded
    // height, so it can be reached only while the dialog is tall.
    EXPECT_EQ(Form12->Height(), TCustomForm::s(358));
    EXPECT_EQ(Form12->SpeedButton1->Top(), TCustomForm::s(296));

    // Nothing clicks the fold button here, so the show alone must restore the height, the caption
    // and the hidden label.
    ShowWith("圆通", "5");
    EXPECT_EQ(Form12->Height(), TCustomForm::s(230));
    EXPECT_EQ(Form12->SpeedButton2->Caption(), "快运参数设置︾");
    EXPECT_FALSE(Shown(Form12->Label24));
}

// Label2 and Label3 are checked apart because they differ: an unlimited courier or a hidden branch
// choice removes only Label2, while an unknown quantity removes both and empties the caption.
TEST_F(WaybillDialog, EachShowAppliesTheQuantityRules) {
    const struct {
        const char* name;
        std::string courier, quantity, brand;
        int hideBranches;
        std::string shownQuantity;
        bool label2, label3, branches;
    } cases[] = {
        {"quota", "圆通", "5", "default", 0, "5", true, true, true},
        {"branch choice hidden", "圆通", "5", "default", 1, "5", false, true, false},
        {"unlimited courier", "EMS", "5", "default", 0, "无限制", false, true, true},
        {"freight brand keeps the quantity", "顺丰", "5", "FW", 0, "5", true, true, true},
        {"unknown quantity", "中通", "未知", "default", 0, "", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form1->BrandCode = c.brand;
        Form1->HideBranchChoice = c.hideBranches;
        // The quantity is set anew for each case because the show overwrites Label6. After the EMS
        // case it reads 无限制 instead of 5.
        ShowWith(c.courier, c.quantity);
        EXPECT_EQ(Form12->Label6->Caption(), c.shownQuantity);
        EXPECT_EQ(Shown(Form12->Label2), c.label2);
        EXPECT_EQ(Shown(Form12->Label3), c.label3);
        EXPECT_EQ(Shown(Form12->ComboBox1), c.branches);
        EXPECT_EQ(Shown(Form12->Label4), c.hideBranches == 0);
    }
    // Form1 is shared with the other tests. A failed EXPECT does not leave the test, so this reset
    // is still reached.
    Form1->HideBranchChoice = 0;
}

TEST_F(WaybillDialog, ChoosingABranchMakesItTheAccountsBranch) {
    // Mode 3 is left out because choosing a branch there writes nothing to the account.
    for (int mode : {1, 2, 4}) {
        SCOPED_TRACE(mode);
        const std::string account = UseAccount({{"城市", "旧城"}, {"街道", "旧街"}});
        UseTemplate(mode);
        Form1->BrandCode = "default";
        Form12->Label4->SetCaption("圆通");
        // Index 2 picks the third branch, so the quantity is 9 and the stored fields end in 3,
        // such as C3 and 路3号. The fourth entry's final false leaves out its town.
        ChooseBranch(mode, SubscriptionReply(mode, {{"0"}, {"0"}, {"9"}, {"2", true, false}}), 2);
        EXPECT_EQ(Form12->Label6->Caption(), "9");
        auto row = Account(account);
        EXPECT_EQ(row.at("网点"), "网点3");
        EXPECT_EQ(row.at("branch_code"), "C3");
        EXPECT_EQ(row.at("详址"), "路3号");
        EXPECT_EQ(row.at("区县"), "区3");
        EXPECT_EQ(row.at("城市"), "城3");
        EXPECT_EQ(row.at("省"), "省3");
        EXPECT_EQ(row.at("街道"), "镇3");

        // The street holds 镇3 from the choice before, so an empty value proves that it was cleared
        // and not merely never filled.
        ChooseBranch(mode, SubscriptionReply(mode, {{"0"}, {"0"}, {"9"}, {"2", true, false}}), 3);
        EXPECT_EQ(Account(account).at("街道"), "") << "a branch without town clears it";

        // The branch without a town now stands before one that has it. A search running past the
        // end of the second branch would pick up 镇3.
        ChooseBranch(mode, SubscriptionReply(mode, {{"0"}, {"2", true, false}, {"9"}}), 1);
        row = Account(account);
        EXPECT_EQ(row.at("街道"), "") << "not the town of the branch after it";
        EXPECT_EQ(row.at("城市"), "城2");
        EXPECT_EQ(Form12->Label6->Caption(), "2");
    }
}

TEST_F(WaybillDialog, ABranchChoiceSetsTheBrandCodeAndTheUnlimitedQuantity) {
    const struct {
        const char* name;
        gatewaytest::TemplateRow row;
        std::string before, extra, brand, quantity;
    } cases[] = {
        {"SF freight template named 顺丰快运", Courier("顺丰快运", "SF", "sffw-2"), "default", "\"brand_code\":\"X\",",
         "FOP", "4"},
        {"SF express", Courier("顺丰", "SF", "sf"), "default", "\"brand_code\":\"X\",", "SF", "无限制"},
        {"no brand in the reply, default stays", Courier("顺丰", "SF", "sffw-1"), "default", "", "default", "无限制"},
        {"no brand in the reply, the last one is adjusted", Courier("顺丰", "SF", "sffw-1"), "X", "", "FW", "4"},
    };
    // For these templates a brand X, from the reply or left from before, is not kept as it is but
    // becomes FOP, SF or FW. The freight codes FOP and FW keep the quantity 4, while SF and
    // default show 无限制.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseAccount();
        UseTemplate(1, c.row);
        Form1->BrandCode = c.before;
        Form12->Label4->SetCaption(c.row.gname);
        std::string reply = SubscriptionReply(1, {{"4"}});
        // The extra text ends in a comma, so placing it before the first "quantity" key keeps the
        // JSON valid. The reply must contain that key, or insert throws.
        if (!c.extra.empty()) reply.insert(reply.find("\"quantity\""), c.extra);
        ChooseBranch(1, reply, 0);
        EXPECT_EQ(Form1->BrandCode, c.brand);
        EXPECT_EQ(Form12->Label6->Caption(), c.quantity);
    }
}

TEST_F(WaybillDialog, AnExpressDataAccountsBranchListWritesNothing) {
    const std::string account = UseAccount({{"网点", "自己的网点"}});
    UseTemplate(3, Courier("中通", "ZTO"));
    // The reply has the form of mode 1 and holds a readable branch, so the unchanged account is
    // due to mode 3 and not to an empty list.
    ChooseBranch(3, SubscriptionReply(1, {{"5"}}), 0);
    EXPECT_EQ(Account(account).at("网点"), "自己的网点");
    EXPECT_EQ(Account(account).at("branch_code"), "");
}

TEST_F(WaybillDialog, TheMultiParcelWindowReadsBranchesTheSameWay) {
    const std::string account = UseAccount();
    UseTemplate(2);
    // The multi-parcel window has its own branch list but reads the reply kept in Form12.
    Form12->SubscriptionJson = SubscriptionReply(2, {{"0"}, {"6"}});
    Form27->ComboBox1->Items()->Assign(std::vector<std::string>{"网点1", "网点2"});
    Form27->ComboBox1->SetItemIndex(1);
    // The sender passed is ComboBox8, yet the result expected is that of the choice in ComboBox1:
    // index 1, quantity 6, code C2.
    Form27->ComboBox1Change(Form27->ComboBox8);
    EXPECT_EQ(Form27->Label7->Caption(), "6");
    EXPECT_EQ(Account(account).at("branch_code"), "C2");
    EXPECT_EQ(Account(account).at("网点"), "网点2");
}

TEST_F(WaybillDialog, TheNoticeOpensAndTheCopyButtonCopiesTheProvidersPage) {
    const std::string site = "http://127.0.0.1:18080/";
    const std::string subscribe = site + "cainiao/site/miandan/subscribe/subscribe.htm";
    // Mode 1 opens a login page whose redirect is percent-encoded, with "/" as %2F, while mode 2
    // leaves its redirect plain. In mode 4 the account type changes the page opened but not the
    // link copied.
    const struct {
        int mode;
        std::string accountType;
        std::string opened;  // empty: nothing
        std::string copied;
    } cases[] = {
        {1, "TB",
         site + "taobao/login/member/login.jhtml?redirectURL="
                "http%3A%2F%2F127.0.0.1%3A18080%2Ftaobao%2Fwaybill%2FactivateServiceProviders.htm",
         site + "taobao/waybill/activateServiceProviders.htm"},
        {2, "OTHERS", site + "cainiao/login/login?showreg=true&redirect_url=" + subscribe,
         site + "cainiao/member/login2.htm?showreg=true&redirect_url=" + subscribe + "#cainiao"},
        {4, "PIN_DUO_DUO", site + "pdd/mms/logistics/open", site + "pdd/mms/logistics/open"},
        {4, "OTHERS", site + "pdd/waybill/logistics/open-service", site + "pdd/mms/logistics/open"},
        {3, "OTHERS", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.accountType);
        UseAccount({{"type", c.accountType}});
        Form1->ProviderMode = c.mode;
        // The list of opened pages grows over the cases, so only the difference shows whether this
        // click opened one.
        const size_t before = Program().Shell().Opened().size();
        Form12->Label7->Click();
        const auto& opened = Program().Shell().Opened();
        if (c.opened.empty()) {
            EXPECT_EQ(opened.size(), before);
        } else {
            // ASSERT stops the test here, as back() on an empty list would be undefined.
            ASSERT_EQ(opened.size(), before + 1);
            EXPECT_EQ(opened.back(), c.opened);
        }
        // Cleared so that the mode 3 case, which copies nothing, cannot find the link of the case
        // before it.
        Clipboard()->SetAsText("");
        qlktest::ScriptedDialogs dialogs;
        if (!c.copied.empty()) dialogs.AnswerMessage();
        Form12->SpeedButton12->Click();
        EXPECT_EQ(Clipboard()->AsText(), c.copied);
        if (!c.copied.empty()) {
            EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"链接已复制，请粘贴到一个常用浏览器中打开！"});
        }
    }
}

TEST_F(WaybillDialog, TheTitleStripDragsTheWindowAndTheCloseButtonDoesNot) {
    // The strip's last point is 364 across and 24 down; 365 and 25 are already outside. The close
    // button starts at 365 or further right, so pressing it cannot begin a drag.
    EXPECT_TRUE(Form12->InDragArea(TCustomForm::s(364), TCustomForm::s(24)));
    EXPECT_FALSE(Form12->InDragArea(TCustomForm::s(365), TCustomForm::s(10)));
    EXPECT_FALSE(Form12->InDragArea(TCustomForm::s(100), TCustomForm::s(25)));
    EXPECT_GE(Form12->SpeedButton3->Left(), TCustomForm::s(365));
    // Shown first, since a dialog that was never open would pass the last check without the button
    // doing anything.
    Form12->Show();
    Form12->SpeedButton3->Click();
    EXPECT_FALSE(Form12->Visible());
}

}  // namespace
