// The order-detail window's own commands as a user gives them: the flag picker, saving flag and
// memo with the archive copy following, the couriers that reach the address (against the fake
// maker's server), the shop-dependent buttons and the buyer's messenger page.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "OrderRows.h"
#include "contents/Unit7.h"
#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "platform/text/Gbk.h"
#include "platform/web/WebBrowser.h"
#include "support/EventLoop.h"
#include "support/RestoredData.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::Query;
using qlktest::Rows;
using qlktest::Today;
using qlktest::WaitingLine;
using Texts = std::vector<std::string>;

class DetailWindow : public ::testing::Test {
protected:
    DetailWindow() {
        // A plain order, and a merged order of two lines that is already in the archive.
        InsertOrderRow(folder_.OrderDb(), WaitingLine("D1", {{"旗帜", "3"},
                                                             {"卖家备注", "旧"},
                                                             {"城市", "深圳市"},
                                                             {"区", "南山区"},
                                                             {"town", "粤海街道"},
                                                             {"详细地址", "科技园路1号"},
                                                             {"pay_time", Today("12:00:00")}}));
        for (const char* line : {"A1", "A2"}) {
            const qlktest::Columns columns = WaitingLine(line, {{"tid", "A1"},
                                                                {"ordercount", "2"},
                                                                {"gid", line == std::string("A1") ? "0" : "3"},
                                                                {"orderno", line == std::string("A1") ? "1" : "2"},
                                                                {"outb", "2"},
                                                                {"旗帜", "1"},
                                                                {"卖家备注", "旧"},
                                                                {"品名", line},
                                                                {"pay_time", Today("11:00:00")}});
            InsertOrderRow(folder_.OrderDb(), columns);
            InsertOrderRow(folder_.BackupDb(), columns);
        }
        // A third archived line that the working store no longer has: the refresh replaces it too.
        InsertOrderRow(folder_.BackupDb(), WaitingLine("A3", {{"tid", "A1"}, {"gid", "3"}, {"outb", "2"}}));
    }
    void Show(const std::string& orderNo) {
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(orderNo)));
        Form1->SpeedButton17->Click();
    }
    Rows Stored(const std::filesystem::path& db, const std::string& tid) {
        return Query(db, "select 订单号, 旗帜, 卖家备注 from shou where tid=? order by 订单号", {tid});
    }
    qlktest::FakeHttpServer& Server() { return program_.Server(); }

    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

bool Looks(TImage* flag, TImage* look) {
    return flag->Picture()->Graphic()->Image() == look->Picture()->Graphic()->Image();
}

TEST_F(DetailWindow, FlagPickerChoosesOneFlagOrNone) {
    program_.Start();
    Show("D1");
    TForm7& w = *Form7;
    TImage* const flags[] = {w.Image4, w.Image5, w.Image6, w.Image7, w.Image8};
    struct Step {
        int click;
        int tag;
    };
    // From flag 3: clicking the chosen flag clears it; another flag takes over.
    const Step steps[] = {{3, 0}, {3, 3}, {5, 5}, {1, 1}, {1, 0}, {2, 2}};
    for (const Step& step : steps) {
        flags[step.click - 1]->OnClick(flags[step.click - 1]);
        EXPECT_EQ(w.Image1->Tag(), step.tag) << "after clicking " << step.click;
        for (int flag = 1; flag <= 5; ++flag)
            EXPECT_EQ(Looks(flags[flag - 1], w.Image2), flag == step.tag) << "flag " << flag << " after " << step.click;
    }
    EXPECT_EQ(Stored(folder_.OrderDb(), "D1"), (Rows{{"D1", "3", "旧"}})) << "nothing is stored before the save";
}

TEST_F(DetailWindow, SaveStoresFlagAndMemoAndReplacesTheArchivedCopy) {
    program_.Start();
    TForm7& w = *Form7;
    Show("D1");
    w.Image6->OnClick(w.Image6);  // clears flag 3
    w.ComboBox1->SetText("赠品 '小样'");
    w.SpeedButton2->Click();
    EXPECT_EQ(Stored(folder_.OrderDb(), "D1"), (Rows{{"D1", "0", "赠品 '小样'"}}));
    EXPECT_TRUE(Query(folder_.BackupDb(), "select 1 from shou where tid='D1'").empty()) << "not archived, not copied";

    Show("A1");
    w.Image8->OnClick(w.Image8);
    w.ComboBox1->SetText("指定快递");
    w.SpeedButton2->Click();
    EXPECT_EQ(Stored(folder_.OrderDb(), "A1"), (Rows{{"A1", "5", "指定快递"}, {"A2", "1", "旧"}}));
    EXPECT_EQ(Stored(folder_.BackupDb(), "A1"), Stored(folder_.OrderDb(), "A1"))
        << "the archive holds the working rows of the order, nothing else";
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
}

TEST_F(DetailWindow, SaveWritesNothingWhenItCannotBeDoneWhole) {
    program_.Start();
    TForm7& w = *Form7;
    Show("A1");
    w.ComboBox1->SetText("须本人签收");

    // The order shown is no longer in the list.
    w.Edit1->SetText("X9");
    program_.Dialogs().AnswerMessage();
    w.SpeedButton2->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "订单列表中没有订单X9，旗帜和备注未保存，请重新查询后再修改！");

    // The archive refuses the copy: neither file changes.
    w.Edit1->SetText("A1");
    qlktest::Execute(folder_.BackupDb(),
                     "create trigger refuse before insert on shou begin select raise(abort, 'disk full'); end");
    program_.Dialogs().AnswerMessage();
    w.SpeedButton2->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back().rfind("旗帜和备注未能保存，", 0), 0u)
        << program_.Dialogs().MessageTexts().back();

    // A user without the order right.
    Form1->ADOConnection2->Execute("update userid set odedit=0");
    Form16->LoadLoginRights();
    program_.Dialogs().AnswerMessage();
    w.SpeedButton2->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "无此权限，请用主账号登录！");

    EXPECT_EQ(Stored(folder_.OrderDb(), "A1"), (Rows{{"A1", "1", "旧"}, {"A2", "1", "旧"}}));
    EXPECT_EQ(Stored(folder_.BackupDb(), "A1"), (Rows{{"A1", "1", "旧"}, {"A2", "1", "旧"}, {"A3", "", ""}}));
    EXPECT_EQ(program_.Dialogs().Messages().size(), 3u);
}

class ReachableCouriers : public DetailWindow {
protected:
    ReachableCouriers() { qlktest::InsertReachTemplates(folder_.OrderDb()); }
    void Ask(const std::string& reply, const std::string& detail = "科技园路1号") {
        Server().Rescript("/qlkdata/qk/reacha.jsp", reply);
        Form7->Edit9->SetText(detail);
        Form7->SpeedButton18->Click();
    }
    Texts Memos() { return {Form7->Memo1->Text(), Form7->Memo2->Text()}; }
};

TEST_F(ReachableCouriers, TheReplyListsCommonAndOtherCouriers) {
    program_.Start();
    Show("D1");
    Form7->Edit11->SetText("粤海&街道");
    // Common and other by the flag; one comma, an unknown code and text after the last ";" list nothing.
    Ask("  zhongtong,1,;yunda,0,;shunfeng,2,x;ems;nosuch,1,;tong,1");
    const auto requests = Server().RequestsTo("/qlkdata/qk/reacha.jsp");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(qlk::gbk::ToUtf8(requests[0].body), "adr=深圳市南山区粤海＆街道&sn=zhongtong,1,;shunfeng,0,;yunda,0,;")
        << "a code inside one already listed is not asked again";
    EXPECT_EQ(Memos(), (Texts{"中通 EMS ", "韵达 顺丰 京东 "}))
        << "couriers outside the query follow: the common ones, then others not named so far";

    Ask("zhongtong,1,;", "新村路2号");
    EXPECT_EQ(Memos(), (Texts{"中通 ", ""})) << "a village address lists only what the reply names";
}

TEST_F(ReachableCouriers, AFailedRequestSaysSoAndListsNothing) {
    program_.Start();
    Show("D1");
    Ask("zhongtong,1,;");
    Server().Rescript("/qlkdata/qk/reacha.jsp", qlktest::FakeReply{.status = 500});
    program_.Dialogs().AnswerMessage();
    Form7->SpeedButton18->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Texts{"请检查网络是否已连接？"}));
    EXPECT_EQ(Memos(), (Texts{"", ""}));
}

// Another program's restore brings back D1 as a backup held it, and the run takes that data: the
// flag and memo the window shows were read before, and its save writes none of them.
TEST_F(DetailWindow, AnOrderShownBeforeAnotherProgramsRestoreIsNotSavedOverTheRestoredOne) {
    program_.Start();
    TForm7& w = *Form7;
    Show("D1");
    w.ComboBox1->SetText("新");
    qlktest::RestoreUnder(folder_.OrderDb(), "update shou set 卖家备注='恢复', 旗帜=2");
    program_.Dialogs().AnswerMessage().AnswerMessage();
    qlk::core::TakeSwitchedData();
    w.SpeedButton2->Click();
    EXPECT_EQ(Stored(folder_.OrderDb(), "D1"), (Rows{{"D1", "2", "恢复"}}));
    EXPECT_FALSE(w.Visible());
    EXPECT_EQ(
        program_.Dialogs().MessageTexts().back(),
        "订单数据已被另一个程序恢复为备份中的数据，这个窗口中的订单是恢复前读取的，没有写入任何订单，请核对后重试！");
}

TEST_F(DetailWindow, TheShopDecidesWhichButtonsShow) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into tuser (用户名, 密码, type, lb, sort, sess) values "
                     "('店A', '0', 'TB', '淘宝', 1, 'a'), ('店P', '0', 'PIN_DUO_DUO', '拼多多', 2, 'p'),"
                     "('店X', '0', 'PIN_DUO_DUO', '线下', 3, 'x')");
    program_.Start();
    struct Case {
        const char* shop;
        bool messenger, reveal;
    };
    for (const Case& c : {Case{"店A", true, true}, Case{"店P", false, true}, Case{"店X", false, false}}) {
        ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant(c.shop)));
        Form7->Hide();
        Show("D1");
        EXPECT_EQ(Form7->CheckBox1->Visible(), c.messenger) << c.shop;
        EXPECT_EQ(Form7->SpeedButton17->Visible(), c.messenger) << c.shop;
        for (TSpeedButton* reveal :
             {Form7->SpeedButton14, Form7->SpeedButton15, Form7->SpeedButton19, Form7->SpeedButton20})
            EXPECT_EQ(reveal->Visible(), c.reveal) << c.shop;
    }
    EXPECT_EQ(EmbeddedCourierPages, 1) << "the page engine is installed here";
}

TEST_F(DetailWindow, TheMessengerButtonOpensTheBuyersPage) {
    InsertOrderRow(folder_.OrderDb(), WaitingLine("W1", {{"昵称", "小 王&1"}, {"pay_time", Today("13:00:00")}}));
    program_.Start();
    Show("W1");
    const std::string page = "file://" + Form1->AppDir + "wangw.dbc?id=%E5%B0%8F%20%E7%8E%8B%261";
    // A page engine that takes the file for text shows its source; the window writes it as HTML.
    program_.Web().Serve(page, "<body><pre>&lt;!DOCTYPE html&gt;&lt;html&gt;</pre></body>");
    Texts scripts;
    program_.Web().AnswerScripts([&scripts](const std::string&, const std::string& script) {
        scripts.push_back(script);
        return std::string();
    });
    Form7->SpeedButton17->Click();
    program_.Web().Settle();
    ASSERT_FALSE(program_.Web().Loads().empty());
    EXPECT_EQ(program_.Web().Loads().back(), page);
    EXPECT_TRUE(Form7->CppWebBrowser1->Visible());
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("document.write(page)"), std::string::npos);
}

// The shipped page through the real page engine: whatever the engine makes of the file, the
// buyer's chat link must end up in the page.
TEST_F(DetailWindow, TheMessengerPageShowsTheChatLinkInTheRealPageEngine) {
    std::filesystem::copy_file(qlktest::DataDir() / "wangw.dbc",
                               folder_.File("wangw.dbc"));  // installed beside the program
    InsertOrderRow(folder_.OrderDb(), WaitingLine("W1", {{"昵称", "小 王&1"}, {"pay_time", Today("13:00:00")}}));
    program_.Start();
    Show("W1");
    qlk::web::SetEngineFactory({});  // the window's browser makes its engine on first use, from here on
    Form7->SpeedButton17->Click();
    EXPECT_TRUE(program_.Web().Loads().empty()) << "the scripted engine took the page";
    // The answer may come after a wait gave up: it writes into state that outlives the wait.
    auto pageHtml = [] {
        auto answer = std::make_shared<std::optional<std::string>>();
        Form7->CppWebBrowser1->ExecScript("document.documentElement.outerHTML",
                                          [answer](const std::string& html) { *answer = html; });
        qlktest::RunEventsUntil([answer] { return answer->has_value(); }, 10000);
        return answer->value_or("");
    };
    std::string html;
    EXPECT_TRUE(qlktest::RunEventsUntil(
        [&] {
            html = pageHtml();
            return html.find("touid=cntaobao%E5%B0%8F%20%E7%8E%8B%261") != std::string::npos;
        },
        60000))
        << html;
}

}  // namespace
