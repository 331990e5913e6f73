// Users and rights: the rights checks and the users window 权限设置, in the started program.
#include <gtest/gtest.h>

#include "LoginAs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Unit1.h"
#include "core/Unit15.h"
#include "core/Unit16.h"
#include "core/Users.h"
#include "platform/text/PasswordHash.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;
using qlktest::StartedProgram;

const char* const kRights[] = {"odedit", "mbedit", "sysedit", "useredit", "exledit"};

class Users : public ::testing::Test {
protected:
    Users() {
        qlktest::Execute(
            folder.OrderDb(),
            "insert into userid (user,pass,odedit,mbedit,sysedit,useredit,exledit,bz,\"index\",email,sess,resess) "
            "values ('boss','" +
                qlk::secure::HashPassword("480957") +
                "',1,1,1,1,1,1,1,'','0','0'),"
                "('clerk','" +
                qlk::secure::HashPassword("c") +
                "',0,1,1,0,1,0,2,'','0','0'),"
                "('o''neil','" +
                qlk::secure::HashPassword("o") + "',1,1,1,1,1,0,3,'','0','0')");
    }
    void LogInAs(const std::string& user, const std::string& password) {
        coretest::StartAs(program, user, password);
        ASSERT_EQ(Form15->LoginState, 2);
    }
    void Select(const std::string& user) { ASSERT_TRUE(Form16->MemTableEh1->Locate("user", Variant(user))); }
    void ClickCell(const char* field) {
        Form16->DBGridEh2CellClick(Form16->DBGridEh2->Columns()->FindColumnByName(field));
    }
    Rows Stored(const std::string& columns) {
        return Query(folder.OrderDb(), "select " + columns + " from userid order by \"index\"");
    }

    ProgramFolder folder;
    StartedProgram program{folder};
};

TEST(Rights, OnlyATrueValueGrants) {
    EXPECT_TRUE(qlk::core::Granted(Variant(1)));
    EXPECT_TRUE(qlk::core::Granted(Variant(-1)));
    EXPECT_FALSE(qlk::core::Granted(Variant(0)));
    EXPECT_FALSE(qlk::core::Granted(Null));
    EXPECT_FALSE(qlk::core::Granted(Variant("")));
}

TEST_F(Users, EachRightRefusesWithTheMessageOnlyWhenRefused) {
    qlktest::Execute(folder.OrderDb(),
                     "update userid set odedit=1,mbedit=0,sysedit=1,useredit=0,exledit=0 where user='clerk'");
    LogInAs("clerk", "c");
    const bool granted[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        if (!granted[i]) program.Dialogs().AnswerMessage(IDOK);
        EXPECT_EQ(Form1->CheckRight(kRights[i]), granted[i]) << kRights[i];
    }
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>(3, "无此权限，请用主账号登录！"));
    EXPECT_TRUE(Form1->odedit());

    // Commands that manage users check the right as well.
    program.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton55->Click();
    Form16->SpeedButton1->Click();
    EXPECT_EQ(program.Dialogs().MessageTexts().back(), "无此权限，请用主账号登录！");
    EXPECT_EQ(Form16->MemTableEh1->RecordCount(), 1) << "without 权限设置 a user sees only their own row";
}

TEST_F(Users, RightsStayTheLoggedInUsersWhileTheWindowSelectsAnother) {
    LogInAs("boss", "480957");
    Form1->SpeedButton55->Click();
    EXPECT_EQ(Form16->MemTableEh1->RecordCount(), 3);
    EXPECT_EQ(Form16->Label1->Caption(), "原密码：（初始密码480957）");
    Select("clerk");
    EXPECT_TRUE(Form1->odedit());
    EXPECT_TRUE(program.Dialogs().Messages().empty());
}

TEST_F(Users, AddTakesNewNicksOfTheShopAndConfirmRenumbers) {
    qlktest::Execute(folder.OrderDb(), "update tuser set sess='tok' where 用户名='admin'");
    program.Server().Script("/qlkdata/qk/read.jsp", R"(  [{"nick":"clerk"},{"nick":"新人"}])");
    LogInAs("boss", "480957");
    Form1->SpeedButton55->Click();
    Form16->SpeedButton1->Click();
    const auto posts = program.Server().RequestsTo("/qlkdata/qk/read.jsp");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, "user=admin&sess=tok");
    EXPECT_EQ(Form16->MemTableEh1->RecordCount(), 4);
    EXPECT_EQ(Stored("user").size(), 3u) << "nothing is written before 确定";

    Select("boss");
    Form16->SpeedButton2->Click();  // 插入 before boss
    Form16->SpeedButton4->Click();  // 确定
    EXPECT_FALSE(Form16->Visible());
    EXPECT_EQ(Stored("\"index\",user,odedit,mbedit,sysedit,useredit,exledit"),
              (Rows{{"1", "", "1", "1", "1", "1", "1"},
                    {"2", "boss", "1", "1", "1", "1", "1"},
                    {"3", "clerk", "0", "1", "1", "0", "1"},
                    {"4", "o'neil", "1", "1", "1", "1", "1"},
                    {"5", "新人", "1", "1", "1", "1", "1"}}));
}

TEST_F(Users, AddWithoutAShopTokenOffersOneBlankRowAndCancelWritesNothing) {
    LogInAs("boss", "480957");
    Form1->SpeedButton55->Click();
    Form16->SpeedButton1->Click();
    EXPECT_TRUE(program.Server().RequestsTo("/qlkdata/qk/read.jsp").empty());
    EXPECT_EQ(Form16->MemTableEh1->RecordCount(), 4);
    Select("clerk");
    ClickCell("odedit");
    Form16->SpeedButton5->Click();  // 取消
    EXPECT_EQ(Stored("user,odedit"), (Rows{{"boss", "1"}, {"clerk", "0"}, {"o'neil", "1"}}));
}

TEST_F(Users, SwitchingRights) {
    LogInAs("o'neil", "o");  // holds 权限设置, is not the main account
    Form1->SpeedButton55->Click();
    ASSERT_EQ(Form16->MemTableEh1->RecordCount(), 3);
    program.Dialogs().AnswerMessage(IDOK);
    Select("boss");
    ClickCell("odedit");
    Select("clerk");
    ClickCell("user");
    ClickCell("odedit");
    ClickCell("useredit");
    ClickCell("mbedit");
    EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{"主账号默认拥有全部权限，无法设置！"});
    Form16->SpeedButton4->Click();
    EXPECT_EQ(Stored("user,odedit,mbedit,useredit"),
              (Rows{{"boss", "1", "1", "1"}, {"clerk", "1", "0", "1"}, {"o'neil", "1", "1", "1"}}));
}

TEST_F(Users, DeletingKeepsTheMainAccountAndOneself) {
    LogInAs("o'neil", "o");
    Form1->SpeedButton55->Click();
    program.Dialogs().AnswerMessage(IDOK).AnswerMessage(IDOK);
    Select("boss");
    Form16->SpeedButton3->Click();
    Select("o'neil");
    Form16->SpeedButton3->Click();
    Select("clerk");
    Form16->SpeedButton3->Click();
    Form16->SpeedButton4->Click();
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              (std::vector<std::string>{"主账号不可删除！", "不能删除自己，请用主账号登录后删除！"}));
    EXPECT_EQ(Stored("user,\"index\""), (Rows{{"boss", "1"}, {"o'neil", "2"}}));
}

TEST_F(Users, MainAccountChangesItsPasswordWithTheOldOneAndAnEmail) {
    LogInAs("boss", "480957");
    Form1->SpeedButton55->Click();
    Select("boss");
    Form16->SpeedButton6->Click();
    EXPECT_TRUE(Form16->Panel3->Visible());
    EXPECT_TRUE(Form16->Edit1->Visible());
    EXPECT_EQ(Form16->Edit1->Text(), "");
    struct Step {
        const char* old;
        const char* fresh;
        const char* confirm;
        const char* email;
        const char* message;
    };
    const Step refused[] = {
        {"480957", "n1", "n1", "", "为便于找回密码，邮箱必须输入！"},
        {"bad", "n1", "n1", "b@x.cn", "  原密码初始密码为480957  "},
        {"480957", "n1", "n2", "b@x.cn", "两次输入的新密码不一致！"},
    };
    for (const Step& step : refused) {
        program.Dialogs().AnswerMessage(IDOK);
        Form16->Edit1->SetText(step.old);
        Form16->Edit2->SetText(step.fresh);
        Form16->Edit3->SetText(step.confirm);
        Form16->Edit4->SetText(step.email);
        Form16->SpeedButton7->Click();
        EXPECT_EQ(program.Dialogs().MessageTexts().back(), step.message);
    }
    Form16->Edit3->SetText("n1");
    Form16->SpeedButton7->Click();
    EXPECT_FALSE(Form16->Panel3->Visible());
    const Rows row = Query(folder.OrderDb(), "select pass,email from userid where user='boss'");
    EXPECT_TRUE(qlk::secure::VerifyPassword("n1", row[0][0]));
    EXPECT_EQ(row[0][1], "b@x.cn");

    // The old password now is n1.
    Form16->SpeedButton6->Click();
    program.Dialogs().AnswerMessage(IDOK);
    Form16->Edit1->SetText("480957");
    Form16->Edit2->SetText("n3");
    Form16->Edit3->SetText("n3");
    Form16->SpeedButton7->Click();
    EXPECT_EQ(program.Dialogs().MessageTexts().back(), "    原密码错误！    ");
}

TEST_F(Users, AnotherUsersPasswordChangesWithoutTheOldOne) {
    LogInAs("boss", "480957");
    Form1->SpeedButton55->Click();
    Select("clerk");
    Form16->SpeedButton6->Click();
    EXPECT_FALSE(Form16->Edit1->Visible());
    EXPECT_FALSE(Form16->Edit4->Visible());
    EXPECT_EQ(Form16->Edit1->Text(), "") << "no stored password goes into a box";
    Form16->Edit2->SetText("neu");
    Form16->Edit3->SetText("neu");
    Form16->SpeedButton7->Click();
    EXPECT_TRUE(qlk::secure::VerifyPassword(
        "neu", Query(folder.OrderDb(), "select pass from userid where user='clerk'")[0][0]));
    EXPECT_TRUE(program.Dialogs().Messages().empty());
}

}  // namespace
