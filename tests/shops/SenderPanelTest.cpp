// The sender panel of the authorisation window: the province picker in place of the province
// list, the city and district lists read from the region table when first opened, the branch
// box's placeholder and the courier choice.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "AuthorisationFixture.h"

namespace {

using qlktest::AuthorisationTest;

// A few regions in place of the whole country, in the order the table holds them.
const char* const kRegions =
    "delete from code;"
    "insert into code(省份,城市,地区,邮编) values"
    " ('浙江省','杭州市','西湖区','310013'),('浙江省','杭州市','上城区','310002'),"
    " ('浙江省','宁波市','海曙区','315000'),('浙江省','宁波市','',''),"
    " ('北京市','北京市','东城区','100010'),('北京市','北京市','西城区','100032'),"
    " ('河北省','石家庄市','长安区','050011');";

std::vector<std::string> Items(TComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.Items()->Count(); ++i) items.push_back(box.Items()->Strings(i));
    return items;
}

// The list opened and closed again as a user does, choosing `item` (or nothing with -1).
void OpenAndChoose(TComboBox& box, int item) {
    // Opening is what loads the list, so item counts positions in the freshly read list and cannot
    // be applied earlier.
    box.SetDroppedDown(true);
    if (item >= 0) {
        auto* combo = static_cast<QComboBox*>(box.Widget());
        combo->setCurrentIndex(item);
        // Qt sends activated for a choice made by the user and not for setCurrentIndex, so the
        // signal has to be sent by hand.
        emit combo->activated(item);
    }
    box.SetDroppedDown(false);
    QApplication::processEvents();  // the close-up runs once the list has gone
}

void Type(TComboBox& box, const std::string& text) {
    // Adds to the text already in the box instead of replacing it, so 浙江 followed by 省 is a change
    // made by typing.
    static_cast<QComboBox*>(box.Widget())->lineEdit()->insert(QString::fromStdString(text));
}

// Clicks a province label by its component name. The assertion leaves just this helper when the
// label is missing; the calling test goes on with its checks.
void Pick(TForm6& w, const char* label) {
    auto* picked = dynamic_cast<TLabel*>(w.FindComponent(label));
    ASSERT_NE(picked, nullptr) << "no label " << label << " on the province picker";
    picked->Click();
}

class SenderPanel : public AuthorisationTest {
protected:
    // The script first deletes the region table's rows, so the lists expected below depend on
    // those few regions alone.
    void SetUp() override { Start(kRegions); }
};

TEST_F(SenderPanel, ProvinceComesFromThePickerAndTheListsFollowIt) {
    TForm6& w = *Form6;
    w.ComboBox1->SetText("浙江省");
    w.ComboBox1->SetDroppedDown(true);
    QApplication::processEvents();
    EXPECT_FALSE(w.ComboBox1->DroppedDown()) << "the province list never shows";
    EXPECT_TRUE(w.Panel8->Visible());
    EXPECT_EQ(w.Panel8->Left(), TCustomForm::s(199));

    // Position 1 is 杭州市 although the table holds it first: the cities come with 宁波市 in front. The
    // districts below keep the table's order, 西湖区 before 上城区.
    OpenAndChoose(*w.ComboBox2, 1);
    EXPECT_EQ(Items(*w.ComboBox2), (std::vector<std::string>{"宁波市", "杭州市"})) << "empty names left out";
    EXPECT_EQ(w.ComboBox2->Text(), "杭州市");
    OpenAndChoose(*w.ComboBox3, 0);
    EXPECT_EQ(Items(*w.ComboBox3), (std::vector<std::string>{"西湖区", "上城区"}));

    Pick(w, "Label40");  // 浙江 again
    EXPECT_FALSE(w.Panel8->Visible());
    EXPECT_EQ(w.ComboBox2->Text(), "杭州市") << "the same province keeps city and district";
    EXPECT_EQ(Items(*w.ComboBox3).size(), 2u);

    // A different province empties the city and both lists, which would otherwise still offer
    // places in 浙江省.
    Pick(w, "Label9");  // 河北
    EXPECT_EQ(w.ComboBox1->Text(), "河北省");
    EXPECT_EQ(w.ComboBox2->Text(), "");
    EXPECT_TRUE(Items(*w.ComboBox2).empty());
    EXPECT_TRUE(Items(*w.ComboBox3).empty());

    // Loads the city list of 河北省 first, so that the next pick can show what happens to a filled
    // list.
    OpenAndChoose(*w.ComboBox2, 0);
    // For 北京 the pick itself sets the city, reads the districts and chooses the first, without a
    // list being opened.
    Pick(w, "Label29");  // 北京
    EXPECT_EQ(w.ComboBox1->Text(), "北京市");
    EXPECT_EQ(w.ComboBox2->Text(), "北京市");
    EXPECT_EQ(Items(*w.ComboBox3), (std::vector<std::string>{"东城区", "西城区"}));
    EXPECT_EQ(w.ComboBox3->Text(), "东城区");
    EXPECT_EQ(Items(*w.ComboBox2), std::vector<std::string>{"石家庄市"}) << "a municipality leaves the city list";
    OpenAndChoose(*w.ComboBox2, -1);
    EXPECT_EQ(Items(*w.ComboBox2), std::vector<std::string>{"石家庄市"}) << "a loaded list is not read again";
    EXPECT_EQ(w.ComboBox2->Text(), "") << "closed without a choice";
}

TEST_F(SenderPanel, TypingAnotherProvinceOrCityEmptiesWhatDependsOnIt) {
    TForm6& w = *Form6;
    w.ComboBox1->SetText("浙江");
    // Entering the box records its text, here 浙江, and later typing is compared with that. The
    // handler is called directly because the test moves no focus.
    w.ComboBox1Enter(w.ComboBox1);
    w.ComboBox2->SetText("杭州市");
    w.area();
    ASSERT_EQ(Items(*w.ComboBox3).size(), 2u);
    Type(*w.ComboBox1, "省");
    EXPECT_EQ(w.ComboBox2->Text(), "");
    EXPECT_TRUE(Items(*w.ComboBox3).empty());
    w.ComboBox2->SetText("宁波市");
    // The city was set again after the first keystroke, so this shows that the second one empties
    // it too.
    Type(*w.ComboBox1, "x");
    EXPECT_EQ(w.ComboBox2->Text(), "") << "every keystroke away from the text at entry";

    w.ComboBox1->SetText("浙江省");
    w.ComboBox2->SetText("杭州");
    // 杭州 is not the full name 杭州市, so the lookup finds no districts.
    w.area();
    EXPECT_TRUE(Items(*w.ComboBox3).empty());
    // Put in by hand, so that there is something for the next keystroke to drop.
    w.ComboBox3->Items()->Add("西湖区");
    Type(*w.ComboBox2, "市");
    EXPECT_TRUE(Items(*w.ComboBox3).empty()) << "a typed city drops the districts";
    // The list is empty at this point, so opening it reads the districts for the completed 杭州市.
    OpenAndChoose(*w.ComboBox3, -1);
    EXPECT_EQ(Items(*w.ComboBox3), (std::vector<std::string>{"西湖区", "上城区"}));
}

TEST_F(SenderPanel, RegionNamesAreLookedUpAsTheyStand) {
    TForm6& w = *Form6;
    // None of these is a province in the table. As a pattern % would match every province, and the
    // quotes must stay part of the name instead of ending it.
    for (const char* province : {"浙'江省", "%", "浙江省' or '1'='1"}) {
        w.ComboBox1->SetText(province);
        // A filled list is not read again on opening, so it is emptied to force a lookup for each
        // name.
        w.ComboBox2->Items()->Clear();
        OpenAndChoose(*w.ComboBox2, -1);
        EXPECT_TRUE(Items(*w.ComboBox2).empty()) << province;
    }
}

TEST_F(SenderPanel, BranchPlaceholderAndCourierChoice) {
    TForm6& w = *Form6;
    EXPECT_EQ(w.Edit9->Text(), "");
    // Entering turns the text to the normal window colour, and that is how the second entry knows
    // the text as the user's own and leaves it.
    w.Edit9Enter(w.Edit9);
    EXPECT_EQ(w.Edit9->Font()->Color(), clWindowText);
    w.Edit9->SetText("西湖网点");
    w.Edit9Enter(w.Edit9);
    EXPECT_EQ(w.Edit9->Text(), "西湖网点") << "only the grey placeholder is cleared";

    const struct {
        int interfaceItem;
        // Choosing 27 brings up the message about adding a template by hand; choosing 5 brings
        // none.
        int courier;
        bool codeBoxShown;
        const char* message;
    } cases[] = {{0, 5, false, nullptr},
                 {2, 5, true, nullptr},
                 {1, 27, true, "其它快递请授权后在基础设置-快递单模板设置中手动添加电子面单模板！"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.courier);
        w.RadioGroup2->SetItemIndex(c.interfaceItem);
        // This choice and the hidden panel set up the opposite of what is expected, so the checks
        // below show the work of the courier choice.
        w.RadioGroup4->SetItemIndex(1);
        w.Panel11->Hide();
        if (c.message) Dialogs().AnswerMessage();
        // The step under test. It comes last because its handler depends on the interface chosen
        // above: item 0 hides the code box, items 1 and 2 show it.
        w.RadioGroup3->SetItemIndex(c.courier);
        if (c.message) {
            EXPECT_EQ(Dialogs().MessageTexts().back(), c.message);
        }
        EXPECT_EQ(w.RadioGroup4->ItemIndex(), -1);
        EXPECT_EQ(w.Edit2->Visible(), c.codeBoxShown);
        EXPECT_EQ(w.Panel3->Visible(), c.codeBoxShown);
        EXPECT_TRUE(w.Panel11->Visible());
        EXPECT_EQ(w.Panel11->Top(), TCustomForm::s(100));
    }
}

}  // namespace
