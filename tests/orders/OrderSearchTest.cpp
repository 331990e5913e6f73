// "查询" with every criterion, its three statement forms, number conditions, the masked look-up
// on the maker's server, and the quick search.
#include <QComboBox>
#include <QLineEdit>
#include <utility>

#include "OrderFixture.h"
#include "support/LookupChoice.h"
#include "orders/domain/OrderCriteria.h"
#include "orders/domain/SearchConditions.h"
#include "platform/text/Gbk.h"

namespace {

using ordertest::Names;
using ordertest::OrderPage;

// One search and the orders it must leave in the list. An empty listed means the search matches
// nothing. The names are in sorted order because they are compared with ListedSorted.
struct CriterionCase {
    const char* field;
    const char* value;
    Names listed;
};

// On the 全部 tab: every criterion against the fixture, values with an apostrophe, "%", "_" and
// Chinese text among them. A line found lists its whole order unless the field lists lines.
TEST_F(OrderPage, EveryCriterionListsTheOrdersItFinds) {
    ChooseTab(0);
    // The rows run one after another on the same window, so each search has to replace the
    // criterion before it. Order matters for the refused value: it must keep the list of the row
    // above, so its expected A1 is the result of ">1并且<2" and not a match of its own.
    const CriterionCase cases[] = {
        {"买家ID", "O'Neil", {"A2"}},
        {"买家ID", "小明", {"A1"}},
        {"收件人", "王小", {"A1"}},
        {"手机号", "2222", {"A2"}},
        {"电话", "5555", {"A2"}},
        {"订单号", "A1", {"A1", "A10", "A11", "A12"}},
        {"快递单号", "空", {"A10", "A11", "A12", "A2", "A6"}},
        {"快递单号", "非空", {"A1", "A3a", "A3b", "A4", "A5"}},
        {"快递单号", "ZT100", {"A1", "A4", "A5"}},
        {"到达省份", "包含-北京，上海", {"A1", "A2"}},
        {"到达省份", "不含-北京，上海，浙江，广东，江苏，四川", {"A10", "A11", "A12"}},
        {"抵达区域", "包含-温州", {"A3a", "A3b"}},
        {"抵达区域", "不含-浙江，广东，北京，上海，江苏，四川", {"A10", "A11", "A12"}},
        {"快递类别", "中通", {"A1"}},
        {"买家留言", "非空", {"A1", "A3a", "A3b"}},
        {"买家留言", "EMS/ems/特快专递", {"A1"}},
        {"买家留言", "邮政邮局", {"A3a", "A3b"}},
        {"买家留言", "请发", {"A1"}},
        {"卖家备注", "100%", {"A1"}},
        {"卖家备注", "it's", {"A2"}},
        {"商品信息", "T恤_", {"A2"}},
        {"商品信息", "袜", {"A3a", "A3b"}},
        {"商家编码", "SKU-1", {"A1"}},
        {"商品总数", ">1", {"A2", "A3a", "A3b"}},
        {"商品总额", "=90", {"A1"}},
        {"商品总额", "60", {"A2"}},
        {"运费险", "<>0", {}},
        {"总重", "0", {"A2", "A3a", "A3b"}},
        {"总重", ">1 并且 <2", {"A1"}},
        {"总重", ">1并且<2", {"A1"}},
        {"总重", "<1 或者 >=1.5", {"A1"}},  // refused: the list stays
        {"旗帜", "红旗", {"A1"}},
        {"旗帜", "黄旗", {"A3a", "A3b"}},
        {"旗帜", "红", {}},
        {"店铺", "店", {}},
        {"综合查询", "欧尼", {"A2"}},
        {"综合查询", "_", {"A2"}},
        {"综合查询", "ZT1004", {"A4"}},
    };
    for (const CriterionCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        // The answer has to be waiting before the search starts, because the message comes up
        // inside Search. Only this value is given one.
        if (std::string(c.value) == "<1 或者 >=1.5") program_.Dialogs().AnswerMessage();
        Search(c.field, c.value);
        EXPECT_EQ(ListedSorted(), c.listed);
    }
    // Exactly one message for the whole table: the other values, such as "=90", "<>0" or ">1 并且
    // <2", must pass without one.
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Names{"此项必须输入有效的数字！"}));

    // A flag name typed instead of picked is no place in the list and matches nothing.
    Search("旗帜", "全部");
    // The text goes straight into the line edit, so no entry of the box is picked. The same 红旗
    // passed to Search in the table finds A1; here it must find nothing.
    static_cast<QComboBox*>(Form1->ComboBox7->Widget())->lineEdit()->setText("红旗");
    Form1->SpeedButton22->Click();
    EXPECT_EQ(ListedSorted(), (Names{}));
}

// The three searches follow each other on tab 1, and the last one checks that nothing of the first
// two remains.
TEST_F(OrderPage, TheThreeFormsOfTheStatement) {
    ChooseTab(1);
    // Lines: every line of the orders with a matching line, the tab inside the inner selection.
    Search("买家留言", "邮政");
    // rfind with start 0 can match only at the very beginning, so this tests that the statement
    // starts with the given head.
    EXPECT_EQ(Form1->List.OrderSql.Text().rfind(qlk::orders::kSubQueryHead, 0), 0u);
    EXPECT_EQ(Listed(), (Names{"A3a", "A3b"}));
    // Matching lines only.
    Search("抵达区域", "包含-鹿城");
    EXPECT_EQ(Form1->List.OrderSql.Text().rfind(qlk::orders::kPlainHead, 0), 0u);
    EXPECT_EQ(Listed(), (Names{"A3a", "A3b"}));
    // 全部 lists the range again, with the tab in force.
    Search("抵达区域", "全部");
    EXPECT_EQ(Listed(), (Names{"A1", "A11", "A12", "A2", "A3a", "A3b"}));
    // The filter itself must be gone, not just wide enough to match everything. The six orders
    // above are then the work of the tab alone.
    EXPECT_TRUE(Form1->List.SearchFilter.Empty());
}

// A2 is in both tab 1 and tab 0, so the criterion shows in what is absent: without it tab 0 would
// list ten orders.
TEST_F(OrderPage, ACriterionStaysInForceForLaterSearchesAndTabs) {
    Search("卖家备注", "it's");
    EXPECT_EQ(Listed(), (Names{"A2"}));
    ChooseTab(0);
    EXPECT_EQ(Listed(), (Names{"A2"}));
    Form1->SpeedButton22->Click();
    EXPECT_EQ(Listed(), (Names{"A2"}));
}

TEST_F(OrderPage, EnterInTheValueBoxSearches) {
    Form1->ComboBox6->SetText("买家ID");
    // The blanks around the name check that the key handler trims the value and writes the trimmed
    // text back to the box before it searches.
    Form1->ComboBox7->SetText("  小明 ");
    WORD key = VK_RETURN;
    Form1->ComboBox7->OnKeyDown(Form1->ComboBox7, key, 0);
    EXPECT_EQ(Form1->ComboBox7->Text(), "小明");
    EXPECT_EQ(Listed(), (Names{"A1"}));
}

TEST_F(OrderPage, ABadNumberChangesNothing) {
    ChooseTab(0);
    Search("买家ID", "小明");
    // A copy taken after a search that worked. Each refused number must leave both this statement
    // and its one row, A1, in place, so the iterations don't depend on each other.
    const SqlFragment before = Form1->List.OrderSql;
    for (const char* bad : {"abc", "1.5", ">", "3-5", "9999999999"}) {
        SCOPED_TRACE(bad);
        program_.Dialogs().AnswerMessage();
        Search("商品总数", bad);
        EXPECT_EQ(Form1->List.OrderSql, before);
        EXPECT_EQ(Listed(), (Names{"A1"}));
    }
    EXPECT_EQ(program_.Dialogs().MessageTexts().size(), 5u);
}

// The numbers must come out as bound values and not as part of the text: ">10 并且 <20" gives two
// placeholders and the values 10 and 20, in the order they were typed.
TEST(NumberCondition, TranslatesBoundsIntoBoundValues) {
    using qlk::orders::NumberCondition;
    // Empty values mark an input that must be refused. The text of such a row is not compared.
    struct Case {
        const char* value;
        const char* text;
        std::vector<Variant> values;
    } cases[] = {
        {">3", "(总重>?)", {3}},
        {"15", "(总重=?)", {15}},
        {">=3", "(总重>=?)", {3}},
        {">10 并且 <20", "(总重>? and 总重<?)", {10, 20}},
        {"=5 或者 =7", "(总重=? or 总重=?)", {5, 7}},
        {"<5 或者 >10 并且 <20", "(总重<? or 总重>? and 总重<?)", {}},
        {" > -2 ", "(总重>?)", {-2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto condition = NumberCondition("总重", c.value);
        if (c.values.empty()) {
            EXPECT_FALSE(condition);
            continue;
        }
        ASSERT_TRUE(condition);
        EXPECT_EQ(*condition, SqlFragment(c.text, c.values));
    }
    // Each is refused for its own reason, among them no number at all, a fraction, a doubled
    // operator and a joining word with nothing before it. 2147483648 is one more than a signed
    // 32-bit integer holds.
    for (const char* bad : {"", "abc", "3-5", "1.5", ">>3", "2147483648", "并且 <3"})
        EXPECT_FALSE(NumberCondition("总重", bad)) << bad;
}

// A Taobao shop's recipient fields are found by the maker's server.
class MaskedSearch : public OrderPage {
protected:
    // This runs before SetUp, so Form1 must already exist once the OrderPage constructor is done.
    // The shop is set before the tab is chosen, so that the first list is already that shop's.
    MaskedSearch() {
        Form1->DBLookupComboboxEh1->SetKeyValue("店'A");
        Form1->ComboBox5Change(Form1->ComboBox5);
        ChooseTab(0);
    }
    const char* kPath = "/qlkdata/qk/dquery.jsp";
};

TEST_F(MaskedSearch, IdsFromTheServerListTheirOrders) {
    qlktest::Execute(folder_.OrderDb(), "update shou set 店铺='店''A' where 订单号 in ('A1', 'A2')");
    // The third id holds a quote and SQL text. It must be compared as an ordinary id: if it became
    // part of the statement, A1, which is in the same shop, would be listed too.
    program_.Server().Script(kPath, "{\"trade_ids\":{\"string\":[\"A2\",\"A9\",\"x') or 1=1 --\"]}}");
    Search("收件人", "王\"小\\明&1+1");
    EXPECT_EQ(ListedSorted(), (Names{"A2", "A9"}));
    const auto requests = program_.Server().RequestsTo(kPath);
    ASSERT_EQ(requests.size(), 1u);
    // The name is escaped twice. For JSON the quote and the backslash each get a backslash in
    // front; for the form body "&" becomes %26 and "+" becomes %2B, since they would otherwise end
    // the argument or be read as a blank. The whole body is compared as GBK bytes.
    EXPECT_EQ(requests[0].body,
              qlk::gbk::FromUtf8("sess=token-A&argu=[{\"start_created\":\"2023-12-05 17:00:00\",\"end_created\":"
                                 "\"2023-12-11 23:59:59\",\"receiver_name\":\"王\\\"小\\\\明%261%2B1\"}]"));
    // A tab change lists the shop's orders of the range again.
    ChooseTab(1);
    EXPECT_EQ(ListedSorted(), (Names{"A1", "A2", "A9"}));
}

// More ids than SQLite binds to one statement (250000 in the most generous builds).
TEST_F(MaskedSearch, ManyIdsListTheirOrders) {
    qlktest::Execute(folder_.OrderDb(), "update shou set 店铺='店''A' where 订单号 in ('A1', 'A2')");
    std::string ids = "\"A2\"";
    // With A2 this makes 260001 ids. The N ids belong to no order, so A2 alone must come back, and
    // it must not get lost among them.
    for (int i = 0; i < 260000; ++i) ids += ",\"N" + std::to_string(i) + "\"";
    program_.Server().Script(kPath, "{\"trade_ids\":{\"string\":[" + ids + "]}}");
    Search("收件人", "王小明");
    EXPECT_EQ(ListedSorted(), (Names{"A2"}));
}

TEST_F(MaskedSearch, NoResultAndNoNetworkEachSayWhatHappenedAndKeepTheList) {
    const Names before = ListedSorted();
    const SqlFragment statement = Form1->List.OrderSql;
    program_.Server().Script(kPath, "{\"trade_ids\":{}}");
    // Replies to one path are used up in the order they were scripted: the first search gets the
    // empty result, the second the status 500. The messages expected below follow the same order.
    program_.Server().Script(kPath, qlktest::FakeReply{.status = 500});
    program_.Dialogs().AnswerMessage().AnswerMessage();
    Search("手机号", "13800001111");
    Search("电话", "010-5555");
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              (Names{"无查询结果，脱敏字段不支持模糊查询，请输入完整内容！", "数据获取失败！请检查网络是否已连接？"}));
    EXPECT_EQ(ListedSorted(), before);
    EXPECT_EQ(Form1->List.OrderSql, statement);
    // The first request is the one for 手机号, so the field name is looked for there.
    EXPECT_NE(program_.Server().RequestsTo(kPath)[0].body.find("receiver_mobile"), std::string::npos);
}

TEST(MaskedLookupIds, TakesTheListAfterTheStringKey) {
    using qlk::orders::MaskedLookupIds;
    EXPECT_EQ(MaskedLookupIds(" {\"a\":{\"string\":[\"1\",\"2\"]}} "), (Names{"1", "2"}));
    EXPECT_EQ(MaskedLookupIds("{\"string\":[]}"), Names{});
    // The closing brace is missing here. A reply that was cut off gives no ids at all, not the
    // part that could be read.
    EXPECT_EQ(MaskedLookupIds("{\"string\":[\"1\"]"), Names{});
    EXPECT_EQ(MaskedLookupIds("error"), Names{});
}

TEST_F(OrderPage, QuickSearchUnticksTheRangeListsOnceAndLeavesTheWholeList) {
    // gid=1 is the tick. A1 and A2 are in the range and A8 is not, so the search must clear the
    // first two and leave the third.
    qlktest::Execute(folder_.OrderDb(), "update shou set gid=1 where 订单号 in ('A1','A2','A8')");
    ChooseTab(2);
    Form1->ComboBox6->SetText("买家ID");
    Form1->ComboBox7->SetText("小明");
    Form1->Edit22->SetText("欧尼");
    // The header box as a tick-all left it.
    const TNotifyEvent tickAll = std::exchange(Form1->CheckBox1->OnClick, nullptr);
    Form1->CheckBox1->SetChecked(true);
    Form1->CheckBox1->OnClick = tickAll;
    WORD key = VK_RETURN;
    Form1->Edit22->OnKeyDown(Form1->Edit22, key, 0);
    // A2 is neither in tab 2 nor an order of 小明, so finding it shows that both the tab and the
    // value box were set aside.
    EXPECT_EQ(Listed(), (Names{"A2"}));
    EXPECT_EQ(Ticked(), (Names{"A8"})) << "ticks outside the range stay";
    EXPECT_FALSE(Form1->CheckBox1->Checked()) << "no listed row is ticked";
    EXPECT_EQ(Form1->ComboBox7->Text(), "全部");
    EXPECT_EQ(Form1->TabControl2->TabIndex(), 0);
    EXPECT_TRUE(Form1->List.TabFilter.Empty());
    EXPECT_TRUE(Form1->QuickSearchText.empty());
    // The strings describe the unsearched list.
    ChooseTab(0);
    EXPECT_EQ(ListedSorted().size(), 10u);
}

// Whatever status and shop it shows, the list looks its rows up by the time it filters on: the
// payment time of the waiting orders, the creation time of the others.
TEST_F(OrderPage, EveryStatusListOfEveryShopIsReadThroughAnIndexOfItsTime) {
    qlktest::Execute(folder_.OrderDb(),
                     "insert into tuser (用户名, 密码, type, lb, sort) values ('淘系店铺', '0', 'TB', '全部', 0)");
    // Opened again so that the query reads the shop just inserted, which the loop below picks by
    // name.
    Form1->ADOQuerya->Close();
    Form1->ADOQuerya->Open();
    for (const char* shop : {"admin", "店'A", "淘系店铺"}) {
        qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, shop);
        for (int status = 0; status < Form1->ComboBox5->Items()->Count(); ++status) {
            Form1->ComboBox5->SetItemIndex(status);
            SCOPED_TRACE(std::string(shop) + " " + Form1->ComboBox5->Text());
            Form1->SpeedButton22->Click();
            // The plan is taken from the statement the search has just put into ADOQuery1, so this
            // has to come after the click.
            const std::vector<std::string> plan =
                qlktest::QueryPlan(folder_.OrderDb(), Form1->ADOQuery1->SQL()->Text());
            EXPECT_FALSE(qlktest::ScansTable(plan)) << ::testing::PrintToString(plan);
            // Status 0 is 等待发货, the one status that filters on payment time. The text is how
            // SQLite's query plan writes a lower bound looked up in an index.
            const std::string time = status == 0 ? "pay_time>?" : "creatime>?";
            EXPECT_TRUE(qlktest::PlanMentions(plan, time)) << ::testing::PrintToString(plan);
        }
    }
}

}  // namespace
