// 保存 of the sender group: the shop's row and the one row that shares its sender.
#include <gtest/gtest.h>

#include "ShopFixture.h"

namespace {

using shopstest::ShopFixture;

// Checks what saving the sender boxes writes to tuser and what the window shows afterwards. A test
// starts the program on the fixture's shops, picks one in the settings page, fills boxes and
// clicks SpeedButton9, then reads order.dba directly and compares it with the form. Depending on
// CheckBox56 and the accounts, the save also writes one related row, and then both rows are stored
// or neither is. Start has to run first, because it inserts the shops the helpers choose from.
class SenderSave : public ShopFixture {
protected:
    // Chooses `shop` in the settings page, types a new sender and saves.
    void SaveFor(const std::string& shop) {
        // The shop has to be chosen before the typing, since a switch loads the boxes from the
        // shop's row and would overwrite the new name.
        qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, shop);
        Form1->Edit1->SetText("新寄件人");
        Form1->Edit6->SetText("签名");
        Form1->Edit11->SetText("始发地");
        // Set by hand, so that a 0 read after the save shows that the save itself cleared it.
        Form1->SenderEdited = 1;
        Form1->SpeedButton9->Click();
    }
    std::vector<std::string> RowsWithNewSender() const {
        std::vector<std::string> names;
        // The order is that of insertion, so an expected list names 淘宝店 before 子店 even when 子店 was
        // the shop chosen.
        for (const auto& row :
             qlktest::Query(folder_.OrderDb(), "select 用户名 from tuser where 姓名='新寄件人' order by rowid"))
            names.push_back(row[0]);
        return names;
    }
};

struct RelatedCase {
    const char* name;
    const char* shop;
    const char* setup;  // statement on order.dba after the start
    bool ownSender;     // 不同店铺分别打印寄件人信息
    std::vector<std::string> saved;
};

void PrintTo(const RelatedCase& c, std::ostream* out) { *out << c.name; }

class SenderRelatedRow : public SenderSave, public ::testing::WithParamInterface<RelatedCase> {};

TEST_P(SenderRelatedRow, SavesTheShopAndTheRowSharingItsSender) {
    const RelatedCase& c = GetParam();
    Start({"T淘宝"});
    if (*c.setup) Change(c.setup);
    Form1->CheckBox56->SetChecked(c.ownSender);
    SaveFor(c.shop);
    EXPECT_EQ(RowsWithNewSender(), c.saved);
    EXPECT_EQ(Form1->ADOQuerya->FieldByName("用户名")->AsString(), c.shop) << "the list stays on the shop";
    EXPECT_EQ(Form1->SenderEdited, 0);
    EXPECT_EQ(Stored(c.shop, "签名"), "签名");
    for (const std::string& row : c.saved)
        if (row != c.shop) {
            // The fixture gives no row a 始发地, so a null here shows that the save left the column
            // of the related row alone.
            EXPECT_EQ(Stored(row, "始发地"), "<null>") << "签名 and 始发地 stay the shop's own";
        }
}

// 子店 has the shopid 淘宝店, so an unticked CheckBox56 saves both rows and a ticked one saves 子店
// alone. 淘系店铺 and 淘宝店 are written together even when it is ticked. The offline case expects 拼店,
// although 淘宝店 stands earlier in the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, SenderRelatedRow,
    ::testing::Values(
        RelatedCase{"ShopPrintsTheSenderOfItsAccount", "子店", "", false, {"淘宝店", "子店"}},
        RelatedCase{"OwnSenderPerShopTouchesOnlyTheShop", "子店", "", true, {"子店"}},
        RelatedCase{"ShopWithoutShopidWritesTheFirstAccountOfItsKind", "散店", "", false, {"淘宝店", "散店"}},
        RelatedCase{"RowOfAllTaobaoShopsWritesItsAccount", "淘系店铺", "", true, {"淘系店铺", "淘宝店"}},
        RelatedCase{"MainAccountKeepsTheRowOfAllItsShops", "淘宝店", "", true, {"淘系店铺", "淘宝店"}},
        RelatedCase{"SoleAccountOfItsKindWritesOnlyItself", "拼店", "", false, {"拼店"}},
        RelatedCase{"OfflineRowWithoutShopidWritesTheFirstAccount",
                    "线下号",
                    "update tuser set 密码='0',shopid=null,cp=0 where 用户名='线下号'",
                    false,
                    {"拼店", "线下号"}},
        RelatedCase{
            "EmptyPasswordIsNoMainAccount", "拼店", "update tuser set 密码='' where 用户名='拼店'", true, {"拼店"}}),
    [](const ::testing::TestParamInfo<RelatedCase>& info) { return info.param.name; });

TEST_F(SenderSave, EmptyAddressIsSavedAs1201AndPhonesJoinWithOneBlank) {
    Start({"T淘宝"});
    Form1->CheckBox56->SetChecked(true);
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "散店");
    struct {
        const char* fixed;
        const char* mobile;
        const char* phone;
    } cases[] = {{"0571-1", "138", "0571-1 138"}, {"", "138", "138"}, {"0571-1", "", "0571-1"}, {"", "", ""}};
    for (const auto& c : cases) {
        // A save puts 1201 into this box, so it has to be emptied again for each pair of phones.
        Form1->Edit3->SetText("");
        Form1->Edit4->SetText(c.fixed);
        Form1->Edit10->SetText(c.mobile);
        Form1->SpeedButton9->Click();
        EXPECT_EQ(Stored("散店", "电话"), c.phone) << c.fixed << "|" << c.mobile;
    }
    EXPECT_EQ(Form1->Edit3->Text(), "1201");
    EXPECT_EQ(Stored("散店", "address"), "1201");
    EXPECT_EQ(Stored("散店", "地址"), "上海市上海市黄浦区1201");
}

TEST_F(SenderSave, AccountTableShowsTheSavedValuesAtTheSameRow) {
    Start({"T淘宝"});
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "子店");
    // Choosing 子店 puts ADOTable1 on its account 淘宝店, so the website read below comes from the
    // related row, not from the row of 子店.
    const int accountRow = Form1->ADOTable1->RecNo();
    Form1->Edit7->SetText("http://new.example");
    Form1->SpeedButton9->Click();
    EXPECT_EQ(Form1->ADOTable1->RecNo(), accountRow);
    EXPECT_EQ(Form1->ADOTable1->FieldByName("网址")->AsString(), "http://new.example");
}

TEST_F(SenderSave, FailureOnTheRelatedRowLeavesBothRowsAsTheyWere) {
    // The trigger refuses updates of 淘宝店 alone. 子店 could still be written, so an unchanged 子店
    // shows that the two updates stand or fall together.
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger refuse_account before update on tuser when old.用户名='淘宝店' "
                     "begin select raise(abort,'locked'); end");
    Start({"T淘宝"});
    program_.Dialogs().AnswerMessage(IDOK);
    SaveFor("子店");
    EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{"寄件信息未能保存，请稍后再试！"});
    EXPECT_TRUE(RowsWithNewSender().empty()) << "the shop's row is not saved alone";
    EXPECT_EQ(Form1->Edit1->Text(), "新寄件人") << "what was typed stays to be saved again";
    EXPECT_EQ(Form1->ADOQuerya->FieldByName("用户名")->AsString(), "子店");
    EXPECT_EQ(Form1->ADOQuerya->FieldByName("姓名")->AsString(), "李四");
    EXPECT_NE(Form1->SenderEdited, 0);
}

}  // namespace
