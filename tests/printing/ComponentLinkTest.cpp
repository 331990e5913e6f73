// Linking the print component of the current provider: found, started, offered for installation,
// switched; and the getPrinterConfig of the print dialog's show.
#include "PrintFixture.h"

#include "contents/Unit8.h"
#include "shops/Unit9.h"

namespace printtest {
namespace {

// Provider 2 leads to the Cainiao component and provider 4 to the one behind pdd_. Each has its
// own folder in Form9 and its own library flag in Form5, which the tests read to see what is
// linked.
class ComponentLink : public PrintFixture {};

TEST_F(ComponentLink, ARunningComponentIsLinkedAndTrustedAfterwards) {
    UseProvider(2);
    Link();
    EXPECT_EQ(Form9->CnClientDir, cainiao_.ClientDir());
    EXPECT_TRUE(Form5->CnLibrary);
    EXPECT_FALSE(Form9->ScrollBox1->Visible());
    EXPECT_TRUE(Program().Shell().Starts().empty());
    // A result of zero or more means that the send was accepted.
    EXPECT_GE(Form5->SendToComponent("{\"cmd\":\"getPrinters\",\"requestID\":\"1\"}"), 0);

    // Once found, the component is not probed again until a failed send forgets it.
    const int connections = cainiao_.Connections();
    // A probe would open a connection, so an unchanged count shows that this call answered from
    // what was already found.
    EXPECT_TRUE(Form5->initcn());
    EXPECT_EQ(cainiao_.Connections(), connections);
}

// The answer is queued before initcn, which asks its question while it runs. It returns false even
// though it starts the program, and leaves folder and flag unset: a start does not count as a
// link.
TEST_F(ComponentLink, AComponentThatIsNotRunningIsStartedAndTheUserRetries) {
    UseProvider(4);
    pdd_.Stop();
    Dialogs().AnswerMessage(IDOK);
    EXPECT_FALSE(Form5->initcn());
    EXPECT_EQ(Messages(), std::vector<std::string>{"拼多多打印组件未启动，点【OK】后将自动启动，请稍后重试！"});
    const auto& starts = Program().Shell().Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, pdd_.Program());
    EXPECT_EQ(starts[0].arguments, std::vector<std::string>({"--port", std::to_string(pdd_.Port())}));
    // parent_path drops the trailing slash, which the working folder is expected to carry.
    EXPECT_EQ(starts[0].workingDir, std::filesystem::path(pdd_.Program()).parent_path().string() + "/");
    EXPECT_TRUE(Form9->PddClientDir.empty());
    EXPECT_FALSE(Form5->PddLibrary);
}

TEST_F(ComponentLink, AMissingComponentOffersItsInstaller) {
    // Both rounds share one program, so its messages and page loads add up. Loads are therefore
    // counted from the start of the round, and the question is read as the last message.
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        UseProvider(2);
        DeploySettings deploy = Deploy();
        // Only the configured program path changes, to a file that does not exist. That is what
        // turns the offer to start the component into the offer to install it.
        deploy.SetValue("printcomponents", "cainiao_program", (Program().Folder().Path() / "none").string());
        deploy.SetValue("downloads", "cainiao_print_setup", "http://dl.example/CNPrintSetup.exe");
        SetDeploy(deploy);
        const size_t loads = Program().Web().Loads().size();
        Dialogs().AnswerMessage(answer);
        EXPECT_FALSE(Form5->initcn());
        ASSERT_FALSE(Program().Dialogs().Messages().empty());
        const qlktest::ShownMessage& question = Program().Dialogs().Messages().back();
        EXPECT_EQ(question.text, "尚未安装阿里菜鸟打印组件，是否下载安装？");
        EXPECT_EQ(question.caption, "提示");
        // Lets the browser finish before the loads are counted, so that No is not passed merely
        // because a load was still pending.
        Program().Web().Settle();
        const auto& after = Program().Web().Loads();
        if (answer == IDYES) {
            ASSERT_EQ(after.size(), loads + 1);
            EXPECT_EQ(after.back(), "http://dl.example/CNPrintSetup.exe");
        } else {
            EXPECT_EQ(after.size(), loads);
        }
        EXPECT_TRUE(Program().Shell().Starts().empty());
        EXPECT_TRUE(Form9->CnClientDir.empty());
    }
}

TEST_F(ComponentLink, SwitchingComponentsClosesTheOtherLink) {
    UseProvider(2);
    Link();
    // The component sees links open and close only as events run, so its connection counts are
    // waited for, here and after each switch.
    ASSERT_TRUE(qlktest::RunEventsUntil([this] { return cainiao_.OpenConnections() == 1; }));
    UseProvider(4);
    Link();
    EXPECT_FALSE(Form5->CnLibrary) << "the Cainiao handle is let go";
    EXPECT_TRUE(Form5->PddLibrary);
    EXPECT_TRUE(qlktest::RunEventsUntil([this] { return cainiao_.OpenConnections() == 0; }));
    EXPECT_EQ(Form9->PddClientDir, pdd_.ClientDir());
    EXPECT_GE(Form5->SendToComponent("{\"cmd\":\"getPrinters\",\"requestID\":\"1\"}"), 0);
    // The send's result tells only about this side; this shows that the message reached the newly
    // linked component.
    EXPECT_TRUE(pdd_.WaitForReceived(1));

    // Back to Cainiao: its folder was forgotten, so it is probed and linked afresh.
    UseProvider(2);
    Link();
    EXPECT_TRUE(Form5->CnLibrary);
    EXPECT_FALSE(Form5->PddLibrary);
    EXPECT_TRUE(qlktest::RunEventsUntil([this] { return pdd_.OpenConnections() == 0; }));
}

// The failed attempt leaves no link behind, so the switch to provider 2 has nothing to close and
// must still link normally.
TEST_F(ComponentLink, ASwitchAfterAnUnlinkedAttemptCallsNoLibrary) {
    UseProvider(4);
    pdd_.Stop();
    Dialogs().AnswerMessage(IDOK);
    EXPECT_FALSE(Form5->initcn());
    UseProvider(2);
    Link();
    EXPECT_TRUE(Form5->CnLibrary);
    // Linking under provider 2 gives 1 here, so this value is not the provider number.
    EXPECT_EQ(Form5->Exchange.LinkedPrintComponent, 1);
}

}  // namespace
}  // namespace printtest
