// 获取大头笔: the region code of the order's address, the area service's reply and what the
// order keeps.
#include <gtest/gtest.h>

#include "CommandFixture.h"
#include "core/Unit16.h"
#include "core/Unit3.h"

namespace {

const char* const kAreaPath = "/zto/api_utf8/baseArea";

class SortingMarks : public ::testing::Test, protected waybilltest::CommandFixture {
protected:
    SortingMarks() { UseTab("中通电子", "热敏", {{"code", "ZTO"}}); }
    // The region code the command asked for.
    std::string AskedRegion() {
        const auto asked = Server().RequestsTo(kAreaPath);
        return asked.empty() ? "<none>" : asked.back().query;
    }
};

TEST_F(SortingMarks, TheAddressFindsItsRegionCodeByTheMostItHolds) {
    const struct {
        const char *province, *city, *district, *region;
    } cases[] = {
        {"上海", "上海市", "黄浦区", "310101"},  // city and district
        {"", "北京市", "", "110105"},            // city alone: the third of its many regions
        {"北京市", "", "西城区", "110102"},      // province and district
        {"北京市", "", "", "110105"},            // province alone
    };
    // Each row adds an order of its own, R1 to R4, and ShowOrders(n) then picks the newest one for
    // the command.
    int n = 0;
    for (const auto& c : cases) {
        const std::string no = "R" + std::to_string(++n);
        AddOrder(no, {{"省", c.province}, {"城市", c.city}, {"区", c.district}, {"目的地", "旧"}});
        ShowOrders(n);
        // The template is ZTO's and printMark is empty, so the stored text falls back to mark.
        Server().Rescript(kAreaPath, "{\"status\":true,\"result\":{\"mark\":\"沪中 310-01\",\"printMark\":\"\"}}");
        Form1->N28->Click();
        EXPECT_EQ(AskedRegion(), std::string("msg_type=GET_AREA&data=") + c.region) << no;
        EXPECT_EQ(Stored(no, "目的地"), "沪中 310-01") << no;
        EXPECT_EQ(Form1->MemTableEh1->FieldByName("目的地")->AsString(), "沪中 310-01");
    }
    EXPECT_FALSE(Form3->Visible());
}

// Only ZTO takes printMark, and only when it isn't empty. A value ends at the first quote even if
// that quote is escaped, so A\"B is stored as A and a backslash. A mark of 120 letters is cut to
// 100, and it is found without a "result" around it.
TEST_F(SortingMarks, TheReplyGivesThePrintMarkToZtoAndTheMarkToOthers) {
    const std::string longMark(120, 'M');
    const struct {
        const char* templateCode;
        std::string reply;
        std::string stored;
    } cases[] = {
        {"ZTO", R"({"result":{"mark":"沪中","printMark":"沪中-1"}})", "沪中-1"},
        {"ZTO", R"({"result":{"mark":"沪中","printMark":""}})", "沪中"},
        {"YTO", R"({"result":{"mark":"沪中","printMark":"沪中-1"}})", "沪中"},
        {"YTO", R"({"result":{"mark":"A\"B"}})", "A\\"},
        {"YTO", "{\"mark\":\"" + longMark + "\"}", longMark.substr(0, 100)},
    };
    AddOrder("R1", {{"省", "上海"}, {"城市", "上海市"}, {"区", "黄浦区"}});
    ShowOrders(1);
    for (const auto& c : cases) {
        // The code is changed both in the report table and in the rows Form2 has loaded, so the
        // two agree on the template when the command runs.
        Form1->ADOConnection2->Execute("update report set code=? where name='中通电子'", {Variant(c.templateCode)});
        Form2->MemTableEh1->Edit();
        Form2->MemTableEh1->FieldByName("code")->SetAsString(c.templateCode);
        Form2->MemTableEh1->Post();
        Server().Rescript(kAreaPath, c.reply);
        Form1->N26Click(nullptr);
        EXPECT_EQ(Stored("R1", "目的地"), c.stored) << c.reply;
    }
}

// An error reply and a status 500 leave R1's mark as it was, while R2, whose province matches no
// region, has its old mark emptied.
TEST_F(SortingMarks, FailuresLeaveAMarkAloneOrEmptyAsTheyShould) {
    AddOrder("R1", {{"省", "上海"}, {"城市", "上海市"}, {"区", "黄浦区"}, {"目的地", "沪中"}});
    AddOrder("R2", {{"省", "火星"}, {"目的地", "旧"}});
    ShowOrders(1);

    Server().Rescript(kAreaPath, R"({"status":false,"message":"区域编码不存在"})");
    Dialogs().AnswerMessage();
    Form1->N26Click(nullptr);
    EXPECT_EQ(Stored("R1", "目的地"), "沪中") << "an error reply is no mark";

    Server().Rescript(kAreaPath, qlktest::FakeReply{.status = 500});
    Dialogs().AnswerMessage();
    Form1->N26Click(nullptr);
    EXPECT_EQ(Stored("R1", "目的地"), "沪中");

    // Moves the command from R1 to R2, which was added second.
    ShowOrders(2);
    Dialogs().AnswerMessage();
    Form1->N26Click(nullptr);
    EXPECT_EQ(Stored("R2", "目的地"), "") << "an address without a region keeps no old mark";

    // The messages come in the order of the three presses. The error reply is shown whole, as the
    // service sent it, and not just its message field.
    EXPECT_EQ(Dialogs().MessageTexts(),
              (std::vector<std::string>{R"({"status":false,"message":"区域编码不存在"})",
                                        "数据获取失败！请检查网络是否已连接？", "地址录入不规范，无法获取大头笔！"}));
    EXPECT_EQ(Dialogs().Messages()[1].caption, "提示信息");
}

TEST_F(SortingMarks, AUserWithoutTheRightAsksNothing) {
    AddOrder("R1", {{"省", "上海"}});
    ShowOrders(1);
    Form1->ADOConnection2->Execute("update userid set odedit=0");
    // The changed right has to be loaded again after the update, because the command goes by the
    // rights read at login.
    Form16->LoadLoginRights();
    Dialogs().AnswerMessage();
    Form1->N26Click(nullptr);
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"无此权限，请用主账号登录！"});
    // The refusal comes before the area service is asked, so no request is recorded.
    EXPECT_EQ(AskedRegion(), "<none>");
}

}  // namespace
