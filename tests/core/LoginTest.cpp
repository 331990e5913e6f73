// The login dialog in the started program: first user, password outcomes, captcha, remembered
// logins, the phone panel and password recovery.
#include <gtest/gtest.h>

#include <functional>

#include "LoginAs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "core/Unit15.h"
#include "core/Unit16.h"
#include "core/Unit3.h"
#include "platform/os/IniFiles.h"
#include "platform/text/Gbk.h"
#include "platform/text/PasswordHash.h"
#include "shops/Unit6.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::StartedProgram;

using coretest::Pick;

// A user row; `pass` is stored as it is given.
void AddUser(const ProgramFolder& folder, const std::string& user, const std::string& pass, int bz, int index,
             const std::string& sess = "0", const std::string& email = "") {
    // Rights are not passed, so each user made here has the default of all five granted; tests
    // about rights need another way to add the row.
    coretest::AddUser(folder, {.user = user, .pass = pass, .bz = bz, .index = index, .sess = sess, .email = email});
}

// Types a password and presses 确定, answering the message the attempt shows, if any.
void Attempt(StartedProgram& program, TForm15& login, const std::string& password, bool expectMessage = true) {
    // The answer is queued before the click, because the message is shown while the click is still
    // being handled. With expectMessage false nothing is queued, as the attempt is meant to pass
    // silently.
    if (expectMessage) program.Dialogs().AnswerMessage(IDOK);
    login.Edit2->SetText(password);
    login.SpeedButton1->Click();
}

// Reads the column as stored, hash or plain text. A user that does not exist makes at() throw,
// which fails the test instead of comparing an empty string.
std::string StoredPass(const ProgramFolder& folder, const std::string& user) {
    return Query(folder.OrderDb(), "select pass from userid where user=?", {user}).at(0).at(0);
}

// userid is empty here, so the start itself has to create the row. The handler only presses 确定
// without typing, which shows that the prepared box is enough to log in.
TEST(Login, FirstStartCreatesTheMainAccountAndRemembersItsLogin) {
    ProgramFolder folder;
    StartedProgram program(folder);
    bool remembered = false;
    std::string boxText;
    // The handler runs inside Start, so it must be registered first; what it sees is copied to
    // locals and checked once Start has returned.
    program.Dialogs().AnswerModal([&](TCustomForm& form) {
        auto& login = dynamic_cast<TForm15&>(form);
        remembered = login.CheckBox1->Checked();
        boxText = login.Edit2->Text();
        login.SpeedButton1->Click();
    });
    program.Start(false);

    EXPECT_TRUE(remembered);
    EXPECT_NE(boxText, "480957") << "no password goes into the box";
    EXPECT_EQ(Form15->LoginState, 2);
    EXPECT_EQ(Form15->ComboBox1->Text(), "admin");
    // The columns match the checks below: exledit is 0 and RightGranted("exledit") is false, bz is
    // 1 for the main account, and sess is 1 because the box was ticked.
    EXPECT_EQ(Query(folder.OrderDb(),
                    "select user,odedit,mbedit,sysedit,useredit,exledit,bz,\"index\",sess,resess from userid"),
              (qlktest::Rows{{"admin", "1", "1", "1", "1", "0", "1", "1", "1", "0"}}));
    const std::string pass = StoredPass(folder, "admin");
    EXPECT_TRUE(qlk::secure::IsPasswordHash(pass)) << pass;
    EXPECT_TRUE(qlk::secure::VerifyPassword("480957", pass));
    EXPECT_EQ(TIniFile(folder.File("daviz.dba").string()).ReadString("login", "item", ""), "admin");
    EXPECT_TRUE(Form16->RightGranted("odedit"));
    EXPECT_FALSE(Form16->RightGranted("exledit"));
    EXPECT_TRUE(Form16->LoginIsMainAccount());
}

// With a shop in tuser and no user yet, the created user is called 小店 instead of admin.
TEST(Login, TheFirstUserTakesTheCurrentShopsName) {
    ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(),
                     "insert into tuser (用户名,密码,type,lb,sort,ver) values ('小店','1','TB','淘宝',1,1)");
    StartedProgram program(folder);
    program.Start();
    EXPECT_EQ(Query(folder.OrderDb(), "select user from userid"), (qlktest::Rows{{"小店"}}));
}

// Six attempts in one dialog give five messages; only the last, with the right password and
// captcha, passes. The order matters, since the wrong password for main is what brings up the
// captcha that the later attempts must satisfy.
TEST(Login, PasswordOutcomes) {
    ProgramFolder folder;
    AddUser(folder, "main", qlk::secure::HashPassword("secret"), 1, 1);
    AddUser(folder, "empty", "", 0, 2);
    AddUser(folder, "fresh", qlk::secure::HashPassword("480957"), 0, 3);
    StartedProgram program(folder);
    program.Dialogs().AnswerModal([&](TCustomForm& form) {
        auto& login = dynamic_cast<TForm15&>(form);
        EXPECT_FALSE(login.CheckBox1->Checked());
        EXPECT_EQ(login.Edit2->Text(), "");

        Pick(login, "fresh");
        Attempt(program, login, "123456");
        EXPECT_FALSE(login.Edit1->Visible()) << "a user still on the initial password gets a hint, no captcha";

        Pick(login, "empty");
        Attempt(program, login, "abc");
        // With the box ticked an empty password is refused too, so the same message is expected a
        // second time.
        login.CheckBox1->SetChecked(true);
        Attempt(program, login, "");

        Pick(login, "main");
        Attempt(program, login, "wrong");
        EXPECT_TRUE(login.Edit1->Visible());
        EXPECT_EQ(login.Label10->Caption(), "找回密码");
        EXPECT_TRUE(login.Label10->Visible());
        Attempt(program, login, "secret");  // the captcha box is still empty
        login.Label9->Click();
        // The captcha to type is the four characters after the first one: a CaptchaNumber of
        // "912345" would need "1234". It is read after the click on Label9, so it is the value in
        // force at the attempt.
        login.Edit1->SetText(login.CaptchaNumber.substr(1, 4));
        Attempt(program, login, "secret", false);
    });
    program.Start(false);

    EXPECT_EQ(program.Dialogs().MessageTexts(),
              (std::vector<std::string>{"  密码错误，点右侧获取密码按钮，可获取初始密码  ",
                                        "  初始密码为空，无需输入密码！  ", "  初始密码为空，无需输入密码！  ",
                                        "      密码错误！    ", "   验证码错误！  "}));
    EXPECT_EQ(Form15->LoginState, 2);
    EXPECT_EQ(Form15->ComboBox1->Text(), "main");
    // The box was ticked while "empty" was picked, yet sess stays 0 for main: the tick does not
    // carry over to the user picked next.
    EXPECT_EQ(Query(folder.OrderDb(), "select sess,resess from userid where user='main'"), (qlktest::Rows{{"0", "0"}}));
    EXPECT_EQ(Form16->MemTableEh1->RecordCount(), 1) << "after the login the copy holds the logged-in user only";
}

TEST(Login, EmptyPasswordLogsInWithAnEmptyBoxOrTheInitialOneWhenRemembered) {
    // Each round has its own folder and program, so the second does not start from the sess or the
    // password the first one stored.
    for (bool remember : {false, true}) {
        ProgramFolder folder;
        AddUser(folder, "empty", "", 1, 1);
        StartedProgram program(folder);
        program.Dialogs().AnswerModal([&](TCustomForm& form) {
            auto& login = dynamic_cast<TForm15&>(form);
            login.CheckBox1->SetChecked(remember);
            // The text to type depends on the box: unticked, the empty password is entered as it
            // is and sess stays 0; ticked, the initial password is needed and sess becomes 1.
            Attempt(program, login, remember ? "480957" : "", false);
        });
        program.Start(false);
        EXPECT_EQ(Form15->LoginState, 2) << remember;
        EXPECT_EQ(Query(folder.OrderDb(), "select sess from userid"), (qlktest::Rows{{remember ? "1" : "0"}}));
    }
}

// Being remembered takes two things here: sess 1 in the user's row and the name under [login]
// item.
TEST(Login, RememberedUserIsPrefilledWithoutItsPassword) {
    ProgramFolder folder;
    AddUser(folder, "first", qlk::secure::HashPassword("one"), 1, 1);
    AddUser(folder, "clerk", qlk::secure::HashPassword("two"), 0, 2, "1");
    TIniFile(folder.File("daviz.dba").string()).WriteString("login", "item", "clerk");
    StartedProgram program(folder);
    program.Dialogs().AnswerModal([&](TCustomForm& form) {
        auto& login = dynamic_cast<TForm15&>(form);
        EXPECT_EQ(login.ComboBox1->Text(), "clerk");
        EXPECT_TRUE(login.CheckBox1->Checked());
        // The box holds some text that is not the password, so a remembered login shows as filled
        // without giving the password away.
        EXPECT_FALSE(login.Edit2->Text().empty());
        EXPECT_NE(login.Edit2->Text(), "two");
        // Another user's login is not remembered by the box.
        Pick(login, "first");
        EXPECT_FALSE(login.CheckBox1->Checked());
        EXPECT_EQ(login.Edit2->Text(), "");
        // Ticking the box by hand must not fill in anything, because the row of first has sess 0.
        login.CheckBox1->SetChecked(true);
        EXPECT_EQ(login.Edit2->Text(), "");
        // Going back to clerk has to restore the remembered state, as the login is pressed with
        // nothing typed.
        Pick(login, "clerk");
        login.SpeedButton1->Click();
    });
    program.Start(false);
    EXPECT_EQ(Form15->LoginState, 2);
    EXPECT_EQ(Form15->ComboBox1->Text(), "clerk");
    EXPECT_FALSE(Form16->LoginIsMainAccount());
}

TEST(Login, PasswordKeptInTheClearByAnOlderProgramIsHashedAtTheNextLogin) {
    ProgramFolder folder;
    AddUser(folder, "old", "abc123", 1, 1);
    StartedProgram program(folder);
    // No user is picked: the only row is already the selected one.
    program.Dialogs().AnswerModal(
        [&](TCustomForm& form) { Attempt(program, dynamic_cast<TForm15&>(form), "abc123", false); });
    program.Start(false);
    EXPECT_EQ(Form15->LoginState, 2);
    // The row is queried again after the login, so this sees the replaced value; the same password
    // must still verify against it.
    EXPECT_TRUE(qlk::secure::IsPasswordHash(StoredPass(folder, "old")));
    EXPECT_TRUE(qlk::secure::VerifyPassword("abc123", StoredPass(folder, "old")));
}

TEST(Login, PhonePanelRevealsTheInitialPassword) {
    ProgramFolder folder;
    AddUser(folder, "fresh", qlk::secure::HashPassword("480957"), 1, 1);
    StartedProgram program(folder);
    program.Dialogs().AnswerModal([&](TCustomForm& form) {
        auto& login = dynamic_cast<TForm15&>(form);
        // ASSERT returns from this handler only, not from the test; the checks after Start still
        // run.
        ASSERT_TRUE(login.Label10->Visible());
        // The label depends on the stored password: it offers 获取密码 while the hash is still that of
        // the initial one, and 找回密码 after a wrong attempt on a changed one.
        EXPECT_EQ(login.Label10->Caption(), "获取密码");
        login.Label10->Click();
        EXPECT_TRUE(login.Panel8->Visible());
        // Two answers are needed, one for the refusal of the seven-digit number and one for the
        // message that reveals the password.
        program.Dialogs().AnswerMessage(IDOK).AnswerMessage(IDOK);
        login.Edit7->SetText("1380000");
        login.Button1->Click();
        login.Edit7->SetText("13800000000");
        login.Button1->Click();
        EXPECT_FALSE(login.Panel8->Visible());
        EXPECT_EQ(Form6->Edit5->Text(), "13800000000");
        // Nothing is typed into the password box here, so the login also shows that the panel left
        // it ready to use.
        login.SpeedButton1->Click();
    });
    program.Start(false);
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              (std::vector<std::string>{"  请正确输入手机号！  ", "初始密码为：480957"}));
    EXPECT_EQ(Form15->LoginState, 2);
}

// A first start whose account cannot be written says why, naming a full disk, and 确定 then tries
// again and says the same: never that the password is wrong, as no account exists to check it.
TEST(Login, AFirstStartThatCannotCreateTheAccountSaysWhyAndNotThatThePasswordIsWrong) {
    ProgramFolder folder;
    // The trigger makes each insert into userid fail with the text SQLite gives for a full disk,
    // so the case can be tested without filling one.
    qlktest::Execute(
        folder.OrderDb(),
        "create trigger full before insert on userid begin select raise(fail,'database or disk is full'); end");
    StartedProgram program(folder);
    // Both answers are queued before Start: one message comes from the failed creation at the
    // start, the other from the retry on 确定.
    program.Dialogs().AnswerMessage(IDOK).AnswerMessage(IDOK);
    program.Dialogs().AnswerModal([&](TCustomForm& form) {
        auto& login = dynamic_cast<TForm15&>(form);
        // This is the password a created account would have, so a complaint about it could only
        // come from checking against a missing row.
        login.Edit2->SetText("480957");
        login.SpeedButton1->Click();
        login.SpeedButton5->Click();
    });
    program.Start(false);
    const std::string full = "磁盘空间不足，无法创建登录账号，请清理数据文件所在的磁盘后重试！";
    EXPECT_EQ(program.Dialogs().MessageTexts(), (std::vector<std::string>{full, full}));
    EXPECT_EQ(Form15->LoginState, 0);
}

// LoginState stays 0, where a finished login gives 2, and the main window is left with no width.
TEST(Login, ExitEndsTheProgramWithoutLoggingIn) {
    ProgramFolder folder;
    StartedProgram program(folder);
    program.Dialogs().AnswerModal([](TCustomForm& form) { dynamic_cast<TForm15&>(form).SpeedButton5->Click(); });
    program.Start(false);
    EXPECT_EQ(Form15->LoginState, 0);
    EXPECT_TRUE(qlk::core::EndRequested());
    EXPECT_EQ(Form1->Width(), 0);
}

TEST(Login, AShopWithoutTokenIsOfferedTheAuthorisationWithTheTokenFromTheServer) {
    ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(),
                     "insert into tuser (用户名,密码,type,lb,sort,ver,sess) values ('淘宝店','1','TB','淘宝',1,1,'')");
    StartedProgram program(folder);
    // The reply has blanks around the token and an ampersand inside it. It is scripted before
    // Start, which makes the one request.
    program.Server().Script("/qlkdesk/mytoken.jsp", " acc&ref ");
    program.Start();
    EXPECT_TRUE(program.AuthorisationOffered());
    EXPECT_EQ(program.Server().RequestsTo("/qlkdesk/mytoken.jsp").size(), 1u);
    EXPECT_EQ(Form1->ADOTable1->FieldByName("用户名")->AsString(), "淘宝店");

    // The dialog opens from the timer, once, prepared for the shop: with a token the button
    // that fetches one is not offered.
    bool prepared = false;
    // Registered only after Start, so this handler answers the authorisation dialog and not the
    // login.
    program.Dialogs().AnswerModal([&](TCustomForm& form) {
        prepared = !Form6->Panel13->Visible();
        form.SetModalResult(mrOk);
    });
    // The handler is called directly instead of waiting for the timer. Enabling the timer first
    // gives the last check its meaning: the handler must switch it off, or the dialog would open
    // again.
    Form15->Timer1->SetEnabled(true);
    Form15->Timer1Timer(Form15->Timer1);
    EXPECT_EQ(program.Dialogs().ModalForms().back(), "Form6");
    EXPECT_TRUE(prepared);
    EXPECT_FALSE(Form15->Timer1->Enabled());
}

// Shared by the recovery tests: a main account with a mail address, and a program that can be
// replaced while its folder stays.
class Recovery : public ::testing::Test {
protected:
    Recovery() {
        AddUser(folder, "boss", qlk::secure::HashPassword("secret"), 1, 1, "0", "boss@example.com");
        Restart();
    }
    // Starts the program; `steps` runs in the login after a wrong password brought up the
    // captcha and 找回密码, and the login then ends with the exit button.
    void Run(const std::function<void(TForm15&)>& steps) {
        // Capturing steps by reference works because the handler runs within Start, before Run
        // returns. The exit button ends the dialog, so these tests never log in.
        program->Dialogs().AnswerModal([&](TCustomForm& form) {
            auto& login = dynamic_cast<TForm15&>(form);
            Attempt(*program, login, "wrong");
            steps(login);
            login.SpeedButton5->Click();
        });
        program->Start(false);
    }
    // One complete recovery. The captcha is read anew each time, and Form3 is hidden so that the
    // next round does not find it open. A caller who expects a refusal must queue the answer to
    // its message first.
    void Recover(TForm15& login) {
        login.Edit1->SetText(login.CaptchaNumber.substr(1, 4));
        login.Label10->Click();
        Form3->Hide();
    }
    // A new run on the same folder, whose mail posts answer `reply`.
    void Restart(qlktest::FakeReply reply = {.body = "ok"}) {
        // The old program is destroyed before the new one is built, so that two never work on the
        // same folder. The new one brings its own server, so the script is set again and its
        // request list starts empty.
        program.reset();
        program = std::make_unique<StartedProgram>(folder);
        program->Server().Script("/notebsv.php", reply);
    }
    // Declared before program on purpose: members are destroyed in reverse order, so the program
    // ends while its folder still exists.
    ProgramFolder folder;
    std::unique_ptr<StartedProgram> program;
};

TEST_F(Recovery, MailsFourDigitsAndStoresThemAsTheNewPassword) {
    Run([&](TForm15& login) {
        // Two answers for two refusals, the empty captcha and the wrong "x"; the third click has
        // the right captcha and shows Form3 instead of a message.
        program->Dialogs().AnswerMessage(IDOK).AnswerMessage(IDOK);
        login.Label10->Click();  // empty captcha
        login.Edit1->SetText("x");
        login.Label10->Click();
        login.Edit1->SetText(login.CaptchaNumber.substr(1, 4));
        login.Label10->Click();
        EXPECT_TRUE(Form3->Visible());
        EXPECT_EQ(Form3->Caption(), "密码已发送至您的电子邮箱boss@example.com！");
        EXPECT_TRUE(Form3->Button1->Visible());
        Form3->Button1->Click();
    });
    EXPECT_EQ(program->Dialogs().MessageTexts(),
              (std::vector<std::string>{"      密码错误！    ", "   请输入验证码！  ", "   验证码错误！  "}));
    const auto mails = program->Server().RequestsTo("/notebsv.php");
    ASSERT_EQ(mails.size(), 1u);
    // The post is sent in GBK, so it is converted before it is compared with the UTF-8 literals
    // below.
    const std::string body = qlk::gbk::ToUtf8(mails[0].body);
    const std::string prefix = "val=6&username=boss@example.com&textarea=您的随机密码是：";
    // rfind from position 0 can match only at the start, so this means "begins with". It is an
    // ASSERT because the cuts below count from the end of the prefix.
    ASSERT_EQ(body.rfind(prefix, 0), 0u) << body;
    // The password is random, so it is taken from the mail: "…是：4821,登录后…" would give "4821" and
    // leave the rest for the next check.
    const std::string digits = body.substr(prefix.size(), 4);
    EXPECT_EQ(body.substr(prefix.size() + 4), ",登录后请尽快修改密码。");
    // Ties the two halves together: the digits that were mailed must be those now stored as a
    // hash.
    EXPECT_TRUE(qlk::secure::VerifyPassword(digits, StoredPass(folder, "boss"))) << digits;
}

TEST_F(Recovery, AFailedPostChangesNothingAndLeavesNoBusyWindow) {
    // Replaces the program built by the constructor, whose mail posts would succeed.
    Restart({.status = 500});
    // Compared as the raw column afterwards, so even a new hash of the same password would count
    // as a change.
    const std::string before = StoredPass(folder, "boss");
    Run([&](TForm15& login) {
        program->Dialogs().AnswerMessage(IDOK);
        login.Edit1->SetText(login.CaptchaNumber.substr(1, 4));
        login.Label10->Click();
        EXPECT_FALSE(Form3->Visible());
    });
    EXPECT_EQ(program->Dialogs().MessageTexts().back(), "网络连接失败！");
    EXPECT_EQ(StoredPass(folder, "boss"), before);
}

// Three recoveries in the first run and two in the second make five, and the sixth is refused. A
// count kept only in memory would stand at two by then and let it through, so the count has to
// outlive the program.
TEST_F(Recovery, FiveADayAlsoAcrossARestart) {
    Run([&](TForm15& login) {
        for (int i = 0; i < 3; ++i) Recover(login);
    });
    Restart();
    Run([&](TForm15& login) {
        Recover(login);
        Recover(login);
        program->Dialogs().AnswerMessage(IDOK);
        Recover(login);
    });
    EXPECT_EQ(program->Dialogs().MessageTexts().back(), "已超过今天最大找回次数！");
    // Only the second program's server is asked, so the three earlier mails are not in this count;
    // the refused attempt must not have posted.
    EXPECT_EQ(program->Server().RequestsTo("/notebsv.php").size(), 2u);
}

}  // namespace
