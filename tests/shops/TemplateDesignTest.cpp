// Designing and previewing express templates from the template window, its help and tutorials.
#include "TemplateFixture.h"
#include "core/Unit14.h"
#include "shops/Unit9.h"
#include "support/UserInput.h"

namespace {

using qlktest::FakeReply;

const char* const kQuestion =
    "现有模板已经具备商品信息、买家留言、卖家备注、买家ID、打印序号和基础设置中的自定义内容，是否继续？";

class TemplateDesign : public shopstest::TemplateWindow {
protected:
    void SetUp() override {
        qlktest::Execute(folder_.OrderDb(),
                         "insert into shou (订单号, tid, gid) values ('A', 'A', 0), ('B', 'B', 0), ('B2', 'B', 2);");
        Start();
        ListAllOrders();
    }
    std::string Origin() { return program_.Server().Origin(); }
};

TEST_F(TemplateDesign, ACainiaoTemplateIsEditedAtTheCloudPrintPagesOfItsCustomArea) {
    SetAccount("TB", "token1");
    Form1->ProviderMode = 1;
    Choose("中通电子面单一联");
    program_.Server().Script("/qlkdata/qk/mystd.jsp", "{\"1041\":\"a b&c\"}");
    program_.Server().Script("/qlkdata/qk/mystd.jsp", "{}");
    program_.Dialogs().AnswerMessage(IDYES).AnswerMessage(IDOK).AnswerMessage(IDYES).AnswerMessage(IDOK);
    Form2->SpeedButton6->Click();
    Form2->SpeedButton6->Click();

    EXPECT_EQ(program_.Shell().Opened(),
              (std::vector<std::string>{
                  Origin() + "/cloudprint/editor.htm?identity=seller&appKey=12345678&id=a%20b%26c&resource_type=2",
                  Origin() + "/cloudprint/templates.htm?identity=seller&appKey=12345678"}));
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, kQuestion);
    EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "提示");
    EXPECT_EQ(program_.Server().RequestsTo("/qlkdata/qk/mystd.jsp")[0].body, "sess=token1");
    EXPECT_EQ(Form1->TemplateFile, "ztocn-1.rmf");
    EXPECT_EQ(Form2->CustomAreaEdited, 1);
    EXPECT_EQ(Form2->Modified, 1);
    EXPECT_TRUE(EngineCalls().size() == 1u) << "only the start-up attach";
}

// Without the Taobao application key the editor pages are not opened with an empty one: the key
// is named before anything is asked.
TEST_F(TemplateDesign, WithoutTheApplicationKeyTheKeyIsNamedAndNothingOpens) {
    DeploySettings deploy = Deploy();
    const DeploySettings before = deploy;
    deploy.SetValue("keys", "TaobaoAppKey", "");
    SetDeploy(deploy);
    SetAccount("TB", "token1");
    Form1->ProviderMode = 1;
    Choose("中通电子面单一联");
    program_.Dialogs().AnswerMessage();
    qlktest::ClickAsAUser(Form2->SpeedButton6);
    SetDeploy(before);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "软件设置文件deploy.ini中缺少“TaobaoAppKey”，此功能无法使用，请填写后重新打开软件！"});
    EXPECT_TRUE(program_.Shell().Opened().empty());
    EXPECT_EQ(Form2->CustomAreaEdited, 0);
}

TEST_F(TemplateDesign, ComponentTemplatesOfOtherProvidersAndANoAnswerStartNothing) {
    Form1->ProviderMode = 4;  // a Pinduoduo shop: every thermal template is a component's
    Choose("中通电子面单");
    program_.Dialogs().AnswerMessage(IDOK);
    Form2->SpeedButton6->Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("非淘宝菜鸟和拼多多打印组件暂未提供模板编辑功能！", 0), 0u);

    Form1->ProviderMode = 1;
    Choose("中通电子面单一联");
    program_.Dialogs().AnswerMessage(IDNO);
    Form2->SpeedButton6->Click();
    EXPECT_TRUE(program_.Shell().Opened().empty());
    EXPECT_TRUE(program_.Server().RequestsTo("/qlkdata/qk/mystd.jsp").empty());
    EXPECT_EQ(EngineCalls().size(), 1u);
    EXPECT_EQ(Form2->CustomAreaEdited, 0);
}

TEST_F(TemplateDesign, AnOwnTemplateIsFetchedOnceAndDesignedWithTheFirstRowOfTheOrder) {
    Form1->ProviderMode = 2;
    Choose("中通电子面单");
    program_.Server().Script("/rept/zto0.zip", "layout");
    Form1->MemTableEh1->SetRecNo(3);  // the merged order's later row
    Form2->SpeedButton6->Click();
    EXPECT_EQ(FileText("rept/zto0.rmf"), "layout");
    EXPECT_EQ(FileText("rept/zto0.rmo"), "layout");
    EXPECT_FALSE(Form14->Visible());
    ASSERT_EQ(EngineCalls().size(), 2u);
    const RecordingPrintEngine::Call& call = EngineCalls()[1];
    EXPECT_EQ(call.code, tkDesignWaybill);
    EXPECT_EQ(call.args.row, Form2->MemTableEh1->RecNo());
    EXPECT_EQ(call.args.id, Stored("select id from shou where 订单号='B'"));
    EXPECT_EQ(call.args.text, "");
    EXPECT_EQ(call.args.shopRow, Form1->ADOTable1->RecNo());
    EXPECT_EQ(call.args.dpiIndex, Form1->DpiIndex);
    EXPECT_EQ(call.args.clockLow, 0);
    EXPECT_EQ(Form1->TemplateFile, "zto0.rmf");

    WriteFile("rept/zto0.rmf", "edited");
    Form2->SpeedButton6->Click();
    EXPECT_EQ(program_.Server().RequestsTo("/rept/zto0.zip").size(), 1u) << "a file that is there is not fetched";
    EXPECT_EQ(FileText("rept/zto0.rmo"), "layout");
    EXPECT_EQ(EngineCalls().size(), 3u);
}

TEST_F(TemplateDesign, AFailedFirstFetchIsReportedAndStartsNoDesigner) {
    Form1->ProviderMode = 2;
    Choose("中通电子面单");
    program_.Server().Script("/rept/zto0.zip", FakeReply{.status = 404});
    program_.Server().Script("/rept/zto0.zip", FakeReply{.drop = true});
    program_.Dialogs().AnswerMessage(IDOK).AnswerMessage(IDOK);
    Form2->SpeedButton6->Click();
    Form2->SpeedButton6->Click();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"网站上没有此模板文件，暂时无法编辑！",
                                                    "模板下载失败！请检查网络是否已连接？"}));
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(FileText("rept/zto0.rmf"), "<missing>");
    EXPECT_EQ(EngineCalls().size(), 1u);
}

TEST_F(TemplateDesign, PreviewKeepsTheTemplateAndRefreshesAnEditedCustomAreaEachTime) {
    SetAccount("TB", "token1");
    Form1->ProviderMode = 1;
    Choose("中通电子面单一联");
    program_.Server().Script("/qlkdata/qk/mystd.jsp", "{\"1041\":9}");
    // Each preview of this component template goes to the print component, which is not installed
    // here; the subscription query before it finds no service.
    for (int press = 0; press < 3; ++press) program_.Dialogs().AnswerMessage(IDOK).AnswerMessage(IDNO);
    Form2->SpeedButton7->Click();
    EXPECT_TRUE(program_.Server().RequestsTo("/qlkdata/qk/mystd.jsp").empty());
    Form2->CustomAreaEdited = 1;
    Form2->SpeedButton7->Click();
    Form2->SpeedButton7->Click();
    EXPECT_EQ(program_.Server().RequestsTo("/qlkdata/qk/mystd.jsp").size(), 2u);
    EXPECT_EQ(Form1->TemplatePreview, 0);
    EXPECT_EQ(Messages().back(), "尚未安装阿里菜鸟打印组件，是否下载安装？");
    for (const auto& call : EngineCalls()) EXPECT_NE(call.code, tkPreviewWaybill) << "a component draws it";
    EXPECT_EQ(Current(), "中通电子面单一联") << "not re-chosen from the main window's tabs";
}

TEST_F(TemplateDesign, HelpPanelAndTutorials) {
    Form2->Show();
    Form2->SpeedButton12->Click();
    EXPECT_TRUE(Form2->Panel1->Visible());
    EXPECT_EQ(Form2->Panel1->Left(), (Form2->Width() - Form2->Panel1->Width()) / 2);
    Form2->Button1->Click();
    EXPECT_FALSE(Form2->Panel1->Visible());

    for (TLabel* link : {Form2->Label9, Form2->Label10, Form2->Label6, Form2->Label7, Form2->Label8}) link->Click();
    const std::string help = "qlkhelp://help/";
    EXPECT_EQ(program_.Web().Loads(),
              (std::vector<std::string>{help + "demo3.html", help + "demo8.html", help + "demo6.html",
                                        help + "demo7.html", Origin() + "/doc.htm?docId=108078&docType=1"}));
    EXPECT_TRUE(Form9->Visible());
}

}  // namespace
