// The shop management window: adding and re-authorising shops through the authorisation window,
// deleting shops, marking accounts in the grid and the closing update.
#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "core/Unit16.h"
#include "shops/Unit31.h"
#include "shops/Unit6.h"

namespace {

using shopstest::ShopFixture;

// What the authorisation window showed while it was up.
struct Shown {
    // Drives the shop management window, Form31, by clicking its buttons and grid cells, and
    // checks the messages, the authorisation window and the rows stored in tuser. The grid works
    // on the current row of Form1->ADOTable1, so a test picks that row before it clicks. Modal
    // windows and messages are answered from a queue that has to be filled before the click that
    // opens them. What the authorisation window showed is copied into Shown while it is up and
    // compared after it has closed.
    bool modal = false;
    bool interfaceChoice = false, couriers = false, grantRow = false, activationRow = false;
    std::string senderName, senderAddress;
};

// Shares the steps of the window tests: starting with Form31 shown, choosing the grid's row,
// answering the authorisation window and clicking a cell as a user would.
class ShopWindow : public ShopFixture {
protected:
    void StartWith(const std::vector<std::string>& tabs = {"T淘宝"}) {
        Start(tabs);
        Form31->Show();
    }
    // Makes the grid's current row the account row named `name`.
    static void Pick(const std::string& name) {
        // A failed ASSERT leaves only this function. The test goes on with the row that was
        // current before, so later failures may just follow from this one.
        ASSERT_TRUE(Form1->ADOTable1->Locate("用户名", Variant(name))) << name;
    }
    // Answers the next showing of the authorisation window by looking at it and closing it.
    void ExpectAuthorisationWindow(Shown& shown) {
        // The handler keeps a reference to shown and runs during a later click, so the caller's
        // variable must live until the window has closed. The values are listed in the order of
        // the members of Shown; a new member has to be added in both places.
        program_.Dialogs().AnswerModal([&shown](TCustomForm& form) {
            auto& f = dynamic_cast<TForm6&>(form);
            shown = {true,
                     f.RadioGroup2->Visible(),
                     f.RadioGroup3->Visible() && f.RadioGroup4->Visible(),
                     f.Panel13->Visible(),
                     f.Panel14->Visible(),
                     f.Edit4->Text(),
                     f.Edit3->Text()};
            // Cancelling ends the modal loop without authorising anything, so the click in the
            // test can return.
            form.SetModalResult(mrCancel);
        });
    }
    std::vector<std::string> Messages() { return program_.Dialogs().MessageTexts(); }
    // A click of the user on a cell of the grid; on the check box of a check box column.
    static void ClickCell(const std::string& account, int column) {
        // The row has to be current first, because its RecNo gives the position of the cell below.
        Pick(account);
        QTableView* view = Form31->DBGridEh1->View();
        // RecNo counts from 1 and the rows of the model from 0.
        const QRect cell = view->visualRect(view->model()->index(Form1->ADOTable1->RecNo() - 1, column));
        QPoint at = cell.center();
        // A check box reacts on its indicator, not on the whole cell, so the style is asked where
        // it draws the indicator within the cell's rectangle.
        if (Form31->DBGridEh1->Columns()->Items(column)->Checkboxes()) {
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.rect = cell;
            option.features = QStyleOptionViewItem::HasCheckIndicator;
            at = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
        }
        // Qt expects the left button among the pressed buttons on the press and no longer on the
        // release. sendEvent delivers both at once, so the effect of the click is there when the
        // function returns.
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
    }
};

struct AddCase {
    const char* kind;
    // Runs after the start and deletes the shops of the kind, so that the shop being added is the
    // first one.
    const char* firstOfKindSetup;  // "" keeps the fixture's shops of every kind
    bool opens;
    bool couriers;
};

class AddShop : public ShopWindow, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddShop, OpensTheAuthorisationWindowForTheMarketplacesServed) {
    const AddCase& c = GetParam();
    StartWith();
    if (*c.firstOfKindSetup) Change(c.firstOfKindSetup);
    // 线下号 is in the table in every case, since the setups delete only TB or PIN_DUO_DUO rows.
    Pick("线下号");
    Form31->SpeedButton1->Click();
    EXPECT_TRUE(Form31->Panel1->Visible());
    Form31->ComboBox1->SetText(c.kind);
    Shown shown;
    // Exactly one answer is queued, for the window or for the refusal, and it has to be there
    // before SpeedButton4 is clicked.
    if (c.opens)
        ExpectAuthorisationWindow(shown);
    else
        program_.Dialogs().AnswerMessage();
    Form31->SpeedButton4->Click();
    EXPECT_EQ(shown.modal, c.opens);
    if (c.opens) {
        EXPECT_FALSE(shown.interfaceChoice);
        EXPECT_EQ(shown.couriers, c.couriers) << "the first shop of its kind opens its e-waybill service too";
        EXPECT_TRUE(shown.grantRow);
        EXPECT_FALSE(shown.activationRow);
        EXPECT_FALSE(Form31->Panel1->Visible());
    } else {
        EXPECT_EQ(Messages(), std::vector<std::string>{"暂未提供，可从商家后台批量导出后再订单导入！"});
    }
}

// 天猫 expects no couriers although the fixture's 天猫 shop is only one of several: it shares the type
// TB with the 淘宝 shops. With the TB rows deleted, 淘宝 expects them.
INSTANTIATE_TEST_SUITE_P(Kinds, AddShop,
                         ::testing::Values(AddCase{"淘宝", "", true, false}, AddCase{"天猫", "", true, false},
                                           AddCase{"拼多多", "", true, false},
                                           AddCase{"淘宝", "delete from tuser where type='TB'", true, true},
                                           AddCase{"拼多多", "delete from tuser where type='PIN_DUO_DUO'", true, true},
                                           AddCase{"阿里巴巴", "", false, false}, AddCase{"楚楚街", "", false, false},
                                           AddCase{"抖音", "", false, false}));

TEST_F(ShopWindow, OpeningAnAccountPreparesTheActivationRowAndTheSender) {
    StartWith();
    Pick("拼店");
    // Emptied so that the address seen in the window must have been filled in from the row of 拼店.
    Form6->Edit3->SetText("");
    Shown shown;
    ExpectAuthorisationWindow(shown);
    Form31->SpeedButton7->Click();
    EXPECT_TRUE(shown.modal);
    EXPECT_TRUE(shown.couriers);
    EXPECT_TRUE(shown.activationRow);
    EXPECT_FALSE(shown.grantRow);
    EXPECT_FALSE(shown.interfaceChoice) << "no interface choice inside shop management";
    EXPECT_EQ(shown.senderName, "赵六");
    EXPECT_EQ(shown.senderAddress, "体育西路4号");

    // The choice of interface depends on whether shop management is open, so it is hidden before
    // the same window is opened from Form1.
    Form31->Hide();
    ExpectAuthorisationWindow(shown);
    Form1->SpeedButton7->Click();  // 设置电子面单
    EXPECT_TRUE(shown.interfaceChoice) << "from the main window the interface can be chosen";
    EXPECT_EQ(shown.senderAddress, "体育西路4号") << "a filled sender stays";
}

TEST_F(ShopWindow, LocalShopIsRefusedAnAccountOfItsOwn) {
    StartWith();
    Pick("admin");
    // Two answers, one for each button; both buttons refuse with a text of their own.
    program_.Dialogs().AnswerMessage().AnswerMessage();
    Form31->SpeedButton7->Click();
    Form31->SpeedButton5->Click();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"请使用线上店铺电子面单！",
                                                    "请使用线上店铺电子面单！开通线上店铺电子面单后关联这个店铺。"}));
}

TEST_F(ShopWindow, ReauthorisingAShopAddsItAgainOfItsKind) {
    StartWith();
    Pick("拼店");
    Shown shown;
    ExpectAuthorisationWindow(shown);
    Form31->SpeedButton5->Click();
    EXPECT_TRUE(shown.modal);
    EXPECT_EQ(Form31->ComboBox1->Text(), "拼多多");
    EXPECT_TRUE(shown.grantRow);
}

TEST_F(ShopWindow, ReauthorisingAnOfflineAccountOffersCouriersToAMainAccountOnly) {
    StartWith();
    // Without online shops the offline account itself can be authorised. What then decides on the
    // couriers is its 密码: 1 offers them, 0 does not.
    Change("delete from tuser where type in ('TB','PIN_DUO_DUO')");
    for (const char* password : {"1", "0"}) {
        Change(std::string("update tuser set 密码='") + password + "' where 用户名='线下号'");
        Pick("线下号");
        Shown shown;
        ExpectAuthorisationWindow(shown);
        Form31->SpeedButton5->Click();
        EXPECT_TRUE(shown.modal);
        EXPECT_TRUE(shown.grantRow);
        EXPECT_FALSE(shown.activationRow);
        EXPECT_EQ(shown.couriers, std::string(password) == "1");
    }
}

struct DeleteCase {
    const char* account;
    int answer;  // 0: no question expected
    const char* message;
    bool deleted;
};

class DeleteShop : public ShopWindow, public ::testing::WithParamInterface<DeleteCase> {};

// Messages must match exactly and in order, so a case with no answer also proves that no question
// was asked before the refusal.
TEST_P(DeleteShop, OnlyOneOfSeveralOnlineShopsOfAKindGoes) {
    const DeleteCase& c = GetParam();
    StartWith();
    Pick(c.account);
    if (c.answer) program_.Dialogs().AnswerMessage(c.answer);
    if (*c.message) program_.Dialogs().AnswerMessage();
    Form31->SpeedButton2->Click();
    std::vector<std::string> expected;
    if (c.answer) expected.push_back("确定要删除该店铺吗？");
    if (*c.message) expected.push_back(c.message);
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(Stored(c.account, "用户名") == "<none>", c.deleted);
}

// 拼店 is the only shop of its type and is refused. 散店 is one of several TB rows, so the question
// comes, and only IDYES removes it.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteShop,
                         ::testing::Values(DeleteCase{"线下号", 0, "线下店铺无法删除！", false},
                                           DeleteCase{"拼店", 0, "有多个同类线上店铺时才可删除！", false},
                                           DeleteCase{"admin", 0, "有多个同类线上店铺时才可删除！", false},
                                           DeleteCase{"散店", IDNO, "", false}, DeleteCase{"散店", IDYES, "", true}));

TEST_F(ShopWindow, DeletionMakesTheShopAtTheSameListPositionCurrent) {
    StartWith();
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "子店");
    const int position = Form1->ADOQuerya->RecNo();
    // The shop list and the grid are separate datasets: the lookup chose the current shop, and
    // this chooses the row to delete.
    Pick("子店");
    program_.Dialogs().AnswerMessage(IDYES);
    Form31->SpeedButton2->Click();
    EXPECT_EQ(Form1->ADOQuerya->RecNo(), position);
    const std::string current = Form1->ADOQuerya->FieldByName("用户名")->AsString();
    // 散店 followed 子店 in the list and moves up into its place, so an unchanged RecNo now means
    // another shop.
    EXPECT_EQ(current, "散店");
    EXPECT_EQ(Form1->Edit1->Text(), "王五") << "the settings page shows the shop now current";
    EXPECT_EQ(Form1->DBLookupComboBox1->KeyValue().ToString(), current);
}

TEST_F(ShopWindow, DeletingNeedsTheOrderRight) {
    StartWith();
    Form1->ADOConnection2->Execute("update userid set odedit=0");
    // The rights were read before the update, so they have to be loaded again to take effect.
    Form16->LoadLoginRights();
    Pick("散店");
    // One answer is enough, as the missing right is reported before the question about deleting.
    program_.Dialogs().AnswerMessage();
    Form31->SpeedButton2->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"无此权限，请用主账号登录！"});
    EXPECT_EQ(Stored("散店", "用户名"), "散店");
}

TEST_F(ShopWindow, CheckBoxMakesTheRowItsOwnAccountOrNone) {
    StartWith();
    // 子店 starts with 密码 0, cp 0 and the shopid 淘宝店. Ticking has to replace the linked account with
    // its own name as well as set both marks.
    ClickCell("子店", 3);
    EXPECT_EQ(Stored("子店", "密码"), "1");
    EXPECT_EQ(Stored("子店", "shopid"), "子店");
    EXPECT_EQ(Stored("子店", "cp"), "1");

    ClickCell("淘宝店", 3);
    EXPECT_EQ(Stored("淘宝店", "密码"), "0");
    // Unticking stores an empty shopid, not a null. The closing update treats the two differently,
    // so they must not be exchanged.
    EXPECT_EQ(Stored("淘宝店", "shopid"), "");
    EXPECT_EQ(Stored("淘宝店", "cp"), "0");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ShopWindow, LocalShopKeepsItsBoxClearedOnceATaobaoShopExists) {
    StartWith();
    program_.Dialogs().AnswerMessage();
    ClickCell("admin", 3);
    EXPECT_EQ(Messages(), std::vector<std::string>{"请添加或选择一个线上店铺电子面单！"});
    EXPECT_EQ(Stored("admin", "cp"), "0") << "the box shows what is stored";
    EXPECT_EQ(Stored("admin", "密码"), "0");
    EXPECT_FALSE(Form1->ADOTable1->FieldByName("cp")->AsBoolean());

    // 拼店 is still there, so it is the TB shops alone that keep the local shop from holding an
    // account.
    Change("delete from tuser where type='TB'");
    ClickCell("admin", 3);
    EXPECT_EQ(Stored("admin", "cp"), "1") << "without Taobao shops the local shop may hold the account";
    EXPECT_EQ(Stored("admin", "shopid"), "admin");
}

TEST_F(ShopWindow, FailedMarkingIsReportedAndTheRowReread) {
    StartWith();
    // Made after the start so that it affects the marking alone. It refuses updates that set 密码,
    // which leaves the ticked box in the grid ahead of the stored row until the row is read again.
    qlktest::Execute(
        folder_.OrderDb(),
        "create trigger refuse_marking before update of 密码 on tuser begin select raise(abort,'locked'); end");
    program_.Dialogs().AnswerMessage();
    ClickCell("子店", 3);
    EXPECT_EQ(Messages(), std::vector<std::string>{"店铺设置未能保存，请稍后再试！"});
    EXPECT_EQ(Stored("子店", "cp"), "0");
    EXPECT_EQ(Form1->ADOTable1->FieldByName("密码")->AsString(), "0");
    EXPECT_FALSE(Form1->ADOTable1->FieldByName("cp")->AsBoolean());
}

TEST_F(ShopWindow, LinkedAccountColumnOffersTheMainAccounts) {
    StartWith();
    // The click makes 散店 current and lets the column offer its list before the list is read.
    ClickCell("散店", 4);
    const TStringList& offered = *Form31->DBGridEh1->Columns()->Items(4)->PickList();
    std::vector<std::string> names;
    for (int i = 0; i < offered.Count(); ++i) names.push_back(offered.Strings(i));
    // These are the fixture's rows with 密码 1, in table order; kinds are mixed, so 散店 is offered
    // the Pinduoduo and offline accounts too.
    EXPECT_EQ(names, (std::vector<std::string>{"淘宝店", "拼店", "线下号"}));
}

TEST_F(ShopWindow, ClosingClearsRowsWithoutAccountAndMakesTheShopsAccountCurrent) {
    StartWith({"T淘宝", "T拼多多中通"});
    // Both rows get the marks of a main account but differ in shopid: 散店 has a null one from the
    // fixture and 子店 an empty one. Only the first may be cleared on closing.
    Change(
        "update tuser set cp=1,密码='1' where 用户名 in ('散店','子店');update tuser set shopid='' where 用户名='子店'");
    qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "拼店");
    // Moves the account table away from 拼店, so that finding it there afterwards shows that closing
    // brought it back.
    Pick("淘宝店");
    // A wrong mode on purpose; the 4 below then has to come from the closing update.
    Form1->ProviderMode = 0;
    Form31->Image2->Click();
    EXPECT_FALSE(Form31->Visible());
    EXPECT_EQ(Stored("散店", "cp"), "0");
    EXPECT_EQ(Stored("散店", "密码"), "0");
    // An empty account name is not a missing one: that row keeps its marking.
    EXPECT_EQ(Stored("子店", "cp"), "1");
    EXPECT_EQ(Stored("子店", "密码"), "1");
    EXPECT_EQ(Stored("淘宝店", "cp"), "1");
    EXPECT_EQ(Account(), "拼店");
    EXPECT_EQ(Form1->TabControl1->TabIndex(), 1);
    EXPECT_EQ(Form1->ProviderMode, 4);
    EXPECT_EQ(Form1->DBLookupComboBox1->KeyValue().ToString(), "拼店");
}

}  // namespace
