// Saved senders of the manual order form: added, renamed, picked by name or phone, deleted.
#include "EntryFixture.h"
#include "support/SqliteProbe.h"

namespace {

using qlktest::Query;
using qlktest::Rows;
using qlktest::Texts;

// Drives the sender boxes of the order form as a user would and checks both sides of each action:
// the rows in the order database and what the form shows. Rows put in before OpenNew() are in the
// form's list, while a row put in afterwards is unknown to it, which the last test relies on.
// Answers to message boxes are queued before the click that raises them.
class Senders : public qlktest::EntryForm {
protected:
    // As a user types them: the phone picks a saved sender, the name typed after it stays.
    void Add(TForm10& form, const std::string& name, const std::string& phone) {
        form.Edit7->SetText(phone);
        form.ComboBox4->SetText(name);
        form.SpeedButton15->Click();
    }
    static Texts Items(TForm10& form) {
        Texts items;
        for (int i = 0; i < form.ComboBox4->Items()->Count(); ++i) items.push_back(form.ComboBox4->Items()->Strings(i));
        return items;
    }
    // Ordering by id makes a renamed sender show up in its old place, so a rename done as delete
    // and insert would fail the comparison.
    Rows Saved() { return Query(folder_.OrderDb(), "select sendname, sendphone from sendn order by id"); }
    Rows ShopPhones() { return Query(folder_.OrderDb(), "select 手机, 固话 from tuser where 用户名='admin'"); }
};

TEST_F(Senders, TheFirstSenderGivesTheShopItsPhoneAndASavedPhoneRenamesItsSender) {
    qlktest::Execute(folder_.OrderDb(), "update tuser set 经办人=null, 手机=null, 固话=null where 用户名='admin'");
    Start();
    TForm10& form = OpenNew();
    // The surrounding spaces must be gone from the saved row, the shop's phone and the list.
    Add(form, "  李四 ", "13100000001 ");
    Add(form, "王五", "0571-88888888");
    EXPECT_EQ(Saved(), (Rows{{"李四", "13100000001"}, {"王五", "0571-88888888"}}));
    EXPECT_EQ(ShopPhones(), (Rows{{"13100000001", ""}})) << "only the first sender's phone";
    EXPECT_EQ(Form1->ADOTable1->FieldByName("手机")->AsString(), "13100000001") << "the shop row shows it";
    EXPECT_EQ(Items(form), (Texts{"李四", "王五"}));

    program_.Dialogs().AnswerMessage();
    Add(form, "李四四", "13100000001");
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"电话号码已存在！"});
    EXPECT_EQ(Saved(), (Rows{{"李四四", "13100000001"}, {"王五", "0571-88888888"}}));
    EXPECT_EQ(Items(form), (Texts{"李四四", "王五"}));
    EXPECT_EQ(form.ComboBox4->ItemIndex(), 0);

    program_.Dialogs().AnswerMessage().AnswerMessage();
    Add(form, "赵六", "");
    Add(form, "", "13100000009");
    // The texts add up over the test: index 0 is the rename's message, 1 the missing phone, 2 the
    // missing name.
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "请输入发件人！");
    EXPECT_EQ(program_.Dialogs().MessageTexts()[1], "请输入电话号码！");
    EXPECT_EQ(Saved().size(), 2u);
}

TEST_F(Senders, TheFirstSendersLandlineIsTheShopsLandline) {
    // Phones are empty strings here and null in the test above; the shop takes the first sender's
    // number in both cases.
    qlktest::Execute(folder_.OrderDb(), "update tuser set 经办人=null, 手机='', 固话='' where 用户名='admin'");
    Start();
    Add(OpenNew(), "王五", "0571-88888888");
    EXPECT_EQ(ShopPhones(), (Rows{{"", "0571-88888888"}}));
}

TEST_F(Senders, AShopWithAContactPersonKeepsItsPhones) {
    // The phones are blank here too, so only 经办人 can be what keeps the sender's number out of the
    // shop row.
    qlktest::Execute(folder_.OrderDb(), "update tuser set 经办人='店长', 手机='', 固话='' where 用户名='admin'");
    Start();
    Add(OpenNew(), "李四", "13100000001");
    EXPECT_EQ(ShopPhones(), (Rows{{"", ""}}));
    EXPECT_EQ(Saved(), (Rows{{"李四", "13100000001"}}));
}

TEST_F(Senders, PickingAndDeleting) {
    for (const char* row : {"('李四','131')", "('王五','132')", "('赵六','133')"})
        qlktest::Execute(folder_.OrderDb(), std::string("insert into sendn (sendname, sendphone) values ") + row);
    Start();
    TForm10& form = OpenNew();
    EXPECT_EQ(Items(form), (Texts{"李四", "王五", "赵六"}));

    form.Edit7->SetText("133");
    EXPECT_EQ(form.ComboBox4->Text(), "赵六") << "a typed phone picks its sender";
    form.ComboBox4->SetItemIndex(1);
    // The test calls the close-up handler itself after setting the index; item 1 is 王五, hence
    // phone 132.
    form.ComboBox4->OnCloseUp(form.ComboBox4);
    EXPECT_EQ(form.Edit7->Text(), "132");
    EXPECT_EQ(form.SenderPicking, 0);

    // The trailing space must not stop the match. Removing item 1 of three moves 赵六 up to index 1,
    // so the boxes then show 赵六 and 133.
    form.ComboBox4->SetText("王五 ");
    form.SpeedButton16->Click();
    EXPECT_EQ(Saved(), (Rows{{"李四", "131"}, {"赵六", "133"}}));
    EXPECT_EQ(Items(form), (Texts{"李四", "赵六"}));
    EXPECT_EQ(form.ComboBox4->Text(), "赵六") << "the next sender takes its place";
    EXPECT_EQ(form.Edit7->Text(), "133");

    form.ComboBox4->SetText("无此人");
    form.SpeedButton16->Click();
    EXPECT_EQ(Saved().size(), 2u) << "an unknown name deletes nothing, without a word";

    for (const char* name : {"赵六", "李四"}) {
        form.ComboBox4->SetText(name);
        form.SpeedButton16->Click();
    }
    EXPECT_EQ(Saved(), Rows{});
    EXPECT_EQ(form.ComboBox4->Text(), "");
    EXPECT_EQ(form.Edit7->Text(), "");
}

TEST_F(Senders, APhoneSavedMeanwhileIsRefusedInTheProgramsWords) {
    Start();
    TForm10& form = OpenNew();
    // Inserted behind the open form's back: its list lacks this phone, so the save is refused
    // instead of renaming 别处 as a listed phone would.
    qlktest::Execute(folder_.OrderDb(), "insert into sendn (sendname, sendphone) values ('别处', '13100000001')");
    program_.Dialogs().AnswerMessage();
    Add(form, "李四", "13100000001");
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"该电话号码已保存为其他发件人，请重新打开窗口后再试！"});
    EXPECT_EQ(Saved(), (Rows{{"别处", "13100000001"}}));
    EXPECT_EQ(Items(form), Texts{});
}

}  // namespace
