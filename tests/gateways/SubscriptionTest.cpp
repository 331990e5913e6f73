// The subscription and branch query, per provider: what the waybill dialog shows and what the
// account row holds afterwards, refusals, failures and the express-data balance.
#include <gtest/gtest.h>

#include <iterator>
#include <type_traits>

#include "Subscriptions.h"
#include "platform/text/Md5.h"
#include "printing/Unit5.h"
#include "shops/Unit31.h"
#include "waybill/Unit12.h"

namespace {

using gatewaytest::Courier;
using gatewaytest::QueryPath;
using gatewaytest::SubscriptionReply;
using gatewaytest::TemplateRow;
using gatewaytest::TestBranch;
using qlktest::FakeReply;

// Google Test builds a new fixture object for each test, so each one starts with its own program,
// fake server and counters. SubscriptionFixture is a base class and is therefore constructed
// first, which is why the constructor body below can already reach Form1 and Form31.
class Subscription : public ::testing::Test, protected gatewaytest::SubscriptionFixture {
protected:
    Subscription() {
        // The two buttons that lead a refused user on to authorisation get counting handlers in
        // place of their own. A test can then tell which route waybserch took, and no further
        // dialog has to be answered.
        Form1->SpeedButton7->OnClick = [this](TObject*) { ++accountSetups_; };
        Form31->SpeedButton5->OnClick = [this](TObject*) { ++reauthorisations_; };
    }
    qlktest::FakeHttpServer& Server() { return Program().Server(); }
    qlktest::ScriptedDialogs& Dialogs() { return Program().Dialogs(); }
    // Copies the branch names in list order, so a comparison also catches a wrong order, a
    // duplicate or an entry left over from an earlier query.
    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        for (int i = 0; i < Form12->ComboBox1->Items()->Count(); ++i)
            items.push_back(Form12->ComboBox1->Items()->Strings(i));
        return items;
    }

    // Both counters keep growing within a test, so a test that loops over cases has to zero them
    // before each query.
    int accountSetups_ = 0;
    int reauthorisations_ = 0;
};

// Runs the same branch lists through the three providers whose replies carry branches, and checks
// that dialog, print form and account row agree on one branch. Mode 3 is left out because it asks
// for a balance and gets no branch list.
TEST_F(Subscription, TheWalkSelectsTheFirstBranchWithNumbersLeft) {
    // The braces fill TestBranch by position: {"4", true, false} is a branch with quantity 4 and a
    // code but no town. Flags that are not given keep their defaults.
    const struct {
        const char* name;
        std::vector<TestBranch> branches;
        int selected;  // 1-based
    } cases[] = {
        {"third of 0, 0, 7, 0", {{"0"}, {"0"}, {"7"}, {"0"}}, 3},
        {"first has 3", {{"3"}, {"0"}, {"5"}}, 1},
        {"all empty: the last", {{"0"}, {"0"}, {"0"}}, 3},
        {"a quantity that is no number counts as numbers left", {{"null"}, {"0"}, {"5"}}, 1},
        {"without town", {{"0"}, {"4", true, false}}, 2},
        {"without town, before a branch with one", {{"0"}, {"4", true, false}, {"5"}}, 2},
    };
    for (int mode : {1, 2, 4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ": " + c.name);
            // A new account row per case, so a column that waybserch failed to write cannot pass
            // on a value left by the case before.
            const std::string account = UseAccount();
            UseTemplate(mode);
            const std::string reply = SubscriptionReply(mode, c.branches);
            // Rescript rather than Script, because the loop reuses one path and the query has to
            // get this case's reply, not one scripted earlier.
            Server().Rescript(QueryPath(mode), reply);
            ASSERT_EQ(Form1->waybserch(), 1);

            // With quantities 0, 0, 7, 0 the selected branch is 3: n is "3", the list holds 网点1 to
            // 网点4, ItemIndex is 2 because it counts from 0, the label shows "7" and the row gets
            // 网点3, C3 and 路3号. With 0, 0, 0 the walk ends on the last branch, so the index is
            // again 2 and the label shows "0".
            const std::string n = std::to_string(c.selected);
            std::vector<std::string> names;
            for (size_t i = 1; i <= c.branches.size(); ++i) names.push_back("网点" + std::to_string(i));
            EXPECT_EQ(Items(), names);
            EXPECT_EQ(Form12->ComboBox1->ItemIndex(), c.selected - 1);
            // The quantity is compared as text. In the case with "null" the label therefore shows
            // null itself, not a number made from it.
            EXPECT_EQ(Form12->Label6->Caption(), c.branches[c.selected - 1].quantity);
            EXPECT_EQ(Form5->Label9->Caption(), Form12->Label6->Caption());
            EXPECT_EQ(Form12->Label4->Caption(), "圆通");
            EXPECT_FALSE(Form12->Label7->Visible());
            // The reply is kept byte for byte, not written out again from parsed values.
            EXPECT_EQ(Form12->SubscriptionJson, reply);
            // None of these replies carries a brand code, and the brand then ends up as "default".
            EXPECT_EQ(Form1->BrandCode, "default");
            // The row is read back from the order database, so these checks cover what was stored
            // and not just what the form shows.
            const auto row = Account(account);
            EXPECT_EQ(row.at("网点"), "网点" + n);
            EXPECT_EQ(row.at("branch_code"), "C" + n);
            EXPECT_EQ(row.at("详址"), "路" + n + "号");
            EXPECT_EQ(row.at("区县"), "区" + n);
            EXPECT_EQ(row.at("城市"), "城" + n);
            EXPECT_EQ(row.at("省"), "省" + n);
            // A branch without a town must leave the column empty. In the last case the third
            // branch does have one, so a search for the town that runs past the end of the second
            // branch would store 镇3 here.
            EXPECT_EQ(row.at("街道"), c.branches[c.selected - 1].hasTown ? "镇" + n : "");
            EXPECT_EQ(row.at("快递"), "YTO");
            EXPECT_EQ(row.at("address"), "已有地址") << "an account with its own sender address keeps it";
        }
    }
}

TEST_F(Subscription, ABranchWithoutCodeIsReadFromItsNameOn) {
    const std::string account = UseAccount();
    UseTemplate(1);
    // Quantities 0, 6, 0: the walk passes the first branch and stops at the second, the one whose
    // JSON has no branch_code member. Name, quantity and address must come from that second
    // branch.
    Server().Script(QueryPath(1), SubscriptionReply(1, {{"0"}, {"6", false}, {"0"}}));
    ASSERT_EQ(Form1->waybserch(), 1);
    EXPECT_EQ(Form12->Label6->Caption(), "6");
    const auto row = Account(account);
    EXPECT_EQ(row.at("网点"), "网点2");
    EXPECT_EQ(row.at("详址"), "路2号");
    EXPECT_EQ(row.at("branch_code"), "C1") << "the code of the branch before stays";
}

// Whether the account counts as subscribed depends on a quantity being somewhere in the reply, not
// on the first branch having one, and not on the order of members within a branch.
TEST_F(Subscription, AQuantityAnywhereInTheReplyMeansSubscribed) {
    const struct {
        // The fourth flag set to false drops the quantity member altogether, which differs from a
        // quantity of 0. The fifth set to true writes the name ahead of the code.
        const char* name;
        std::vector<TestBranch> branches;
        std::string shown;
    } cases[] = {
        {"first branch without quantity", {{"", true, true, false}, {"5"}}, "5"},
        {"names before codes", {{"3", true, true, true, true}, {"4", true, true, true, true}}, "3"},
    };
    for (int mode : {1, 2, 4}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ": " + c.name);
            UseAccount();
            UseTemplate(mode);
            Server().Rescript(QueryPath(mode), SubscriptionReply(mode, c.branches));
            ASSERT_EQ(Form1->waybserch(), 1);
            EXPECT_FALSE(Form12->Label7->Visible());
            EXPECT_FALSE(Form12->SpeedButton12->Visible());
            // In the first case branch 1 has no quantity, so the 5 shown comes from branch 2. In
            // the second case branch 1 has 3 and is taken at once.
            EXPECT_EQ(Form12->Label6->Caption(), c.shown);
            // Both names are listed, including that of the branch without a quantity.
            EXPECT_EQ(Items(), (std::vector<std::string>{"网点1", "网点2"}));
        }
    }
}

// Covers how the brand is settled and what the dialog shows when the reply has a quantity but no
// branch list.
TEST_F(Subscription, BrandCodesAndRepliesWithoutBranchesOrQuantity) {
    // The reply's own brand code, XX or B, is not what ends up in BrandCode in these cases: the
    // template row decides between FOP, FW and SF. The code still has to be present, since the
    // fourth row repeats the template id sffw-1 without one and gets "default".
    const struct {
        const char* name;
        int mode;
        // An empty pair of braces gives the default template, courier 圆通 with code YTO.
        TemplateRow row;
        std::string reply;
        std::string brand;
        std::string quantity;
        bool branches;
    } cases[] = {
        {"SF freight by template id", 1, Courier("顺丰快运", "SF", "sffw-1"),
         SubscriptionReply(1, {{"9"}}, "\"brand_code\":\"XX\","), "FOP", "9", true},
        {"SF freight", 4, Courier("德邦", "DBL", "sffw-2"), SubscriptionReply(4, {{"9"}}, "\"brand_code\":\"XX\","),
         "FW", "9", true},
        {"SF express", 2, Courier("顺丰", "SF", "sf"), SubscriptionReply(2, {{"9"}}, "\"brandCode\":\"XX\","), "SF",
         "9", true},
        {"no brand code: no adjustment", 1, Courier("顺丰", "SF", "sffw-1"), SubscriptionReply(1, {{"9"}}), "default",
         "9", true},
        {"no branches",
         1,
         {},
         "{\"cainiao_waybill_ii_search_response\":{\"quantity\":12,\"x\":1}}",
         "default",
         "无限制",
         false},
        {"no branches, freight brand keeps the quantity", 4, Courier("顺丰快运", "SF", "sf"),
         "{\"pdd_waybill_search_response\":{\"brand_code\":\"B\",\"quantity\":12,\"x\":1}}", "FOP", "12", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseAccount();
        UseTemplate(c.mode, c.row);
        Server().Rescript(QueryPath(c.mode), c.reply);
        ASSERT_EQ(Form1->waybserch(), 1);
        EXPECT_EQ(Form1->BrandCode, c.brand);
        // The last two cases both report a quantity of 12 and no branches. With the brand
        // "default" the label turns to 无限制, while with FOP the 12 stays.
        EXPECT_EQ(Form12->Label6->Caption(), c.quantity);
        // Without branches to choose from, the list and Label2 are both hidden.
        EXPECT_EQ(Form12->ComboBox1->Visible(), c.branches);
        EXPECT_EQ(Form12->Label2->Visible(), c.branches);
    }
}

TEST_F(Subscription, NoQuantityMeansNoSubscriptionAndOffersTheApplication) {
    UseAccount();
    UseTemplate(2);
    // At 52 bytes, and with "Col" in it, this reply is not taken for a short one that has to be
    // asked for again, so a single scripted reply is enough.
    const std::string reply = "{\"success\":\"true\",\"waybillApplySubscriptionCols\":[]}";
    Server().Script(QueryPath(2), reply);
    // The result is 1 although nothing is subscribed: it says that the query got a usable answer.
    // The missing subscription shows in Label7 and SpeedButton12 instead.
    EXPECT_EQ(Form1->waybserch(), 1);
    EXPECT_TRUE(Form12->Label7->Visible());
    EXPECT_TRUE(Form12->SpeedButton12->Visible());
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(Form12->Label6->Caption(), "");
    // The reply is kept in this case too.
    EXPECT_EQ(Form12->SubscriptionJson, reply);
}

TEST_F(Subscription, AnAccountWithoutSenderAddressTakesTheBranchs) {
    const struct {
        const char* name;
        // The empty address has to be given here, since UseAccount otherwise fills the column and
        // the account would keep its own sender address.
        std::map<std::string, std::string> account;
        std::string address;
        std::string whole;
    } cases[] = {
        {"nothing of its own", {{"address", ""}}, "路1号", "省1城1区1镇1路1号"},
        {"own address naming the parts",
         {{"address", ""}, {"地址", "省1城1区1镇1文二路5号"}},
         "文二路5号",
         "省1城1区1镇1文二路5号"},
        {"own address without the city",
         {{"address", ""}, {"地址", "文二路5号"}},
         "文二路5号",
         "省1城1区1镇1文二路5号"},
    };
    // The column address holds the street part and 地址 the whole line. An own 地址 of 省1城1区1镇1文二路5号
    // is cut down to 文二路5号 for address. An own 地址 of just 文二路5号 gets the branch's region put in
    // front. With neither, the street is the branch's 路1号.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string account = UseAccount(c.account);
        UseTemplate(1);
        Server().Rescript(QueryPath(1), SubscriptionReply(1, {{"5"}}));
        ASSERT_EQ(Form1->waybserch(), 1);
        const auto row = Account(account);
        EXPECT_EQ(row.at("prov"), "省1");
        EXPECT_EQ(row.at("city"), "城1");
        EXPECT_EQ(row.at("area"), "区1");
        EXPECT_EQ(row.at("town"), "镇1");
        EXPECT_EQ(row.at("address"), c.address);
        EXPECT_EQ(row.at("地址"), c.whole);
        // The sender fields on the main form must follow the row, or the user would see another
        // address than the one stored.
        EXPECT_EQ(Form1->Edit26->Text(), "省1");
        EXPECT_EQ(Form1->Edit29->Text(), "镇1");
        EXPECT_EQ(Form1->Edit3->Text(), c.address);
    }
    // The first branch has no numbers left: the numbers, and so the sender address, come from the third.
    for (int mode : {1, 2, 4}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string account = UseAccount({{"address", ""}});
        UseTemplate(mode);
        Server().Rescript(QueryPath(mode), SubscriptionReply(mode, {{"0"}, {"0"}, {"7"}}));
        ASSERT_EQ(Form1->waybserch(), 1);
        const auto row = Account(account);
        EXPECT_EQ(row.at("网点"), "网点3");
        EXPECT_EQ(row.at("prov"), "省3");
        EXPECT_EQ(row.at("city"), "城3");
        EXPECT_EQ(row.at("area"), "区3");
        EXPECT_EQ(row.at("town"), "镇3");
        EXPECT_EQ(row.at("address"), "路3号");
        EXPECT_EQ(row.at("地址"), "省3城3区3镇3路3号");
        EXPECT_EQ(Form1->Edit3->Text(), "路3号");
    }
}

TEST_F(Subscription, RefusalsAreReportedAndSentToAuthorisation) {
    // Goes after each reply below, so a refusal has to be recognised with blanks behind it as
    // well.
    const std::string pad(30, ' ');
    const struct {
        const char* name;
        int mode;
        // An empty 快递 stands for an account that has not had a waybill number yet, and it selects
        // the first-time message. Empty sess and sesst send the user to the account set-up button
        // instead of to re-authorisation. Columns not named here get the fixture's defaults,
        // tokens included.
        std::map<std::string, std::string> account;
        std::string reply;
        std::string message;  // empty: none
        // How often each of the two counted buttons must have been clicked once waybserch returns.
        int setups, reauthorisations;
    } cases[] = {
        {"maker proxy error, no waybill account yet",
         1,
         {{"快递", ""}},
         "{\"error_response\":{\"msg\":\"Invalid session\"}}",
         "首次获取电子面单号，请在基础设置中获取电子面单授权！",
         0,
         1},
        {"maker proxy error, no token",
         1,
         {{"快递", "YTO"}, {"sess", ""}, {"sesst", ""}},
         "{\"error_response\":{}}",
         "首次使用或软件使用期限已到，需在基础设置中获取电子面单授权！",
         1,
         0},
        {"maker proxy, neither subscription nor error", 1, {}, "{\"something_else\":1}", "", 0, 0},
        {"router error",
         4,
         {},
         "{\"error_response\":{\"error_code\":10019}}",
         "首次使用或软件使用期限已到，需在基础设置-店铺管理中重新授权！",
         0,
         1},
        {"link refusal, no waybill account yet",
         2,
         {{"快递", ""}},
         "{\"success\":\"false\",\"errorMsg\":\"x\"}",
         "首次获取电子面单号，请在基础设置中获取电子面单授权！",
         0,
         1},
        {"link authentication failed",
         2,
         {{"快递", "YTO"}},
         "{\"success\":\"false\",\"errorMsg\":\"鉴权失败\"}",
         "软件非淘电子面单授权失效，请在基础设置中重新获取电子面单授权！",
         0,
         1},
        {"link refusal",
         2,
         {{"快递", "YTO"}},
         "{\"success\":\"false\",\"errorMsg\":\"x\"}",
         "首次使用或软件使用期限已到，需在基础设置中获取电子面单授权！",
         0,
         1},
    };
    const std::string unreadable = "电子面单订购信息获取失败！服务器的回复无法识别，详情已记入日志，请稍后重试。";
    // A page, noise or a reply cut short is no subscription and no refusal of an authorisation:
    // the user is told so, and nothing opens.
    std::vector<std::remove_const_t<std::remove_reference_t<decltype(cases[0])>>> all(std::begin(cases),
                                                                                      std::end(cases));
    // The unreadable replies are added for the three branch-listing providers alike, since the
    // message must not depend on the gateway that sent them.
    for (int mode : {1, 2, 4}) {
        all.push_back(
            {"an HTML page", mode, {}, "<html><body><h1>502 Bad Gateway</h1></body></html>", unreadable, 0, 0});
        // The first 60 bytes end before any quantity but still hold the provider's opening words;
        // in mode 2 they run from "success":"true" up to the colon after "cpCode". Looking for a
        // familiar word at the start is therefore not enough to accept a reply.
        all.push_back(
            {"a reply cut short", mode, {}, SubscriptionReply(mode, {{"3"}}).substr(0, 60), unreadable, 0, 0});
    }
    for (const auto& c : all) {
        SCOPED_TRACE(c.name);
        // Zeroed for each case, because the expected counts are per query.
        accountSetups_ = reauthorisations_ = 0;
        UseAccount(c.account);
        UseTemplate(c.mode);
        Server().Rescript(QueryPath(c.mode), c.reply + pad);
        // A recorder of its own per case, so its list starts empty and holds the messages of this
        // query alone. An answer is queued just where a message is expected.
        qlktest::ScriptedDialogs dialogs;
        if (!c.message.empty()) dialogs.AnswerMessage();
        // The result is 0 in all these cases, including the reply with neither subscription nor
        // error, which shows no message and clicks neither button.
        EXPECT_EQ(Form1->waybserch(), 0);
        std::vector<std::string> expected;
        if (!c.message.empty()) expected.push_back(c.message);
        // Comparing whole lists also fails on a second message, or on one where none belongs.
        EXPECT_EQ(dialogs.MessageTexts(), expected);
        for (const auto& shown : dialogs.Messages()) EXPECT_EQ(shown.caption, "提示信息");
        EXPECT_EQ(accountSetups_, c.setups);
        EXPECT_EQ(reauthorisations_, c.reauthorisations);
    }
}

// Modes 2 and 4 recognise a refusal by words near the start of the reply. The same words in later
// data, such as a remark, must not turn a good reply into a refusal.
TEST_F(Subscription, RefusalWordsPastTheReplysHeadDoNotStopTheQuery) {
    for (int mode : {2, 4}) {
        SCOPED_TRACE(mode);
        UseAccount();
        UseTemplate(mode);
        // The note follows the courier code, so it starts 66 bytes into the mode 2 reply and 84
        // bytes into the mode 4 reply. It holds both words, "false" and "error_response".
        Server().Rescript(QueryPath(mode), SubscriptionReply(mode, {{"2"}}, "\"note\":\"false error_response\","));
        EXPECT_EQ(Form1->waybserch(), 1);
        EXPECT_EQ(Form12->Label6->Caption(), "2");
    }
}

// A JSON object of `bytes` bytes holding `word`.
std::string Stub(size_t bytes, const std::string& word) {
    // The frame {"a":""} takes 8 bytes and x fills the rest: Stub(49, "Col") has 38 of them.
    // `bytes` must be at least 8 plus the length of the word, because the subtraction is unsigned
    // and would wrap round to a huge count.
    return "{\"a\":\"" + word + std::string(bytes - 8 - word.size(), 'x') + "\"}";
}

// The limit lies between 49 and 50 bytes: 49 without "Col" is asked for again, while 50, or 49
// with "Col" in it, is accepted the first time.
TEST_F(Subscription, AShortLinkReplyIsAskedForOnceMore) {
    const struct {
        std::string first;
        size_t requests;
    } cases[] = {
        {Stub(49, ""), 2},
        {Stub(49, "Col"), 1},
        {Stub(50, ""), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        UseAccount();
        UseTemplate(2);
        // The server keeps the requests of earlier cases, so the count is taken as a difference.
        const size_t before = Server().RequestsTo("/gateway/link.do").size();
        Server().Rescript("/gateway/link.do", c.first);
        // Queued behind the stub, this answers the second request. Where no second request is made
        // it stays unused, and the Rescript of the next case replaces it.
        Server().Script("/gateway/link.do", SubscriptionReply(2, {{"1"}}));
        EXPECT_EQ(Form1->waybserch(), 1);
        const auto sent = Server().RequestsTo("/gateway/link.do");
        ASSERT_EQ(sent.size() - before, c.requests);
        // The courier code comes from the template row, and "prov" from the account's sesst column
        // as UseAccount fills it.
        EXPECT_NE(sent.back().body.find("&logistics_interface={\"cpCode\":\"YTO\"}&"), std::string::npos);
        EXPECT_NE(sent.back().body.find("logistic_provider_id=prov&"), std::string::npos);
    }
}

TEST_F(Subscription, ANetworkFailureIsReportedOnceAndStopsTheQuery) {
    const struct {
        int mode;
        std::string message;
    } cases[] = {{1, "数据获取失败！请检查网络是否已连接？"},
                 {2, "网络连接错误！"},
                 {4, "数据获取失败！请检查网络是否已连接？"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        UseAccount();
        UseTemplate(c.mode);
        Server().Rescript(QueryPath(c.mode), FakeReply{.status = 503, .body = ""});
        qlktest::ScriptedDialogs dialogs;
        // One queued answer and a list of exactly one message: the transport and the query above
        // it must not both report the same failure.
        dialogs.AnswerMessage();
        // With no reply at all the result is 0, so a caller can tell this from an account that is
        // not subscribed, which gives 1.
        EXPECT_EQ(Form1->waybserch(), 0);
        EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{c.message});
    }
}

TEST_F(Subscription, ThePddQueryIsSignedWithTheAccountsTokenAndKeptInTheMemo) {
    // Replaces the fixture's default token, which shows that access_token is read from the current
    // account.
    UseAccount({{"sess", "acct-token"}});
    UseTemplate(4);
    const std::string reply = SubscriptionReply(4, {{"8"}});
    Server().Script("/api/router", reply);
    ASSERT_EQ(Form1->waybserch(), 1);
    const auto sent = Server().RequestsTo("/api/router");
    ASSERT_EQ(sent.size(), 1u);
    const std::string& body = sent[0].body;
    // 11 is the length of "&timestamp=". The value changes from run to run, so it is cut out of
    // the request and put into the expected text.
    const size_t at = body.find("&timestamp=") + 11;
    const std::string timestamp = body.substr(at, body.find('&', at) - at);
    // The signed text joins the parameters in alphabetical order, name and value without
    // separators, with the client secret at both ends: access_token, client_id, timestamp, type,
    // wp_code. The body itself starts with type, so the order sent and the order signed differ.
    // The MD5 is written in upper-case hex.
    EXPECT_EQ(body, "type=pdd.waybill.search&timestamp=" + timestamp +
                        "&client_id=cid&access_token=acct-token&wp_code=YTO&sign=" +
                        Md5HexUpper("SECRETaccess_tokenacct-tokenclient_idcidtimestamp" + timestamp +
                                    "typepdd.waybill.searchwp_codeYTOSECRET"));
    EXPECT_EQ(Form1->Memo1->Text(), reply);
}

// In mode 3 there is no branch list to fetch. The one entry offered is the template's own station,
// and the quantity is a balance, 无限制 or 未知.
TEST_F(Subscription, DirectCourierAccountsAskTheExpressDataServiceForTheirBalance) {
    // The first two templates have no customer, password or station, and no request may go out for
    // them. The code YUNDA also shows that the courier stored can differ from the template's code.
    // The balance reply has blanks round its colons and a bare number, which the reading has to
    // cope with.
    const struct {
        const char* name;
        TemplateRow row;
        std::string reply;  // empty: nothing may be sent
        std::string courier, quantity, message;
        std::vector<std::string> items;
    } cases[] = {
        {"unlimited courier", Courier("跨越", "KYE"), "", "KYE", "无限制", "", {}},
        {"courier code of its own, no balance", Courier("韵达", "YUNDA"), "", "YD", "未知", "", {}},
        {"balance",
         Courier("中通", "ZTO", "zto", "客户", "密码", "杭州网点"),
         "{ \"EBusinessID\" : \"1234567\", \"Success\" : true , \"AvailableNum\" : 35 , \"Reason\":\"\"}",
         "ZTO",
         "35",
         "",
         {"杭州网点"}},
        {"balance refused",
         Courier("百世", "HTKY", "ht", "客户", "错误", "网点"),
         "{\"Success\":false,\"Reason\":\"账号错误\"}",
         "HTKY",
         "未知",
         "单号余量查询失败！账号错误",
         {"网点"}},
        {"balance reply unreadable",
         Courier("优速", "UC", "uc", "客户", "密码", "网点"),
         "<html><body>维护中</body></html>",
         "UC",
         "未知",
         "单号获取失败！快递公司的回复无法识别，详情已记入日志，请稍后重试。",
         {"网点"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another provider's branches are still listed from an earlier query.
        Form12->ComboBox1->Items()->Assign(std::vector<std::string>{"别家网点"});
        const std::string account = UseAccount();
        UseTemplate(3, c.row);
        // Earlier cases have already sent requests to this path, so the number sent is again a
        // difference.
        const size_t before = Server().RequestsTo("/api/Eorderservice").size();
        if (!c.reply.empty()) Server().Rescript("/api/Eorderservice", c.reply);
        qlktest::ScriptedDialogs dialogs;
        if (!c.message.empty()) dialogs.AnswerMessage();
        // A refused or unreadable balance still gives 1: the user gets the message and 未知 as
        // quantity, but the courier and station are set.
        EXPECT_EQ(Form1->waybserch(), 1);
        EXPECT_EQ(Account(account).at("快递"), c.courier);
        EXPECT_EQ(Form12->Label6->Caption(), c.quantity);
        // The entry planted above must be gone, also in the cases that have no station of their
        // own to list.
        EXPECT_EQ(Items(), c.items);
        EXPECT_FALSE(Form12->Label7->Visible());
        const auto sent = Server().RequestsTo("/api/Eorderservice");
        ASSERT_EQ(sent.size() - before, c.reply.empty() ? 0u : 1u);
        if (!c.reply.empty()) {
            // The comparison stops at &EBusinessID=, where the part that holds the account's data
            // ends. The template's third text goes out twice, as station code and as station name.
            EXPECT_EQ(sent.back().body.substr(0, sent.back().body.find("&EBusinessID=")),
                      "RequestData={'ShipperCode':'" + c.courier + "','CustomerName':'" + c.row.typtext1 +
                          "','CustomerPwd':'" + c.row.typtext2 + "','StationCode':'" + c.row.typtext3 +
                          "','StationName':'" + c.row.typtext3 + "'}");
        }
        EXPECT_EQ(dialogs.MessageTexts(),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

// An account name or password holding the request's quote cannot end its string and add members.
TEST_F(Subscription, QuotesInTheAccountsNameAndPasswordStayInsideTheirStrings) {
    UseAccount();
    // The customer name tries to close its string and add a second CustomerPwd. Without its quotes
    // it becomes 客户,CustomerPwd:x and stays one value. The password loses its quote and its line
    // break and goes out as 密码.
    UseTemplate(3, Courier("中通", "ZTO", "zto", "客户','CustomerPwd':'x", "密'码\n", "网点"));
    Server().Rescript("/api/Eorderservice", "{\"Success\":true,\"AvailableNum\":1}");
    EXPECT_EQ(Form1->waybserch(), 1);
    const auto sent = Server().RequestsTo("/api/Eorderservice");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().body.substr(0, sent.back().body.find("&EBusinessID=")),
              "RequestData={'ShipperCode':'ZTO','CustomerName':'客户,CustomerPwd:x','CustomerPwd':'密码',"
              "'StationCode':'网点','StationName':'网点'}");
}

}  // namespace
