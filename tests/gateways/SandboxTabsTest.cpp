// The sandbox a fresh run starts with: on each waybill provider's template tab, with the shop that
// holds its account, the waybill dialog opens on what the stand-in server subscribes.
#include <gtest/gtest.h>

#include <ctime>

#include "Sandbox.h"
#include "SandboxAccounts.h"
#include "core/ServerClock.h"
#include "core/Unit1.h"
#include "devserver/Devserver.h"
#include "platform/net/Deploy.h"
#include "shops/Unit2.h"
#include "support/ProgramFolder.h"
#include "support/StartedProgram.h"
#include "support/TabStrip.h"
#include "waybill/Unit12.h"

namespace {

class SandboxTabs : public ::testing::Test {
protected:
    SandboxTabs() {
        program_.Start();
        // The stand-in's router takes calls within ten minutes of the real clock only, which the
        // maker's server gives a program at start-up.
        qlk::core::StartServerClock(Form1->Link, static_cast<std::int64_t>(std::time(nullptr)));
        // The waybill services are the stand-in server's; the start-up exchange stays the fake's.
        const std::string host = server_.Origin().substr(std::string("http://").size());
        DeploySettings deploy = Deploy();
        for (const char* gateway : {"cainiaolink", "expressdata"}) deploy.SetValue("gateways", gateway, host);
        SetDeploy(deploy);
        Form1->Label61->SetCaption(server_.Origin() + "/qlkdata/qk/");
    }

    // The user picks the shop on the order page, then the tab.
    void Choose(const std::string& shop, const std::string& tab) {
        ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant(shop)));
        Form1->DBLookupComboboxEh1CloseUp(Form1->DBLookupComboboxEh1);
        Form1->Link.PddGatewayUrl = server_.Origin() + "/api/router";
        const int index = Form1->TabControl1->Tabs()->IndexOf(tab);
        ASSERT_GE(index, 0) << tab;
        qlktest::ClickTab(*Form1->TabControl1, index);
    }

    std::vector<std::string> Branches() const {
        std::vector<std::string> items;
        for (int i = 0; i < Form12->ComboBox1->Items()->Count(); ++i)
            items.push_back(Form12->ComboBox1->Items()->Strings(i));
        return items;
    }

    struct Seeded {
        qlktest::ProgramFolder folder;
        Seeded() { qlkup::SeedSandbox(folder.Path(), qlktest::DataDir(), "2023-12-11 16:00:00"); }
    } seeded_;
    qlktest::StartedProgram program_{seeded_.folder};
    devservertest::Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
};

TEST_F(SandboxTabs, EachProvidersTabQueriesItsAccountAtTheStandInServer) {
    const std::vector<std::string> yto = {"圆通杭州五常部", "圆通杭州文三部", "圆通杭州滨江部", "圆通杭州湖墅部"};
    const struct {
        const char* shop;
        const char* tab;
        int mode;
        std::vector<std::string> branches;
        int selected;
        std::string quantity;
    } cases[] = {
        {"沙箱淘宝店", "圆通电子面单", 1, yto, 2, std::to_string(qlksandbox::kYtoBranchAvailable)},
        {"admin", "圆通电子面单一联", 2, yto, 2, std::to_string(qlksandbox::kYtoBranchAvailable)},
        {"沙箱拼多多店", "拼多多圆通电子面单", 4, yto, 2, std::to_string(qlksandbox::kYtoBranchAvailable)},
        {"沙箱淘宝店",
         "中通电子面单",
         3,
         {qlksandbox::kExpressStation},
         0,
         std::to_string(qlksandbox::kExpressAvailable)},
        {"admin", "顺丰电子面单", 2, {"顺丰杭州营业部"}, 0, "无限制"},
        {"沙箱淘宝店", "EMS电子面单", 1, {}, -1, "无限制"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shop) + " / " + c.tab);
        Choose(c.shop, c.tab);
        EXPECT_EQ(Form1->ProviderMode, c.mode);
        Form12->Hide();
        Form1->N3->Click();
        ASSERT_TRUE(Form12->Visible());
        EXPECT_EQ(Branches(), c.branches);
        EXPECT_EQ(Form12->ComboBox1->ItemIndex(), c.selected);
        EXPECT_EQ(Form12->Label6->Caption(), c.quantity);
        EXPECT_FALSE(Form12->Label7->Visible()) << "subscribed";
    }
}

TEST_F(SandboxTabs, AnUnsubscribedCourierAndAPlainFormSayWhatIsMissing) {
    Choose("沙箱淘宝店", "中通电子面单一联");
    EXPECT_EQ(Form1->ProviderMode, 1);
    Form1->N3->Click();
    ASSERT_TRUE(Form12->Visible());
    EXPECT_TRUE(Form12->Label7->Visible());
    EXPECT_TRUE(Branches().empty());

    Form12->Hide();
    Choose("沙箱淘宝店", "圆通多打");
    program_.Dialogs().AnswerMessage();
    Form1->N3->Click();
    EXPECT_FALSE(Form12->Visible());
}

}  // namespace
