// Reveal of masked recipient data from the order grid's edit buttons and the detail window's
// buttons, against the fake maker's proxy and receiver-decryption service.
#include <gtest/gtest.h>

#include "OrderRows.h"
#include "contents/Unit7.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "orders/domain/OrderTable.h"
#include "platform/text/Gbk.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::Query;
using qlktest::Rows;
using qlktest::Today;
using qlktest::WaitingLine;
using Texts = std::vector<std::string>;

// Serves both to script the fake server's answer and to find the requests that reached it.
constexpr const char* kTaobaoPath = "/qlkdata/qk/oaiddecrypt.jsp";
// Shown when a Taobao reply holds nothing for the button pressed: an error reply in the grid, or
// in the detail window a reply without the wanted part.
constexpr const char* kDeclined =
    "此版本实际打印数据为明文，暂不支持查看明文，可通过纸质打印或选择XPS等虚拟打印机打印进行查看。";

// Two orders with the same masked recipient, TB1 with an oaid and P1 without, are revealed under
// different shops. The tests compare three places: the grid row (Shown), the stored row
// (Recipient) and what the server was asked (Bodies). Plain data may appear in the first but must
// not reach the second.
class Reveal : public ::testing::Test {
protected:
    Reveal() {
        // Each shop has its own sess, which comes back as sess= in the request, so a body shows
        // which shop asked.
        qlktest::Execute(
            folder_.OrderDb(),
            "insert into tuser (用户名, 密码, type, lb, sort, sess) values "
            "('店A', '0', 'TB', '淘宝', 1, 'token-A'), ('店P', '0', 'PIN_DUO_DUO', '拼多多', 2, 'token-P'),"
            "('店X', '0', 'TB', '线下', 3, 'token-X')");
        const qlktest::Columns masked = {
            {"姓名", "王**"},     {"电话", "138****0005"}, {"地址", "广东省深圳市南山区****"},
            {"省", "广东省"},     {"城市", "深圳市"},      {"区", "南山区"},
            {"town", "粤海街道"}, {"手机", "138****0005"}, {"固话", "0755-****"},
            {"详细地址", "****"}};
        // Puts the order's own columns before the shared masked ones. WaitingLine lets the later
        // of two equal names win, so a masked column passed in here would be overwritten by the
        // shared value.
        auto with = [&masked](qlktest::Columns more) {
            more.insert(more.end(), masked.begin(), masked.end());
            return more;
        };
        // The plus in the oaid is there to show that the request escapes it.
        InsertOrderRow(folder_.OrderDb(),
                       WaitingLine("TB1", with({{"oaid", "OAID+1"}, {"pay_time", Today("12:00:00")}})));
        InsertOrderRow(folder_.OrderDb(), WaitingLine("P1", with({{"pay_time", Today("11:00:00")}})));
        // P1 has no addr, so its address must come from addrs. TB1 has only a name ciphertext,
        // needed when it is revealed under the Pinduoduo shop.
        qlktest::Execute(folder_.OrderDb(),
                         "insert into recent (tid, tname, phon, addr, addrs) values "
                         "('P1', '~name+1/2=~', '~phone~', '', '~addrs==~'), ('TB1', '~tb~', '', '', '')");
    }
    // Orders have to be in the file before this call, as the grid is searched for them straight
    // after the start. A failed ASSERT leaves only this helper, and the test body goes on.
    void Start(const char* shop, const char* order) {
        program_.Start();
        ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant(shop)));
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(order)));
    }
    // Presses the edit button of the grid column of `field`.
    void PressGrid(const char* field) {
        // Finds the column by its field name, so the order of the columns doesn't matter, and
        // calls the handler directly; what it throws therefore reaches the test.
        TDBGridColumnsEh& columns = *Form1->DBGridEh1->Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.Items(i)->FieldName() == field) return columns.Items(i)->EditButtons(0)->OnClick(nullptr);
        FAIL() << "no column " << field;
    }
    Rows Recipient(const char* orderNo) {
        // Reads the file itself and not the grid, which is how a test tells a value merely shown
        // from one stored.
        return Query(folder_.OrderDb(), "select 姓名, 电话, 地址 from shou where 订单号=?", {orderNo});
    }
    // The grid row's recipient.
    static Rows Shown() {
        // Wrapped as a list of one row so that it compares directly with what Recipient returns.
        TMemTableEh& grid = *Form1->MemTableEh1;
        return {{grid.FieldByName("姓名")->AsString(), grid.FieldByName("电话")->AsString(),
                 grid.FieldByName("地址")->AsString()}};
    }
    Texts Bodies(const std::string& path) {
        Texts bodies;
        // The bodies are converted from GBK so that they compare with the UTF-8 literals of the
        // tests.
        for (const auto& request : program_.Server().RequestsTo(path)) bodies.push_back(qlk::gbk::ToUtf8(request.body));
        return bodies;
    }

    // Declared before program_, which is built on it and must be destroyed first.
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

TEST_F(Reveal, TaobaoGridButtonsWriteWhatTheReplyCarries) {
    struct Case {
        const char* reply;
        Rows stored;
        const char* message;
    };
    const Rows masked = {{"王**", "138****0005", "广东省深圳市南山区****"}};
    // The fields are accepted inside a receiver object or at the top level. What a reply lacks is
    // not treated alike: without a detail the masked address stays, but without phone and mobile
    // the phone becomes empty, as in the case with the quoted name. An error reply changes
    // nothing.
    const Case cases[] = {
        {R"({"receiver":{"name":"王五","phone":"0755-1234","mobile":"13800000005","address_detail":"科技园路1号"}})",
         {{"王五", "0755-1234 13800000005", "广东省深圳市南山区粤海街道科技园路1号"}},
         nullptr},
        {R"({"name":"王五","phone":"0755-1234"})", {{"王五", "0755-1234", "广东省深圳市南山区****"}}, nullptr},
        {R"({"name":"王五","mobile":"13800000005"})", {{"王五", "13800000005", "广东省深圳市南山区****"}}, nullptr},
        {R"({"name":"王\"五"})", {{"王\"五", "", "广东省深圳市南山区****"}}, nullptr},
        {R"({"error_response":{"sub_msg":"not allowed"}})", masked, kDeclined},
    };
    Start("店A", "TB1");
    for (const Case& c : cases) {
        // The row still shows the plain texts of the case before. Masks are written to the file
        // and the list is reloaded, or a reply that changed nothing would seem to have worked.
        Form1->ADOConnection2->Execute(
            "update shou set 姓名='王**', 电话='138****0005', 地址='广东省深圳市南山区****'");
        qlk::orders::ReloadOrderList(Form1->RunSession());
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("TB1")));
        program_.Server().Rescript(kTaobaoPath, qlk::gbk::FromUtf8(c.reply));
        // Queued before the press, because the message comes up while the handler runs.
        if (c.message) program_.Dialogs().AnswerMessage();
        // One Taobao reply fills name, phone and address together, whichever column's button was
        // pressed.
        PressGrid("电话");
        EXPECT_EQ(Shown(), c.stored) << c.reply;
        EXPECT_EQ(Recipient("TB1"), masked) << "plain data never reaches the file";
    }
    // Five presses, one message: only the error reply may bring it up.
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{kDeclined});
    EXPECT_EQ(Bodies(kTaobaoPath).front(), R"(sess=token-A&argu=[{"oaid":"OAID%2B1","tid":"TB1","scene":"1002"}])");
}

// Unlike the Taobao reply, each answer here holds one text, so it takes three presses to fill the
// row.
TEST_F(Reveal, PinduoduoGridButtonsDecryptTheStoredCiphertexts) {
    Start("店P", "P1");
    program_.Server().Rescript("/pdd/control/decrypt/v1/receiverName/", R"({"decrypted_data":"王五","success":true})");
    // This answer has no success field, and the decrypted text alone must be enough.
    program_.Server().Rescript("/pdd/control/decrypt/v1/receiverPhone/", R"({"decrypted_data":"13800000005"})");
    program_.Server().Rescript("/pdd/control/decrypt/v1/receiverAddress/", R"({"decrypted_data":"科技园路1号"})");
    PressGrid("姓名");
    PressGrid("电话");
    PressGrid("地址");
    // The address is the region followed by the decrypted detail. The town 粤海街道 is not put in, as
    // it is for Taobao.
    EXPECT_EQ(Shown(), (Rows{{"王五", "13800000005", "广东省深圳市南山区科技园路1号"}}));
    EXPECT_EQ(Recipient("P1"), (Rows{{"王**", "138****0005", "广东省深圳市南山区****"}}));
    // Only the plus is escaped; the slash and the equals sign go as they are.
    EXPECT_EQ(Bodies("/pdd/control/decrypt/v1/receiverName/"), Texts{"sess=token-P&order=P1&cryp=~name%2B1/2=~"});
    EXPECT_EQ(Bodies("/pdd/control/decrypt/v1/receiverAddress/"), Texts{"sess=token-P&order=P1&cryp=~addrs==~"})
        << "without the short address ciphertext the long one goes";

    // An answer without plain text writes nothing.
    program_.Server().Rescript("/pdd/control/decrypt/v1/receiverName/", R"({"success":false,"error_msg":"invalid"})");
    program_.Dialogs().AnswerMessage();
    PressGrid("姓名");
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"明文获取失败！"});
    // The name revealed earlier stays when a later request fails.
    EXPECT_EQ(Shown()[0][0], "王五");

    // An order without address ciphertexts asks nothing.
    qlktest::Execute(folder_.OrderDb(), "update recent set addrs='' where tid='P1'");
    // The ciphertext is read at each press, so this change counts without a reload. The one
    // request counted below is that of the first press.
    PressGrid("地址");
    EXPECT_EQ(Bodies("/pdd/control/decrypt/v1/receiverAddress/").size(), 1u);
}

TEST_F(Reveal, TheShopChoosesTheRouteAndTheRightIsChecked) {
    // A Taobao order revealed with a Pinduoduo shop selected goes to the Pinduoduo service.
    Start("店P", "TB1");
    program_.Server().Rescript("/pdd/control/decrypt/v1/receiverName/", R"({"decrypted_data":"王六"})");
    PressGrid("姓名");
    // The order's oaid plays no part here: the Pinduoduo shop's token goes out with the ciphertext
    // stored for TB1.
    EXPECT_EQ(Bodies("/pdd/control/decrypt/v1/receiverName/"), Texts{"sess=token-P&order=TB1&cryp=~tb~"});
    EXPECT_TRUE(Bodies(kTaobaoPath).empty());

    // A Taobao shop and an order without oaid: nothing happens.
    ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant("店A")));
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("P1")));
    PressGrid("姓名");
    EXPECT_TRUE(Bodies(kTaobaoPath).empty());

    // Without the order right the grid asks nothing; the window's buttons still show values.
    Form1->ADOConnection2->Execute("update userid set odedit=0");
    // The rights are loaded at login, so the changed column takes effect only once they are read
    // again.
    Form16->LoadLoginRights();
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("TB1")));
    program_.Dialogs().AnswerMessage();
    PressGrid("姓名");
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"无此权限，请用主账号登录！"});
    program_.Server().Rescript(kTaobaoPath, qlk::gbk::FromUtf8(R"({"name":"王五"})"));
    Form1->SpeedButton17->Click();
    Form7->SpeedButton14->Click();
    EXPECT_EQ(Form7->Edit5->Text(), "王五");
    // The row still holds 王六 from the first reveal. The window's reply says 王五, so a leak from the
    // window into the grid would show.
    EXPECT_EQ(Shown()[0][0], "王六") << "the window's reveal changes nothing";
    EXPECT_EQ(Recipient("TB1")[0][0], "王**");
}

TEST_F(Reveal, DetailWindowButtonsFillOnlyTheirBox) {
    Start("店A", "TB1");
    Form1->SpeedButton17->Click();
    TForm7& w = *Form7;
    program_.Server().Rescript(kTaobaoPath, qlk::gbk::FromUtf8(R"({"name":"王五","mobile":"13800000005"})"));
    // The reply carries a name too, which this button must leave alone.
    w.SpeedButton15->Click();
    EXPECT_EQ(w.Edit13->Text(), "13800000005");
    EXPECT_EQ(w.Edit5->Text(), "王**") << "only the button's own box changes";
    program_.Dialogs().AnswerMessage();
    w.SpeedButton19->Click();  // no address in the reply
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{kDeclined});
    EXPECT_EQ(w.Edit9->Text(), "****");
    w.Edit14->SetText("");
    w.SpeedButton20->Click();  // an empty box asks nothing
    // The two requests are those of the mobile and address buttons; the press on the emptied box
    // added none.
    EXPECT_EQ(Bodies(kTaobaoPath).size(), 2u);

    ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant("店P")));
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("P1")));
    program_.Server().Rescript("/pdd/control/decrypt/v1/receiverPhone/", R"({"decrypted_data":"0755-1234"})");
    // The box was emptied above, and the button asks only when there is something in it.
    w.Edit14->SetText("0755-****");
    w.SpeedButton20->Click();
    EXPECT_EQ(w.Edit14->Text(), "0755-1234");
    // The landline box uses the same phone ciphertext and service path as a phone in the grid.
    EXPECT_EQ(Bodies("/pdd/control/decrypt/v1/receiverPhone/"), Texts{"sess=token-P&order=P1&cryp=~phone~"});
    EXPECT_EQ(Recipient("P1"), (Rows{{"王**", "138****0005", "广东省深圳市南山区****"}})) << "nothing is stored";
}

// A recipient the seller edited is the order's own: the reveal shows it as the order holds it and
// asks the platform for nothing.
TEST_F(Reveal, AnEditedRecipientIsShownAsEdited) {
    const Rows edited = {{"赵六", "13900000006", "广东省深圳市南山区粤海街道高新南一道6号"}};
    // There is no where clause, so both orders count as edited and each route can be tried. It
    // runs before the start so that the grid loads the edited texts.
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 收件人已改=1, 姓名='赵六', 手机='13900000006', 电话='13900000006', "
                     "详细地址='粤海街道高新南一道6号', 地址='广东省深圳市南山区粤海街道高新南一道6号'");
    Start("店A", "TB1");
    // The scripted reply differs from the edited recipient, so a request sent by mistake would
    // show on screen as well as in the server's list.
    program_.Server().Rescript(kTaobaoPath, qlk::gbk::FromUtf8(R"({"name":"王五","mobile":"13800000005"})"));
    PressGrid("姓名");
    EXPECT_EQ(Shown(), edited);
    Form1->SpeedButton17->Click();
    Form7->SpeedButton14->Click();
    Form7->SpeedButton15->Click();
    EXPECT_EQ(Form7->Edit5->Text(), "赵六");
    EXPECT_EQ(Form7->Edit13->Text(), "13900000006");
    EXPECT_TRUE(Bodies(kTaobaoPath).empty());

    ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant("店P")));
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("P1")));
    // Pinduoduo needs no oaid, so here it is the edited mark alone that stops the request.
    PressGrid("地址");
    EXPECT_TRUE(Bodies("/pdd/control/decrypt/v1/receiverAddress/").empty());
    EXPECT_EQ(Shown(), edited);
}

TEST_F(Reveal, ATransportFailureIsLeftToTheErrorDisplayAndWritesNothing) {
    Start("店A", "TB1");
    program_.Server().Rescript(kTaobaoPath, qlktest::FakeReply{.status = 500});
    // The handler must let the error through. Catching it would hide the failure from the
    // program's common error display.
    EXPECT_ANY_THROW(PressGrid("地址"));
    EXPECT_EQ(Recipient("TB1"), (Rows{{"王**", "138****0005", "广东省深圳市南山区****"}}));
}

}  // namespace
