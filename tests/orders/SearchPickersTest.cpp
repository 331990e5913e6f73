// The value box's lists and the panels that fill it: numbers, couriers and region lists.
#include "OrderFixture.h"
#include "orders/domain/SearchConditions.h"
#include "platform/os/IniFiles.h"
#include "shops/Unit2.h"

namespace {

using ordertest::Names;
using ordertest::OrderPage;

// Drives the order page's search controls the way a user would and checks the text that ends up in
// the value box. The field chosen first decides the box's list; picking an entry from it can open
// a panel for numbers, couriers or regions, whose button writes a condition back into the box.
// Some tests then run the search to see that the condition is understood. Picks go by position in
// the list filled last, so a field must be dropped down before an entry is picked.
Names Items(TComboBox* box) {
    Names items;
    for (int i = 0; i < box->Items()->Count(); ++i) items.push_back(box->Items()->Strings(i));
    return items;
}

class Pickers : public OrderPage {
protected:
    // The list is filled by the drop-down handler from the field's text, so the text has to be set
    // first.
    Names DropDown(const std::string& field) {
        Form1->ComboBox6->SetText(field);
        Form1->ComboBox7DropDown(Form1->ComboBox7);
        return Items(Form1->ComboBox7);
    }
    // Indexes count from 0, which is 全部 in the lists checked here. The index is set before the
    // close-up handler runs, because the handler acts on the chosen entry.
    void Pick(int index) {
        Form1->ComboBox7->SetItemIndex(index);
        Form1->ComboBox7CloseUp(Form1->ComboBox7);
    }
};

TEST_F(Pickers, TheValueListFollowsTheField) {
    EXPECT_EQ(DropDown("快递单号"), (Names{"全部", "空", "非空"}));
    EXPECT_EQ(DropDown("旗帜"), (Names{"全部", "红旗", "黄旗", "绿旗", "蓝旗", "紫旗"}));
    EXPECT_EQ(DropDown("总重"), (Names{"全部", "自定义"}));
    EXPECT_EQ(DropDown("买家留言"), (Names{"全部", "非空", "指定快递"}));
    EXPECT_EQ(DropDown("订单号"), (Names{"全部"}));
    // The quote in the shop name shows that the name survives being looked up again.
    Form1->DBLookupComboboxEh1->SetKeyValue("店'A");
    EXPECT_EQ(DropDown("店铺"), (Names{"全部", "admin", "店'A"}));
    // Opened a second time, the list is filled anew and does not grow.
    EXPECT_EQ(DropDown("店铺"), (Names{"全部", "admin", "店'A"}));
    EXPECT_EQ(Form1->ADOQuerya->FieldByName("用户名")->AsString(), "店'A") << "the current shop stays";
    // Refilling the list must not overwrite what the user typed.
    Form1->ComboBox7->SetText("typed");
    DropDown("到达省份");
    EXPECT_EQ(Form1->ComboBox7->Text(), "typed");
}

TEST_F(Pickers, CourierClassesNameFreightServicesAndTheirCouriersEarlierTabsInFull) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into report (name, \"group\", gname, \"index\", sort, visible) values "
                     "('中通电子面单', '热敏', '中通', 0, 1, 1), ('圆通热敏', '热敏', '圆通', 1, 2, 1),"
                     "('中通快运', '热敏', '中通', 2, 3, 1), ('圆通二联', '多打', '圆通', -1, 4, 1)");
    // Reopened so that the query holds the templates just inserted.
    Form2->ADOQuery1->Close();
    Form2->ADOQuery1->Open();
    Form2->ADOQuery1->Locate("name", "圆通热敏");
    Form1->TabControl1->Tabs()->Assign(Names{"中通电子面单", "圆通热敏", "中通快运", "圆通二联", "不存在"});
    // Five tabs give three classes. 圆通热敏 and 圆通二联 fold into 圆通, while 中通电子面单 keeps its full name
    // beside the freight service 中通快运. The tab 不存在 has no template and is left out.
    EXPECT_EQ(DropDown("快递类别"), (Names{"全部", "中通电子面单", "圆通", "中通快运"}));
    EXPECT_EQ(Form2->ADOQuery1->FieldByName("name")->AsString(), "圆通热敏") << "the current template stays";

    // "指定快递" lists the couriers of the templates that have a tab.
    DropDown("买家留言");
    Pick(2);
    ASSERT_TRUE(Form1->Panel20->Visible());
    EXPECT_GT(Form1->Panel20->Top(), Form1->DBGridEh1->Top()) << "over the grid, the search bar stays free";
    Names entries;
    for (int i = 0; i < Form1->ListBox1->Items()->Count(); ++i) entries.push_back(Form1->ListBox1->Items()->Strings(i));
    // The list goes by template and not by courier, so 中通 stands twice; 圆通二联, whose index is -1,
    // adds no entry.
    EXPECT_EQ(entries, (Names{"含中通", "含圆通", "含中通"}));
    Form1->ListBox1->SetItemIndex(1);
    Form1->ListBox1Click(Form1->ListBox1);
    EXPECT_FALSE(Form1->Panel20->Visible());
    // The leading 含 belongs to the list only and does not reach the box.
    EXPECT_EQ(Form1->ComboBox7->Text(), "圆通");
}

TEST_F(Pickers, TheNumberPanelWritesConditionsTheSearchUnderstands) {
    DropDown("商品总数");
    // Fills the second bound beforehand, so that opening the panel has something to clear.
    Form1->CheckBox39->SetChecked(true);
    Form1->ComboBox9->SetText("<");
    Form1->Edit14->SetText("9");
    Pick(1);
    ASSERT_TRUE(Form1->Panel17->Visible());
    EXPECT_FALSE(Form1->CheckBox39->Checked()) << "the second bound starts off";
    EXPECT_FALSE(Form1->Edit14->Enabled());
    EXPECT_EQ(Form1->Edit14->Text(), "");

    Form1->ComboBox8->SetText(">");
    Form1->Edit13->SetText("1");
    Form1->CheckBox39->SetChecked(true);
    Form1->ComboBox9->SetText("<");
    Form1->Edit14->SetText("3");
    Form1->Button4->Click();
    EXPECT_FALSE(Form1->Panel17->Visible());
    EXPECT_EQ(Form1->ComboBox7->Text(), ">1 并且 <3");
    ChooseTab(0);
    Form1->SpeedButton22->Click();
    // Both bounds are exclusive, so among whole numbers only a total of 2 lies between 1 and 3.
    EXPECT_EQ(ListedSorted(), (Names{"A2"}));

    // × drops the condition from the list strings; the list stays until the next search.
    Pick(1);
    Form1->SpeedButton25->Click();
    EXPECT_EQ(Form1->ComboBox7->Text(), "全部");
    EXPECT_TRUE(Form1->List.SearchFilter.Empty());
    EXPECT_EQ(ListedSorted(), (Names{"A2"}));
}

// Two opposite bounds are joined by 并且 when they enclose a range and by 或者 when they do not: >5
// with <10 is a range, >10 with <5 is its outside, and <5 with >5 leaves out just 5. The values
// compare as numbers, since as text "10" would come before "5". A > bound paired with an = bound
// gives no value.
TEST(ComposeNumberValue, JoinsTwoBoundsIntoARangeOrItsOutside) {
    using qlk::orders::ComposeNumberValue;
    using qlk::orders::NumberBounds;
    struct Case {
        // A case with only two entries leaves the second bound off; the third entry switches it
        // on.
        NumberBounds bounds;
        std::optional<std::string> value;
    } cases[] = {
        {{">", "5"}, ">5"},
        {{">", "5", true, "<", "10"}, ">5 并且 <10"},
        {{">", "9", true, "<", "10"}, ">9 并且 <10"},
        {{"<", "5", true, ">", "10"}, "<5 或者 >10"},
        {{">", "10", true, "<", "5"}, ">10 或者 <5"},
        {{"<", "5", true, ">", "5"}, "<5 或者 >5"},
        {{"<=", "10", true, ">=", "5"}, "<=10 并且 >=5"},
        {{"=", "5", true, "=", "7"}, "=5 或者 =7"},
        {{">", "5", true, "=", "7"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ComposeNumberValue(c.bounds), c.value) << c.bounds.first << c.bounds.second;
}

TEST_F(Pickers, TheRegionPanelComposesSavesAndDeletesLists) {
    DropDown("到达省份");
    Pick(1);  // 自定义
    ASSERT_TRUE(Form1->Panel16->Visible());
    EXPECT_FALSE(Form1->Edit24->Visible());
    // Ticked in reverse on purpose: the composed text follows the order of the boxes, so 北京 comes
    // before 天津.
    Form1->ProvinceBoxes[1]->SetChecked(true);  // 天津
    Form1->ProvinceBoxes[0]->SetChecked(true);  // 北京
    Form1->BitBtn1->Click();
    EXPECT_FALSE(Form1->Panel16->Visible());
    EXPECT_EQ(Form1->ComboBox7->Text(), "包含-北京，天津");
    // The saved list goes in before 自定义, which moves from index 1 to 2. The later picks move on in
    // the same way, to 3 and then 4.
    EXPECT_EQ(Items(Form1->ComboBox7), (Names{"全部", "包含-北京，天津", "自定义"}));

    // Exclude, saved beside the first; the same list twice stands twice.
    Pick(2);
    Form1->RadioGroup3->SetItemIndex(1);
    Form1->ProvinceBoxes[19]->SetChecked(true);  // 上海
    Form1->BitBtn1->Click();
    EXPECT_EQ(Form1->ComboBox7->Text(), "不含-上海");
    ChooseTab(0);
    Form1->SpeedButton22->Click();
    EXPECT_EQ(ListedSorted(), (Names{"A1", "A10", "A11", "A12", "A3a", "A3b", "A4", "A5", "A6"}));
    Pick(3);
    // Confirmed without a ticked region, the list consists of the prefix alone and is saved as an
    // entry of its own.
    Form1->BitBtn1->Click();
    EXPECT_EQ(Items(Form1->ComboBox10), (Names{"不含-", "不含-上海", "包含-北京，天津"}));

    // Saved for the next start.
    TIniFile settings(folder_.File("daviz.dba").string());
    EXPECT_EQ(settings.ReadInteger("secm", "count", 0), 3);
    // Saved items count from 0, so item2 is the last of the three.
    EXPECT_EQ(settings.ReadString("secm", "item2", ""), "包含-北京，天津");

    // 删除 takes the chosen saved list out of both lists.
    Pick(4);
    // Index 0 is the bare 不含- entry, which sorts first.
    Form1->ComboBox10->SetItemIndex(0);
    Form1->BitBtn2->Click();
    EXPECT_EQ(Items(Form1->ComboBox10), (Names{"不含-上海", "包含-北京，天津"}));
    EXPECT_EQ(Items(Form1->ComboBox7), (Names{"全部", "不含-上海", "包含-北京，天津", "自定义"}));
    Form1->SpeedButton24->Click();
    EXPECT_EQ(Form1->ComboBox7->Text(), "全部");
    EXPECT_FALSE(Form1->Panel16->Visible());
}

TEST_F(Pickers, AreaListsTakeAFreeTextAndMatchCitiesAndTowns) {
    DropDown("抵达区域");
    Pick(1);
    ASSERT_TRUE(Form1->Edit24->Visible());
    ASSERT_TRUE(Form1->ComboBox22->Visible());
    Form1->ProvinceBoxes[3]->SetChecked(true);  // 山西
    Form1->CheckBox50->SetChecked(true);
    Form1->Edit24->SetText("五马");
    Form1->BitBtn1->Click();
    EXPECT_EQ(Form1->ComboBox7->Text(), "包含-山西，五马");
    // Area lists are kept apart from province lists: this one shows up in ComboBox22 and leaves
    // ComboBox10 empty.
    EXPECT_EQ(Items(Form1->ComboBox22), (Names{"包含-山西，五马"}));
    EXPECT_TRUE(Items(Form1->ComboBox10).empty());
    ChooseTab(0);
    Form1->SpeedButton22->Click();
    EXPECT_EQ(ListedSorted(), (Names{"A3a", "A3b"})) << "found by town; empty towns match nothing";
}

}  // namespace
