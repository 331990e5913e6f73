// The history page's value box: its lists per kind, the number panel and the courier panel.
#include "HistoryFixture.h"
#include "shops/Unit2.h"

namespace {

using historytest::HistoryPage;
using ordertest::Names;

Names Items(TStrings* items) {
    Names texts;
    for (int i = 0; i < items->Count(); ++i) texts.push_back(items->Strings(i));
    return texts;
}

class HistoryPickers : public HistoryPage {
protected:
    HistoryPickers() { Start(); }
    Names DropDown(const std::string& kind) {
        Form1->ComboBox17->SetItemIndex(Form1->ComboBox17->Items()->IndexOf(kind));
        Form1->ComboBox18DropDown(Form1->ComboBox18);
        return Items(Form1->ComboBox18->Items());
    }
    void Pick(int index) {
        Form1->ComboBox18->SetItemIndex(index);
        Form1->ComboBox18CloseUp(Form1->ComboBox18);
    }
    // Fills the number panel and presses 确定.
    std::string Compose(const char* op1, const char* a, const char* op2 = nullptr, const char* b = nullptr) {
        DropDown("总重");
        Pick(1);
        EXPECT_TRUE(Form1->Panel31->Visible());
        Form1->ComboBox20->SetText(op1);
        Form1->Edit16->SetText(a);
        Form1->CheckBox82->SetChecked(op2 != nullptr);
        if (op2) {
            Form1->ComboBox21->SetText(op2);
            Form1->Edit17->SetText(b);
        }
        Form1->Button10->Click();
        EXPECT_FALSE(Form1->Panel31->Visible());
        return Form1->ComboBox18->Text();
    }
};

TEST_F(HistoryPickers, TheValueListFollowsTheKind) {
    Form1->ComboBox10->Items()->Assign(Names{"包含-北京，上海"});
    Form1->ComboBox22->Items()->Assign(Names{"不含-温州"});
    EXPECT_EQ(DropDown("到达省份"), (Names{"全部", "包含-北京，上海"}));
    EXPECT_EQ(DropDown("抵达区域"), (Names{"全部", "不含-温州"}));
    EXPECT_EQ(DropDown("旗帜"), (Names{"全部", "红旗", "黄旗", "绿旗", "蓝旗", "紫旗"}));
    EXPECT_EQ(DropDown("商品总额"), (Names{"全部", "自定义"}));
    EXPECT_EQ(DropDown("买家留言"), (Names{"全部", "非空", "指定快递"}));
    EXPECT_EQ(DropDown("快递单号"), (Names{"全部"}));
    EXPECT_EQ(DropDown("店铺"), (Names{"全部", "admin", "店'A"}));
    Form1->ComboBox18->SetText("typed");
    DropDown("订单号");
    EXPECT_EQ(Form1->ComboBox18->Text(), "typed") << "the list does not replace what was typed";
}

TEST_F(HistoryPickers, TheNumberPanelComposesTheConditionText) {
    EXPECT_EQ(Compose(">", "5", "<", "10"), ">5 并且 <10");
    EXPECT_EQ(Compose(">", "10", "<", "5"), ">10 或者 <5");
    EXPECT_EQ(Compose(">", "9", "<", "10"), ">9 并且 <10");
    EXPECT_EQ(Compose("=", "3", "=", "7"), "=3 或者 =7");
    EXPECT_EQ(Compose(">", "3", ">", "7"), "自定义") << "no range: the box keeps the item picked";
    EXPECT_EQ(Compose("<=", "4"), "<=4");
    EXPECT_FALSE(Form1->Edit17->Enabled());

    // The query understands what the panel wrote.
    Form1->ComboBox18->SetText(Compose(">", "1", "<", "2"));
    Form1->SpeedButton31->Click();
    EXPECT_EQ(Listed(), (Names{"H1"}));

    DropDown("总重");
    Pick(1);
    Form1->SpeedButton40->Click();
    EXPECT_EQ(Form1->ComboBox18->Text(), "全部");
    EXPECT_FALSE(Form1->Panel31->Visible());
}

TEST_F(HistoryPickers, ANonNumberBoundIsSaidAndTheQueryRefusesIt) {
    program_.Dialogs().AnswerMessage();
    EXPECT_EQ(Compose(">", "x"), ">x");
    program_.Dialogs().AnswerMessage();
    Form1->SpeedButton31->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Names{"输入内容必须是数字！", "此项必须输入有效的数字！"}));
}

TEST_F(HistoryPickers, TheCourierPanelListsTheTemplatesCouriers) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into report (name, \"group\", gname, \"index\", sort, visible) values "
                     "('中通电子面单', '热敏', '中通', 0, 1, 1), ('EMS热敏', '热敏', 'EMS', 1, 2, 1),"
                     "('邮政小包', '热敏', '邮政', 2, 3, 1), ('圆通二联', '多打', '圆通', -1, 4, 1)");
    DropDown("买家留言");
    Pick(2);
    ASSERT_TRUE(Form1->Panel32->Visible());
    EXPECT_EQ(Items(Form1->ListBox3->Items()), (Names{"含中通", "含EMS/ems/特快专递", "含邮政邮局"}));
    Form1->ListBox3->SetItemIndex(1);
    Form1->ListBox3Click(Form1->ListBox3);
    EXPECT_FALSE(Form1->Panel32->Visible());
    EXPECT_EQ(Form1->ComboBox18->Text(), "EMS/ems/特快专递");
    Form1->SpeedButton31->Click();
    EXPECT_EQ(Listed(), (Names{"H1"}));
}

TEST_F(HistoryPickers, CourierKindsFollowTheTemplateTabs) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into report (name, \"group\", gname, \"index\", sort, visible) values "
                     "('中通快递', '热敏', '中通', 0, 1, 1), ('中通快运', '热敏', '中通', 1, 2, 1)");
    Form2->ADOQuery1->Close();
    Form2->ADOQuery1->Open();
    Form1->TabControl1->Tabs()->Assign(Names{"中通快递", "中通快运"});
    EXPECT_EQ(DropDown("快递类别"), (Names{"全部", "中通快递", "中通快运"}));
}

}  // namespace
