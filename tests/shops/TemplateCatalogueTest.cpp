// The express-template window's catalogue: the common list, renaming, finding, confirm, close.
#include "TemplateFixture.h"
#include "support/TabStrip.h"
#include "core/Unit15.h"
#include "platform/text/PasswordHash.h"
#include "shops/Unit4.h"

namespace {

using shopstest::TabsOf;

// The same text answers a duplicate name in the rules tested without the window.
const char* const kAlreadyCommon = "请在所有模板中选一个常用模板中没有的名称！";

class Catalogue : public shopstest::TemplateWindow {
protected:
    // The value comes from the window's table in memory, which is ahead of the database until the
    // confirm. The row is restored afterwards because the current row is the chosen template, and
    // a check must not change it. The name must exist in the table, as the result of Locate isn't
    // looked at.
    int MemIndex(const std::string& name) {
        TMemTableEh& t = *Form2->MemTableEh1;
        const int recNo = t.RecNo();
        t.Locate("name", Variant(name));
        const int index = t.FieldByName("index")->AsInteger();
        t.SetRecNo(recNo);
        return index;
    }
    // This is the confirmed position, read from the database. The word index is quoted because it
    // is an SQL keyword.
    std::string StoredIndex(const std::string& name) {
        return Stored("select \"index\" from report where name=?1", {name});
    }
    void OpenWindow() { Form1->SpeedButton15->Click(); }
    // Pending changes: 圆通电子面单 added after 中通电子面单, which is renamed 中通热敏.
    void AddOneAndRenameOne() {
        // The added template gets tab 1 and the renamed one keeps tab 0, so saving gives 中通热敏,
        // 圆通电子面单 and dropping gives back the single old name.
        Start({"中通电子面单"});
        OpenWindow();
        Choose("圆通电子面单");
        Form2->SpeedButton1->Click();
        Choose("中通电子面单");
        Form2->Edit1->SetText("中通热敏");
        Form2->SpeedButton9->Click();
    }
};

TEST_F(Catalogue, AppendsEachTemplateOnceAndConfirmSavesListAndPositions) {
    Start();
    OpenWindow();
    ASSERT_TRUE(Form2->Visible());
    Choose("中通电子面单");
    Form2->SpeedButton1->Click();
    EXPECT_EQ(TabsOf(*Form2->TabControl1), std::vector<std::string>{"中通电子面单"});
    EXPECT_EQ(Form2->TabControl1->TabIndex(), 0);
    EXPECT_EQ(MemIndex("中通电子面单"), 0);

    // The answer has to be queued before the click that brings up the message.
    program_.Dialogs().AnswerMessage(IDOK);
    Form2->SpeedButton1->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{kAlreadyCommon});
    EXPECT_EQ(TabsOf(*Form2->TabControl1).size(), 1u);

    Choose("拼多多圆通电子面单");
    Form2->SpeedButton1->Click();
    EXPECT_EQ(TabsOf(*Form2->TabControl1), (std::vector<std::string>{"中通电子面单", "拼多多圆通电子面单"}));
    // The memory table already says 0 at this point; -1 marks a template outside the common list.
    EXPECT_EQ(StoredIndex("中通电子面单"), "-1") << "pending until the confirm";
    EXPECT_TRUE(Form1->TabControl1->Tabs()->Count() == 0);

    // This button is the confirm. It hides the window, passes the list to the main window's tabs
    // and writes both the positions and the settings file.
    Form2->SpeedButton4->Click();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(TabsOf(*Form1->TabControl1), TabsOf(*Form2->TabControl1));
    EXPECT_EQ(StoredIndex("中通电子面单"), "0");
    EXPECT_EQ(StoredIndex("拼多多圆通电子面单"), "1");
    TIniFile ini(Settings());
    EXPECT_EQ(ini.ReadInteger("sec", "count", 0), 2);
    // The item keys count from 0, so item1 is the second template.
    EXPECT_EQ(ini.ReadString("sec", "item1", ""), "拼多多圆通电子面单");
}

TEST_F(Catalogue, InsertGoesBeforeTheCurrentTabOrInFrontAndIntoAnEmptyListAsAppend) {
    Start();
    OpenWindow();
    Choose("申通电子面单");
    Form2->SpeedButton2->Click();
    EXPECT_EQ(TabsOf(*Form2->TabControl1), std::vector<std::string>{"申通电子面单"});
    EXPECT_EQ(MemIndex("申通电子面单"), 0);

    Choose("韵达电子面单");
    Form2->SpeedButton1->Click();
    // Clicking makes the tab current and moves the table to its template, which decides where the
    // next insertion goes.
    qlktest::ClickTab(*Form2->TabControl1, 1);
    EXPECT_EQ(Current(), "韵达电子面单") << "choosing a tab chooses its template";
    EXPECT_EQ(Form2->Edit1->Text(), "韵达电子面单");
    Choose("EMS电子面单");
    Form2->SpeedButton2->Click();
    // Tab 1 was current, so EMS电子面单 takes place 1 and 韵达电子面单 moves to 2.
    EXPECT_EQ(TabsOf(*Form2->TabControl1), (std::vector<std::string>{"申通电子面单", "EMS电子面单", "韵达电子面单"}));
    EXPECT_EQ(MemIndex("韵达电子面单"), 2);
    EXPECT_EQ(MemIndex("EMS电子面单"), 1);
    EXPECT_EQ(Current(), "EMS电子面单") << "renumbering returns to the chosen template";

    // With no tab current there is nothing to insert before, so the template goes to the front.
    Form2->TabControl1->SetTabIndex(-1);
    Choose("顺丰电子面单");
    Form2->SpeedButton2->Click();
    EXPECT_EQ(TabsOf(*Form2->TabControl1).front(), "顺丰电子面单");
}

TEST_F(Catalogue, RemovingTheFirstOfThreeRenumbersTheRest) {
    Start({"中通电子面单", "圆通电子面单", "申通电子面单"});
    OpenWindow();
    qlktest::ClickTab(*Form2->TabControl1, 0);
    Form2->SpeedButton3->Click();
    EXPECT_EQ(TabsOf(*Form2->TabControl1), (std::vector<std::string>{"圆通电子面单", "申通电子面单"}));
    // The removed template stays in the catalogue and only loses its position.
    EXPECT_EQ(MemIndex("中通电子面单"), -1);
    EXPECT_EQ(MemIndex("圆通电子面单"), 0);
    EXPECT_EQ(MemIndex("申通电子面单"), 1);
    Form2->SpeedButton4->Click();
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select name from report where \"index\">=0 order by \"index\""),
              (qlktest::Rows{{"圆通电子面单"}, {"申通电子面单"}}));
    // The list now needs only item0 and item1. Whoever reads the file must go by count and not by
    // which keys exist.
    EXPECT_EQ(TIniFile(Settings()).ReadString("sec", "item2", ""), "申通电子面单")
        << "keys of the longer list stay in the file";
}

TEST_F(Catalogue, RemoveRefusesWithoutACurrentTabAndForTheLastTab) {
    Start({"中通电子面单"});
    OpenWindow();
    // The first click meets the last remaining tab, the second a list without a current tab. That
    // list still has only one name, so the missing choice is evidently checked before the minimum
    // of one.
    program_.Dialogs().AnswerMessage(IDOK).AnswerMessage(IDOK);
    Form2->SpeedButton3->Click();
    Form2->TabControl1->SetTabIndex(-1);
    Form2->SpeedButton3->Click();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"    请至少保留一个常用模版！   ", "    请选择一个常用模版！   "}));
    EXPECT_EQ(TabsOf(*Form2->TabControl1), std::vector<std::string>{"中通电子面单"});
}

// The chosen template gets the wanted name, and the one that held it is marked with an r, so names
// stay unique without a refusal.
TEST_F(Catalogue, RenamingOntoAnotherNameRenamesTheOtherAndBothTabsFollow) {
    Start({"中通电子面单", "圆通电子面单"});
    OpenWindow();
    Choose("中通电子面单");
    Form2->Edit1->SetText("圆通电子面单");
    Form2->SpeedButton9->Click();
    EXPECT_EQ(Current(), "圆通电子面单");
    EXPECT_EQ(TabsOf(*Form2->TabControl1), (std::vector<std::string>{"圆通电子面单", "圆通电子面单r"}));

    // A rename to the template's own name changes nothing.
    Form2->SpeedButton9->Click();
    EXPECT_EQ(TabsOf(*Form2->TabControl1), (std::vector<std::string>{"圆通电子面单", "圆通电子面单r"}));

    program_.Dialogs().AnswerMessage(IDOK);
    // A name made only of spaces counts as empty.
    Form2->Edit1->SetText("  ");
    Form2->SpeedButton9->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"请输入新的模板名称！"});

    Form2->SpeedButton4->Click();
    // The ids stay with their templates while the names change, so the ids show which row took
    // which name.
    EXPECT_EQ(Stored("select name from report where id='zto0'"), "圆通电子面单");
    EXPECT_EQ(Stored("select name from report where id='yto0'"), "圆通电子面单r");
    EXPECT_EQ(TabsOf(*Form1->TabControl1), (std::vector<std::string>{"圆通电子面单", "圆通电子面单r"}));
}

TEST_F(Catalogue, FindIgnoresCaseAndUsesTheFirstTenCharacters) {
    Start();
    OpenWindow();
    struct Case {
        std::string typed, found;
    };
    // Setting the text is enough to start the search. The last case is cut to 拼多多极兔(百世)电, ten
    // characters, and therefore matches although the typed text goes on differently from the name.
    for (const Case& c : {Case{"ems", "EMS电子面单"}, Case{"d速", "D速物流电子面单"},
                          Case{"拼多多极兔(百世)电子面单一联之外", "拼多多极兔(百世)电子面单"}}) {
        // Each search starts from the first row, so no case depends on where the one before ended.
        Form2->MemTableEh1->First();
        Form2->Edit2->SetText(c.typed);
        EXPECT_EQ(Current(), c.found) << c.typed;
    }
    Form2->MemTableEh1->First();
    Form2->Edit2->SetText("没有这个快递");
    Form2->SpeedButton22->Click();
    EXPECT_EQ(Current(), "EMS电子面单") << "nothing found leaves the row";
}

TEST_F(Catalogue, CloseAsksAndYesSavesAsTheConfirmDoes) {
    AddOneAndRenameOne();
    program_.Dialogs().AnswerMessage(IDYES);
    Form2->SpeedButton11->Click();
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, "已经有更改，是否保存？");
    EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "提示");
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(TabsOf(*Form1->TabControl1), (std::vector<std::string>{"中通热敏", "圆通电子面单"}));
    EXPECT_EQ(TIniFile(Settings()).ReadString("sec", "item0", ""), "中通热敏");
    EXPECT_EQ(Stored("select name from report where id='zto0'"), "中通热敏");
    // The yes stores the position of the added template along with the new name.
    EXPECT_EQ(StoredIndex("圆通电子面单"), "1");
}

TEST_F(Catalogue, CloseWithNoDropsTheChangesAndRestoresTheList) {
    AddOneAndRenameOne();
    program_.Dialogs().AnswerMessage(IDNO);
    // This button asks the same question as SpeedButton11 in the test before.
    Form2->SpeedButton5->Click();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(TabsOf(*Form2->TabControl1), std::vector<std::string>{"中通电子面单"});
    EXPECT_EQ(Current(), "中通电子面单");
    EXPECT_EQ(Form2->Edit1->Text(), "中通电子面单");
    // The memory table is put back too, not only the tabs; otherwise the added template would
    // still count as common when the window is next shown.
    EXPECT_EQ(MemIndex("圆通电子面单"), -1);
    EXPECT_EQ(Stored("select name from report where id='zto0'"), "中通电子面单");
    EXPECT_EQ(TIniFile(Settings()).ReadInteger("sec", "count", 0), 1);

    // Shown again, the window has no change to ask about.
    OpenWindow();
    Form2->SpeedButton5->Click();
    EXPECT_FALSE(Form2->Visible());
}

TEST_F(Catalogue, ConfirmWithoutChangesWritesNothingAndAnEmptyListIsRefused) {
    Start();
    OpenWindow();
    program_.Dialogs().AnswerMessage(IDOK);
    Form2->SpeedButton4->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"    请最少添加一个常用模版！   "});
    // The refusal keeps the window open, so the list can be filled and confirmed in the same
    // session.
    EXPECT_TRUE(Form2->Visible());

    Choose("中通电子面单");
    Form2->SpeedButton1->Click();
    Form2->SpeedButton4->Click();
    // The settings file is compared as a whole, so a second confirm may not alter any of its
    // content.
    const std::string saved = FileText("daviz.dba");
    OpenWindow();
    Form2->SpeedButton4->Click();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(FileText("daviz.dba"), saved);
}

// The refresh reloads the templates from the database. If it ran before the rename was stored, the
// reload would bring back the old name 中通电子面单一联.
TEST_F(Catalogue, ConfirmStoresARenameBeforeTheCustomAreaRefreshReloads) {
    Start({"中通电子面单一联"});
    SetAccount("TB", "token1");
    Form1->ProviderMode = 1;
    program_.Server().Script("/qlkdata/qk/mystd.jsp", "{\"1041\":\"77\"}");
    OpenWindow();
    Choose("中通电子面单一联");
    Form2->Edit1->SetText("中通一联");
    Form2->SpeedButton9->Click();
    Form2->SpeedButton4->Click();
    EXPECT_EQ(program_.Server().RequestsTo("/qlkdata/qk/mystd.jsp").size(), 1u);
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select name, cmid from report where id='ztocn-1'"),
              (qlktest::Rows{{"中通一联", "77"}}));
    EXPECT_EQ(TabsOf(*Form1->TabControl1), std::vector<std::string>{"中通一联"});
    // The window's own table shows the fetched 77 as well, so it was reloaded and not just the
    // database changed.
    EXPECT_EQ(Form2->MemTableEh1->FieldByName("cmid")->AsString(), "77");
}

TEST_F(Catalogue, TheOpenerSelectsTheMainWindowsTab) {
    Start({"中通电子面单", "圆通电子面单"});
    Form1->TabControl1->SetTabIndex(1);
    OpenWindow();
    EXPECT_EQ(Current(), "圆通电子面单");
    EXPECT_EQ(Form2->Edit1->Text(), "圆通电子面单");
    // The query and the memory table are two cursors over the templates and must stand on the same
    // record number.
    EXPECT_EQ(Form2->ADOQuery1->RecNo(), Form2->MemTableEh1->RecNo());
}

TEST(TemplateRights, AUserWithoutTheTemplateRightOpensNeitherWindow) {
    // The test sets up its own folder because the user clerk must be in the database before the
    // program starts and shows its login.
    qlktest::ProgramFolder folder;
    qlktest::Execute(
        folder.OrderDb(),
        "insert into userid (user,pass,odedit,mbedit,sysedit,useredit,exledit,bz,\"index\",email,sess,resess) "
        "values ('clerk','" +
            qlk::secure::HashPassword("c") + "',1,0,1,0,1,0,1,'','0','0')");
    qlktest::StartedProgram program(folder);
    // The login form is modal during Start, so its answer has to be in place first. The handler
    // for closing the list is called directly after the index is set.
    program.Dialogs().AnswerModal([](TCustomForm& form) {
        auto& login = dynamic_cast<TForm15&>(form);
        login.ComboBox1->SetItemIndex(login.ComboBox1->Items()->IndexOf("clerk"));
        login.ComboBox1CloseUp(login.ComboBox1);
        login.Edit2->SetText("c");
        login.SpeedButton1->Click();
    });
    program.Start(false);
    ASSERT_EQ(Form15->LoginState, 2);
    // Three attempts follow, each ending in one message: two clicks and a press of the right mouse
    // button on SpeedButton14.
    program.Dialogs().AnswerMessage(IDOK).AnswerMessage(IDOK).AnswerMessage(IDOK);
    Form1->SpeedButton15->Click();
    Form1->SpeedButton20->Click();
    Form1->SpeedButton14->OnMouseDown(Form1->SpeedButton14, mbRight, 0, 1, 1);
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>(3, "无此权限，请用主账号登录！"));
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(Form4->Visible());
}

// The opener chooses the window's component option by the template of the main window's tab.
TEST_F(Catalogue, TheOpenerChoosesTheComponentOptionByTheTabsTemplate) {
    Start({"中通电子面单", "拼多多圆通电子面单"});
    const struct {
        int tab;
        bool cainiao;
    } cases[] = {{0, false}, {1, true}, {0, false}};
    // The order 0, 1, 0 shows that the option is also set back when a template of the other kind
    // follows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        Form1->TabControl1->SetTabIndex(c.tab);
        OpenWindow();
        EXPECT_EQ(Form2->RadioButton1->Checked(), c.cainiao);
        EXPECT_EQ(Form2->RadioButton2->Checked(), !c.cainiao);
        // The window is hidden directly so that the next round goes through the opener again.
        Form2->Hide();
    }
}

}  // namespace
