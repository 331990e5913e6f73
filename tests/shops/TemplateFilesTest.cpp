// Template files fetched from the template site, restored from their pristine copies, and the
// custom-area ids refreshed from the maker's server.
#include "TemplateFixture.h"
#include "core/Unit14.h"

namespace {

using qlktest::FakeReply;

const char* const kUpdateQuestion =
    "模板-中通电子面单将从网上下载更新为最新版，如有自行添加内容需要重新编辑，是否继续？";
const char* const kDownloadFailed = "模板下载失败！请检查网络是否已连接？";

class TemplateFiles : public shopstest::TemplateWindow {
protected:
    void SetUp() override {
        Start();
        Choose("中通电子面单");
    }
    void Update(int answer = IDYES) {
        program_.Dialogs().AnswerMessage(answer);
        Form2->SpeedButton10->Click();
    }
    void Restore(int answer = IDYES) {
        program_.Dialogs().AnswerMessage(answer);
        Form2->SpeedButton8->Click();
    }
    std::string Clrbz(const std::string& file) {
        return TIniFile(folder_.File("rm.dba").string()).ReadString(file, "clrbz", "<none>");
    }
};

TEST_F(TemplateFiles, UpdateKeepsTheFirstLayoutAsPristineAndRestoreBringsItBack) {
    WriteFile("rept/zto0.rmf", "mine");
    // Each scripted reply answers one request, the last one all that follow.
    program_.Server().Script("/rept/zto0.zip", "site v1");
    program_.Server().Script("/rept/zto0.zip", "site v2");
    Update();
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, kUpdateQuestion);
    EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "");
    EXPECT_EQ(FileText("rept/zto0.rmf"), "site v1");
    EXPECT_EQ(FileText("rept/zto0.rmo"), "mine");
    EXPECT_EQ(Clrbz("zto0.rmf"), "-1");
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Form14->Caption(), "正在处理中，请稍等...");

    Update();
    EXPECT_EQ(FileText("rept/zto0.rmf"), "site v2");
    EXPECT_EQ(FileText("rept/zto0.rmo"), "mine");

    Restore(IDNO);
    EXPECT_EQ(FileText("rept/zto0.rmf"), "site v2");
    Restore();
    EXPECT_EQ(FileText("rept/zto0.rmf"), "mine");
    EXPECT_EQ(program_.Dialogs().Messages().back().text, "模板-中通电子面单将被恢复到初始状态，是否继续？");
}

TEST_F(TemplateFiles, FailedUpdatesLeaveTheFileAndSayWhy) {
    WriteFile("rept/zto0.rmf", "mine");
    struct Case {
        FakeReply reply;
        const char* message;
    };
    const Case cases[] = {
        Case{FakeReply{.status = 404, .body = "<html><body>404 Not Found</body></html>"}, "已经是最新版，无需更新！"},
        Case{FakeReply{.drop = true}, kDownloadFailed}, Case{FakeReply{.status = 500, .body = "oops"}, kDownloadFailed},
        Case{FakeReply{.body = ""}, kDownloadFailed}};
    for (const Case& c : cases) program_.Server().Script("/rept/zto0.zip", c.reply);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        program_.Dialogs().AnswerMessage(IDYES).AnswerMessage(IDOK);
        Form2->SpeedButton10->Click();
        EXPECT_EQ(Messages().back(), c.message);
        EXPECT_EQ(FileText("rept/zto0.rmf"), "mine");
        EXPECT_FALSE(Form14->Visible());
    }
    EXPECT_EQ(FileText("rept/zto0.rmo"), "mine") << "made before the download";
    EXPECT_EQ(Clrbz("zto0.rmf"), "<none>");

    const size_t asked = program_.Server().RequestsTo("/rept/zto0.zip").size();
    Update(IDNO);
    EXPECT_EQ(program_.Server().RequestsTo("/rept/zto0.zip").size(), asked) << "No stops before the download";
}

TEST_F(TemplateFiles, ClrbzFollowsAZeroAnywhereInTheId) {
    qlktest::Execute(folder_.OrderDb(), "update report set id='t0st' where id='ztomd'");
    Form2->MemTableEh1->Close();
    Form2->ADOQuery1->Close();
    Form2->MemTableEh1->Open();
    for (const char* id : {"t0st", "ytocn-1"}) {
        program_.Server().Script(std::string("/rept/") + id + ".zip", "layout");
        ASSERT_TRUE(Form2->MemTableEh1->Locate("id", Variant(id)));
        program_.Dialogs().AnswerMessage(IDYES);
        Form2->SpeedButton10->Click();
        EXPECT_EQ(FileText(std::string("rept/") + id + ".rmf"), "layout");
    }
    EXPECT_EQ(Clrbz("t0st.rmf"), "-1");
    EXPECT_EQ(Clrbz("ytocn-1.rmf"), "<none>");
}

TEST_F(TemplateFiles, RestoreWithoutPristineCopyDoesNothing) {
    WriteFile("rept/zto0.rmf", "mine");
    Restore();
    EXPECT_EQ(FileText("rept/zto0.rmf"), "mine");
}

TEST_F(TemplateFiles, RestoreOfAComponentTemplateDropsItsCustomAreaForTaobaoAndPinduoduoOnly) {
    qlktest::Execute(folder_.OrderDb(), "update report set cmid='55' where id='ztocn-1'");
    Form2->ADOQuery1->Close();
    Form2->MemTableEh1->Close();
    Form2->MemTableEh1->Open();
    Choose("中通电子面单一联");
    for (int mode : {2, 3}) {
        Form1->ProviderMode = mode;
        Restore();
        EXPECT_EQ(Stored("select cmid from report where id='ztocn-1'"), "55") << mode;
    }
    Form1->ProviderMode = 1;
    Form2->CustomAreaEdited = 1;
    Restore();
    EXPECT_EQ(Stored("select cmid from report where id='ztocn-1'"), "");
    EXPECT_EQ(Form2->MemTableEh1->FieldByName("cmid")->AsString(), "");
    EXPECT_EQ(Form2->CustomAreaEdited, 0);
}

struct ReplyCase {
    std::string reply;
    bool ok;
    std::string zto, ztoOne;  // cmid of did 1040 and 1041 afterwards
    std::string message = "数据获取失败！请检查网络是否已连接？";
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << "reply " << c.reply; }

class CustomAreas : public shopstest::TemplateWindow, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(CustomAreas, RefreshStoresTheRepliedIdsOrChangesNothing) {
    const ReplyCase& c = GetParam();
    qlktest::Execute(folder_.OrderDb(), "update report set cmid='old' where did in ('1040','1030')");
    Start();
    program_.Server().Script("/qlkdata/qk/mystd.jsp", c.reply);
    if (!c.ok) program_.Dialogs().AnswerMessage(IDOK);
    EXPECT_EQ(Form2->mystd(0), c.ok);
    if (!c.ok) {
        ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
        EXPECT_EQ(program_.Dialogs().Messages()[0].text, c.message);
        EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "提示信息");
    }
    EXPECT_EQ(Stored("select cmid from report where did='1040'"), c.zto);
    EXPECT_EQ(Stored("select cmid from report where did='1041'"), c.ztoOne);
    EXPECT_EQ(Stored("select cmid from report where did='1030'"), c.ok ? "" : "old");
    EXPECT_EQ(program_.Server().RequestsTo("/qlkdata/qk/mystd.jsp").at(0).body, "sess=");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CustomAreas,
    ::testing::Values(
        ReplyCase{"{\"1040\":880001,\"1041\":\"88 02\"}", true, "880001", "88 02"},
        ReplyCase{"  ok{\"1041\":12345678901234567890}", true, "", "12345678901234567890"},
        ReplyCase{"{}", true, "", ""}, ReplyCase{"<html>系统维护</html>", false, "old", ""},
        ReplyCase{"{\"1040\":{\"a\":1}}", false, "old", ""}, ReplyCase{"{\"1040\":1} tail", false, "old", ""},
        // A refusal is told as one, not as a network fault.
        ReplyCase{R"({"error_response":{"code":27,"msg":"Invalid session","sub_code":"invalid-sessionkey"}})", false,
                  "old", "",
                  "服务器拒绝了获取自定义区的请求（Invalid session），请在基础设置中重新获取店铺授权后再试！"}));

TEST_F(TemplateFiles, RefreshFailsOnTheNetworkAndBeforeAnEditWithoutAuthorisation) {
    program_.Server().Script("/qlkdata/qk/mystd.jsp", FakeReply{.drop = true});
    program_.Dialogs().AnswerMessage(IDOK);
    EXPECT_FALSE(Form2->mystd(0));
    EXPECT_EQ(Messages(), std::vector<std::string>{"数据获取失败！请检查网络是否已连接？"});

    Form2->CustomAreaEdited = 1;
    program_.Dialogs().AnswerMessage(IDOK);
    EXPECT_FALSE(Form2->mystd(1));
    EXPECT_EQ(Messages().back(), "电子面单模板需要在基础设置中获取授权后才能编辑！");
    EXPECT_EQ(Form2->CustomAreaEdited, 0);
    EXPECT_EQ(program_.Server().RequestsTo("/qlkdata/qk/mystd.jsp").size(), 1u);
}

}  // namespace
