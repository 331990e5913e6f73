// 确定 with two or more ticked orders: the run over the list on the dialog's timer, its progress,
// its report, and its four ways out.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCoreApplication>

#include <functional>
#include <string_view>

#include "EngineFixture.h"
#include "platform/vcl/Dialogs.h"
#include "support/LogCapture.h"

namespace {

using namespace enginetest;

const std::string kBatchProxy = "/qlkdata/qk/waybgeta.jsp";
const std::string kFailures = "个单号获取失败！请检查地址是否规范以及可用单号数量。";

class BatchRun : public ::testing::Test, protected EngineFixture {
protected:
    ~BatchRun() override {
        Form12->Timer2->SetEnabled(false);
        Form12->Hide();
        Form14->Hide();
    }
    // Ticked waiting orders B1..Bn, each paid a minute before the last, so the list shows them
    // in this order.
    void AddTicked(int n, const std::map<int, Columns>& more = {}) {
        for (int i = 1; i <= n; ++i) {
            Columns columns = {{"gid", "1"},
                               {"pay_time", qlktest::Today(("10:" + std::to_string(60 - i) + ":00").c_str())}};
            if (auto it = more.find(i); it != more.end())
                columns.insert(columns.end(), it->second.begin(), it->second.end());
            AddOrder("B" + std::to_string(i), columns);
        }
        Reload();
    }
    void Start() {
        Form12->Show();
        Press();
    }
    std::string Progress() { return Form14->Label1->Caption(); }
    std::string Numbered() {
        std::string list;
        for (const auto& row :
             qlktest::Query(Program().Folder().OrderDb(),
                            "select 订单号 from shou where 快递单号<>'' and 订单号 like 'B%' order by 订单号"))
            list += row[0] + " ";
        return list;
    }
    std::string GridOrder() { return Form1->MemTableEh1->FieldByName("订单号")->AsString(); }
    std::string GridNumber(const std::string& orderNo) {
        Select(orderNo);
        return Form1->MemTableEh1->FieldByName("快递单号")->AsString();
    }
};

// Hands each statement the program starts on the order file to `onStatement`, before it runs.
class StatementWatch {
public:
    using Handler = std::function<void(sqlite3* db, std::string_view sql)>;
    explicit StatementWatch(Handler onStatement)
        : db_(Form1->ADOConnection2->Handle()), onStatement_(std::move(onStatement)) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &Started, this);
    }
    ~StatementWatch() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

private:
    static int Started(unsigned, void* self, void*, void* sql) {
        auto& watch = *static_cast<StatementWatch*>(self);
        watch.onStatement_(watch.db_, static_cast<const char*>(sql));
        return 0;
    }
    sqlite3* db_;
    Handler onStatement_;
};

TEST_F(BatchRun, NumbersEveryTickedOrderWithoutOne) {
    UseProvider(1);
    AddTicked(6, {{2, {{"快递单号", "OLD"}}},
                  {4, {{"内件信息", ""}, {"退款", "退款中"}, {"ordercount", "2"}, {"refound", "1"}}},
                  {5, {{"内件信息", ""}, {"退款", "退款中"}, {"ordercount", "2"}, {"refound", "1"}, {"gid", "0"}}}});
    AddOrder("U1");  // not ticked
    Reload();
    Server().Script(kBatchProxy, NumberReply(1, "YT1"));
    Start();
    EXPECT_TRUE(Form12->Timer2->Enabled());
    EXPECT_TRUE(Form14->Visible());
    RunBatch();
    EXPECT_EQ(Server().RequestsTo(kBatchProxy).size(), 3u);
    EXPECT_EQ(Numbered(), "B1 B2 B3 B6 ");
    EXPECT_EQ(Stored("B2", "快递单号"), "OLD");
    EXPECT_EQ(Stored("B4", "内件信息"), "") << "an order in refund without contents is passed over";
    EXPECT_EQ(Stored("U1", "快递单号"), "");
    EXPECT_EQ(Stored("B1", "目的地"), "310") << "a plain template keeps the routing";
    EXPECT_EQ(Progress(), "已获取单号数量：3/5");
    EXPECT_TRUE(Form14->Button1->Visible());
    EXPECT_FALSE(Form12->Visible());
    EXPECT_TRUE(Messages().empty());
    const std::string body = Server().RequestsTo(kBatchProxy)[0].body;
    EXPECT_EQ(body.rfind(R"(sess=tok&argu={"need_encrypt":false,"cp_code":"YTO","brand_code":"","sender":)", 0), 0u)
        << body;
}

TEST_F(BatchRun, RefusedOrdersAreCountedAndReportedAtTheEnd) {
    UseProvider(1);
    AddTicked(5);
    for (const auto& reply :
         {NumberReply(1, "Y1"), Refusal("x"), NumberReply(1, "Y3"), Refusal("y"), NumberReply(1, "Y5")})
        Server().Script(kBatchProxy, reply);
    Program().Dialogs().AnswerMessage();
    Start();
    RunBatch();
    EXPECT_EQ(Progress(), "已获取单号数量：3/5");
    EXPECT_EQ(Numbered(), "B1 B3 B5 ");
    EXPECT_EQ(GridOrder(), "B4") << "the grid shows the last refused order";
    EXPECT_EQ(Messages(), std::vector<std::string>{"2" + kFailures});
    EXPECT_FALSE(Form12->Visible());
}

TEST_F(BatchRun, EveryOrderRefusedStillSaysHowManyCame) {
    UseProvider(2);
    AddTicked(3);
    Server().Script("/gateway/link.do", R"({"success":"false","errorCode":"S01","errorMsg":"参数错误"})");
    Program().Dialogs().AnswerMessage();
    Start();
    RunBatch();
    EXPECT_EQ(Progress(), "已获取单号数量：0/3");
    EXPECT_EQ(Messages(), std::vector<std::string>{"3" + kFailures});
}

TEST_F(BatchRun, NothingToRequestEndsAtOnce) {
    UseProvider(4);
    AddTicked(2, {{1, {{"快递单号", "P1"}}}, {2, {{"快递单号", "P2"}}}});
    Start();
    RunBatch();
    EXPECT_EQ(Progress(), "    单号已全部获取！");
    EXPECT_TRUE(Form14->Button1->Visible());
    EXPECT_EQ(Sent(4), 0u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BatchRun, NumbersRunningOutStopTheRunAndOfferTheDialogAgain) {
    UseProvider(1);
    AddTicked(5);
    Form1->CheckBox1->SetChecked(true);
    Server().Script(kBatchProxy, NumberReply(1, "Y1"));
    Server().Script(kBatchProxy, NumberReply(1, "Y2"));
    Server().Script(kBatchProxy, Refusal("waybill account not enough"));
    Server().Script(gatewaytest::QueryPath(1), gatewaytest::SubscriptionReply(1, {{"0"}, {"9"}}));
    Program().Dialogs().AnswerMessage();
    Start();
    RunBatch();
    EXPECT_EQ(Server().RequestsTo(kBatchProxy).size(), 3u);
    EXPECT_EQ(Numbered(), "B1 B2 ");
    EXPECT_EQ(GridOrder(), "B3");
    EXPECT_EQ(Messages(), std::vector<std::string>{"没有足够的可用单号数量！"});
    EXPECT_FALSE(Form1->CheckBox1->Checked());
    EXPECT_TRUE(Form12->Visible()) << "the dialog is offered again";
    EXPECT_TRUE(Form14->Button1->Visible());
}

TEST_F(BatchRun, TransportFailuresAndExpressRefusalsStopTheRun) {
    const struct {
        int provider;
        std::string path;
        qlktest::FakeReply reply;
        std::string message, caption;
        size_t requests;
    } cases[] = {
        {1, kBatchProxy, {.status = 502}, "数据获取失败！请检查网络是否已连接？", "提示信息", 2},
        {2, "/gateway/link.do", {.status = 502}, "单号获取失败！请检查网络是否已连接？", "提示信息", 2},
        {4, "/api/router", {.status = 502}, "单号获取失败！请检查网络是否已连接？", "提示信息", 1},
        {3,
         "/api/Eorderservice",
         {.body = R"({"Success":false,"Reason":"单号 余额不足"})"},
         R"({"Success":false,"Reason":"单号余额不足"})",
         "",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        UseProvider(c.provider);
        qlktest::Query(Program().Folder().OrderDb(), "delete from shou");
        AddTicked(3);
        Server().Rescript(c.path, c.reply);
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        const size_t before = Server().RequestsTo(c.path).size();
        Start();
        RunBatch();
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages()[0].text, c.message);
        if (!c.caption.empty()) {
            EXPECT_EQ(dialogs.Messages()[0].caption, c.caption);
        }
        EXPECT_EQ(Server().RequestsTo(c.path).size() - before, c.requests);
        EXPECT_FALSE(Form14->Visible());
        EXPECT_TRUE(Form12->Visible()) << "the dialog stays for another try";
        EXPECT_EQ(Numbered(), "");
    }
}

// Another client of the shared order file takes its lock once the run has stored its first number,
// and keeps it past the wait: the run stops in the program's words, leaves no transaction open and
// shows what is stored; once the lock is gone a new run numbers the rest.
TEST_F(BatchRun, AnotherClientHoldingTheOrderFileStopsTheRunAndALaterRunFinishes) {
    const struct {
        const char* hold;
        const char* lock;
    } cases[] = {
        {"writing: the run cannot take the write lock", "BEGIN IMMEDIATE"},
        {"reading: the run cannot commit", "BEGIN; SELECT count(*) FROM shou"},
    };
    const int busyTimeout = Form1->ADOConnection2->BusyTimeout();
    Form1->ADOConnection2->SetBusyTimeout(100);
    UseProvider(1);
    Server().Script(kBatchProxy, NumberReply(1, "YT1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        qlktest::Query(Program().Folder().OrderDb(), "delete from shou");
        AddTicked(3);
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open_v2(Program().Folder().OrderDb().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        int locked = -1;
        {
            qlktest::LogCapture log(Program().Folder().Path());
            bool stored = false;
            StatementWatch watch([&](sqlite3* db, std::string_view sql) {
                if (stored && locked < 0 && sqlite3_get_autocommit(db))
                    locked = sqlite3_exec(other, c.lock, nullptr, nullptr, nullptr);
                if (sql.starts_with("UPDATE ")) stored = true;
            });
            qlktest::ScriptedDialogs dialogs;
            dialogs.AnswerMessage();
            Start();
            RunBatch();
            EXPECT_EQ(locked, SQLITE_OK);
            ASSERT_EQ(dialogs.Messages().size(), 1u);
            EXPECT_EQ(dialogs.Messages()[0].text, "单号获取失败！订单数据无法读写，请点击查询刷新列表后重试。");
            EXPECT_EQ(dialogs.Messages()[0].caption, "提示信息");
            EXPECT_TRUE(log.Contains("locked")) << log.Text();
        }
        EXPECT_FALSE(Form12->Timer2->Enabled());
        EXPECT_FALSE(Form14->Visible());
        EXPECT_FALSE(Form1->ADOConnection2->InTransaction());
        EXPECT_EQ(Numbered(), "B1 ") << "the first number was stored on its own";
        EXPECT_EQ(GridNumber("B1"), "YT1");
        EXPECT_EQ(GridNumber("B2"), "");
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        Start();
        RunBatch();
        EXPECT_EQ(Numbered(), "B1 B2 B3 ");
        EXPECT_EQ(GridNumber("B3"), "YT1");
        EXPECT_TRUE(Messages().empty());
    }
    Form1->ADOConnection2->SetBusyTimeout(busyTimeout);
}

// Against a provider slower than the stand-in every number is stored on its own, so no
// transaction holds the shared order file while a request is out, even after a skipped order.
TEST_F(BatchRun, SlowExchangesLeaveTheOrderFileFree) {
    UseProvider(1);
    AddTicked(4, {{2, {{"快递单号", "OLD"}}}});
    Server().Script(kBatchProxy, {.body = NumberReply(1, "YT1"), .delay = std::chrono::milliseconds(40)});
    int transactions = 0;
    StatementWatch watch([&](sqlite3*, std::string_view sql) {
        if (sql.starts_with("BEGIN")) ++transactions;
    });
    Start();
    RunBatch();
    EXPECT_EQ(Numbered(), "B1 B2 B3 B4 ");
    EXPECT_EQ(transactions, 0);
}

// A message box that lets the program's timers run while it is up, as a real one does.
class PumpingDialogs : public qlk::vcl::DialogHost {
public:
    PumpingDialogs() : previous_(&qlk::vcl::Dialogs()) { qlk::vcl::SetDialogHost(this); }
    ~PumpingDialogs() override { qlk::vcl::SetDialogHost(previous_); }
    int Message(const qlk::vcl::MessageRequest& request) override {
        texts.push_back(request.text);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return IDOK;
    }
    std::optional<std::string> File(const qlk::vcl::FileRequest&) override {
        ADD_FAILURE() << "no file dialog expected";
        return std::nullopt;
    }
    bool RunModal(TCustomForm&) override {
        ADD_FAILURE() << "no modal form expected";
        return true;
    }
    std::vector<std::string> texts;

private:
    qlk::vcl::DialogHost* previous_;
};

TEST_F(BatchRun, NoTickStartsWhileABoxOfATickIsUp) {
    UseProvider(3);
    AddTicked(3);
    Server().Script("/api/Eorderservice", qlktest::FakeReply{.status = 502});
    PumpingDialogs boxes;
    Start();
    RunBatch();
    // The transport's own box, then the run's: one order tried, twice by the transport.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"网络连接错误！", "单号获取失败！请检查网络是否已连接？"}));
    EXPECT_EQ(Server().RequestsTo("/api/Eorderservice").size(), 2u);
}

}  // namespace
