// 获取电子面单号 from the order menu: rights, the template tab, plain templates, and the waybill
// dialog shown after a subscription query that lets the user go on.
#include <gtest/gtest.h>

#include "Subscriptions.h"
#include "core/Unit16.h"
#include "printing/Unit5.h"
#include "shops/Unit6.h"
#include "waybill/Unit12.h"

namespace {

using gatewaytest::SubscriptionReply;

class GetWaybillNumbers : public ::testing::Test, protected gatewaytest::SubscriptionFixture {
protected:
    GetWaybillNumbers() {
        UseAccount({{"type", "OTHERS"}});
        UseTemplate(2);
        SelectTab(Form2->MemTableEh1->FieldByName("name")->AsString());
        Form1->ProviderMode = 0;
    }
    ~GetWaybillNumbers() override {
        Form12->Hide();
        Form6->Hide();
    }
    static void SelectTab(const std::string& name) {
        Form1->TabControl1->Tabs()->Assign(std::vector<std::string>{"别的模板", name});
        Form1->TabControl1->SetTabIndex(1);
    }
    size_t Queries() { return Program().Server().RequestsTo("/gateway/link.do").size(); }
};

TEST_F(GetWaybillNumbers, QueriesTheTabsProviderAndShowsTheDialog) {
    Program().Server().Script("/gateway/link.do", SubscriptionReply(2, {{"0"}, {"3"}}));
    Form5->PrintLinkMode = 2;
    Form1->HideBranchChoice = 1;
    Form1->N3->Click();
    EXPECT_EQ(Form1->ProviderMode, 2) << "the tab's template and the account decide the provider";
    EXPECT_EQ(Queries(), 1u);
    EXPECT_TRUE(Form12->Visible());
    EXPECT_EQ(Form12->ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(Form12->Label6->Caption(), "3");
    EXPECT_EQ(Form5->PrintLinkMode, 0);
    EXPECT_EQ(Form1->HideBranchChoice, 0);
}

TEST_F(GetWaybillNumbers, NoDialogWhileTheAccountWindowIsOpenOrAfterAFailedQuery) {
    Program().Server().Script("/gateway/link.do", SubscriptionReply(2, {{"3"}}));
    Form6->Show();
    Form1->N3Click(nullptr);
    EXPECT_FALSE(Form12->Visible());
    Form6->Hide();

    Program().Server().Rescript("/gateway/link.do", qlktest::FakeReply{.status = 500, .body = ""});
    Program().Dialogs().AnswerMessage();
    Form1->N3Click(nullptr);
    EXPECT_EQ(Program().Dialogs().MessageTexts(), std::vector<std::string>{"网络连接错误！"});
    EXPECT_FALSE(Form12->Visible());
}

TEST_F(GetWaybillNumbers, APlainTemplateGetsNoElectronicNumber) {
    Form1->ADOConnection2->Execute(
        "insert into report (name,\"group\",id,code,gname,numbo,visible,sort) values ('普通面单','多打','p','YTO','圆通','',1,99)");
    Form2->MemTableEh1->Close();
    Form2->ADOQuery1->Close();
    Form2->MemTableEh1->Open();
    SelectTab("普通面单");
    Program().Dialogs().AnswerMessage();
    Form1->N3Click(nullptr);
    ASSERT_EQ(Program().Dialogs().Messages().size(), 1u);
    EXPECT_EQ(Program().Dialogs().Messages()[0].text, "您选择的是普通模板，普通模板无法获取电子面单号！");
    EXPECT_EQ(Program().Dialogs().Messages()[0].caption, "提示");
    EXPECT_EQ(Queries(), 0u);
    EXPECT_FALSE(Form12->Visible());
}

TEST_F(GetWaybillNumbers, AUserWithoutTheRightIsRefusedBeforeAnythingElse) {
    Form1->ADOConnection2->Execute("update userid set odedit=0");
    Form16->LoadLoginRights();
    Program().Dialogs().AnswerMessage();
    Form1->N3Click(nullptr);
    EXPECT_EQ(Program().Dialogs().MessageTexts(), std::vector<std::string>{"无此权限，请用主账号登录！"});
    EXPECT_EQ(Form1->ProviderMode, 0) << "the template tab was not consulted";
    EXPECT_EQ(Queries(), 0u);
}

}  // namespace
