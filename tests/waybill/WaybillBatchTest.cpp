// 确定 with two or more ticked orders: the run over the list on the dialog's timer, its progress,
// its report, and its four ways out.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCoreApplication>

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <string_view>

#include "EngineFixture.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Responsive.h"
#include "waybill/domain/NumberRequest.h"
#include "waybill/domain/NumberStore.h"
#include "support/FileFaults.h"
#include "support/HeldReplies.h"
#include "support/LogCapture.h"
#include "support/RestoredData.h"
#include "support/ScriptedDialogs.h"
#include "support/StatementWatch.h"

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

using qlktest::StatementWatch;

TEST_F(BatchRun, NumbersEveryTickedOrderWithoutOne) {
    UseProvider(1);
    AddTicked(6, {{2, {{"快递单号", "OLD"}}},
                  {4, {{"内件信息", ""}, {"退款", "退款中"}, {"ordercount", "2"}, {"refound", "1"}}},
                  {5, {{"内件信息", ""}, {"退款", "退款中"}, {"ordercount", "2"}, {"refound", "1"}, {"gid", "0"}}}});
    AddOrder("U1");  // not ticked
    Reload();
    for (const char* number : {"YT1", "YT3", "YT6"}) Server().Script(kBatchProxy, NumberReply(1, number));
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
    EXPECT_EQ(Progress(), "已获取单号数量：3/5") << "what this run got, of the ticked orders";
    EXPECT_TRUE(Form14->Button1->Visible());
    EXPECT_FALSE(Form12->Visible());
    EXPECT_TRUE(Messages().empty());
    const std::string body = Server().RequestsTo(kBatchProxy)[0].body;
    EXPECT_EQ(body.rfind(R"(sess=tok&argu={"need_encrypt":false,"cp_code":"YTO","brand_code":"","sender":)", 0), 0u)
        << body;
}

// Another program's restore switches the order file under a list this program read before: the
// ids the list holds name other orders now. A batch pressed then does not start, and one that took
// its orders before the switch stops at its first write: neither asks for a number nor writes one,
// and the program reads the list again and tells the seller what happened, in that one message.
class BatchBesideARestore : public BatchRun, public ::testing::WithParamInterface<bool> {};

TEST_P(BatchBesideARestore, ABatchFromAListReadBeforeAnotherProgramsRestoreNumbersNothing) {
    const bool started = GetParam();
    UseProvider(1);
    AddTicked(3);
    for (const char* number : {"YT1", "YT2", "YT3"}) Server().Script(kBatchProxy, NumberReply(1, number));
    if (started) {
        Start();
        ASSERT_TRUE(Form12->Timer2->Enabled());
        qlktest::RestoreUnder(Program().Folder().OrderDb(), qlktest::kRestoredOrders);
        Dialogs().AnswerMessage();
        RunBatch();
        qlktest::RunEventsUntil([&] { return !Messages().empty(); }, 5000);
    } else {
        qlktest::RestoreUnder(Program().Folder().OrderDb(), qlktest::kRestoredOrders);
        Dialogs().AnswerMessage();
        Start();
        EXPECT_FALSE(Form12->Timer2->Enabled());
    }
    EXPECT_TRUE(Server().RequestsTo(kBatchProxy).empty()) << "no number asked for";
    EXPECT_EQ(qlktest::Query(Program().Folder().OrderDb(), "select count(*) from shou where 快递单号<>''")[0][0], "0");
    EXPECT_EQ(qlktest::Query(Program().Folder().OrderDb(), "select count(*) from waybill_claim")[0][0], "0");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，"
                                                    "没有写入任何订单。订单列表已重新读取，请核对后重试！"}));
    EXPECT_EQ(GridOrder().substr(0, 1), "R") << "the list shows the restored orders";
}

INSTANTIATE_TEST_SUITE_P(, BatchBesideARestore, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("TakenBeforeTheSwitch") : std::string("PressedAfterTheSwitch");
});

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

// A number the service answers for a second order goes into neither that order nor any other: the
// run names the order that holds it.
TEST_F(BatchRun, ANumberAnsweredTwiceGoesIntoTheFirstOrderOnlyAndTheEndNamesIt) {
    UseProvider(1);
    AddTicked(3);
    for (const char* number : {"Y1", "Y1", "Y3"}) Server().Script(kBatchProxy, NumberReply(1, number));
    Program().Dialogs().AnswerMessage();
    Start();
    RunBatch();
    EXPECT_EQ(Numbered(), "B1 B3 ");
    EXPECT_EQ(Stored("B2", "快递单号"), "");
    EXPECT_EQ(Progress(), "已获取单号数量：2/3") << "only the numbers stored in their orders";
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "订单B2的单号Y1已保存在取号记录中：此单号已用于订单B1，同一单号不能用于两个订单。"});
}

TEST_F(BatchRun, EveryOrderRefusedStillSaysHowManyCame) {
    UseProvider(2);
    AddTicked(3);
    Server().Script("/gateway/link.do", R"({"success":"false","errorCode":"S01","errorMsg":"参数错误"})");
    Program().Dialogs().AnswerMessage();
    Start();
    RunBatch();
    EXPECT_EQ(Progress(), "已获取单号数量：0/3") << "not that every number is there";
    EXPECT_EQ(Messages(), std::vector<std::string>{"3" + kFailures});
}

// The link gateway's digest is the print engine's and the router's timestamp the server clock's:
// each request of a run carries them as the main window has them.
TEST_F(BatchRun, RequestsAreSignedWithTheWindowsDigestAndServerClock) {
    qlktest::FakeTicks ticks;
    auto between = [](const std::string& body, const std::string& from, const std::string& to) {
        const size_t start = body.find(from);
        if (start == std::string::npos) return std::string("(no " + from + ")");
        const size_t end = to.empty() ? body.size() : body.find(to, start + from.size());
        return body.substr(start + from.size(), end - start - from.size());
    };
    for (const int provider : {2, 4}) {
        SCOPED_TRACE(provider);
        UseProvider(provider);
        qlktest::Query(Program().Folder().OrderDb(), "delete from shou");
        AddTicked(3);
        Server().Rescript(NumberPath(provider), NumberReply(provider, "N1"));
        Server().Script(NumberPath(provider), NumberReply(provider, "N2"));
        Server().Script(NumberPath(provider), NumberReply(provider, "N3"));
        const size_t before = Sent(provider);
        Start();
        RunBatch();
        EXPECT_EQ(Numbered(), "B1 B2 B3 ");
        const auto requests = Server().RequestsTo(NumberPath(provider));
        ASSERT_EQ(requests.size() - before, 3u);
        for (size_t i = before; i < requests.size(); ++i) {
            const std::string& body = requests[i].body;
            if (provider == 2) {
                const std::string digest = between(body, "&data_digest=", "");
                EXPECT_FALSE(digest.empty());
                EXPECT_EQ(digest,
                          Form1->Md5Basegw(between(body, "logistic_provider_id=", "&"),
                                           between(body, "&logistics_interface=", "&data_digest="), "TMS_WAYBILL_GET"));
            } else {
                EXPECT_EQ(between(body, "&timestamp=", "&"), std::to_string(Form1->ServerSeconds() - 28800));
            }
        }
    }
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
    EXPECT_EQ(Progress(), "已获取单号数量：2/5") << "both numbers that came before the stop";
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
        // What the balance query asked after the stop hears.
        std::optional<std::string> balance = std::nullopt;
    } cases[] = {
        // A reply that broke off may have bought a number: the request is not repeated.
        {1, kBatchProxy, {.drop = true}, "数据获取失败！请检查网络是否已连接？", "提示信息", 1},
        {2, "/gateway/link.do", {.drop = true}, "单号获取失败！请检查网络是否已连接？", "提示信息", 1},
        {4, "/api/router", {.drop = true}, "单号获取失败！请检查网络是否已连接？", "提示信息", 1},
        // A failing server fails the next order too.
        {1, kBatchProxy, {.status = 502}, qlk::waybill::HttpRefusalMessage(502), "提示信息", 1},
        {3,
         "/api/Eorderservice",
         {.body = R"({"Success":false,"Reason":"单号 余额不足"})"},
         "单号获取失败！单号 余额不足\n已获取单号数量：0/3\n可用数量：0",
         "",
         2,
         R"({"Success":true,"AvailableNum":0,"Reason":""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.provider) + " " + std::to_string(c.reply.status));
        UseProvider(c.provider);
        qlktest::Query(Program().Folder().OrderDb(), "delete from shou");
        AddTicked(3);
        Server().Rescript(c.path, c.reply);
        if (c.balance) Server().Script(c.path, *c.balance);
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

// The stand-in's express-data service runs out part way: its words come with how many orders got
// their numbers, and the dialog shows the balance it gives now.
TEST_F(BatchRun, NumbersRunningOutAreToldWithTheCountAndTheBalanceTheServiceGives) {
    const ExpressStandIn service(2);
    UseProvider(3, {}, ExpressStandIn::Courier());
    AddTicked(3);
    Form12->Label6->SetCaption("2");
    Program().Dialogs().AnswerMessage();
    Start();
    RunBatch();
    EXPECT_EQ(Numbered(), "B1 B2 ");
    EXPECT_EQ(Messages(), std::vector<std::string>{"单号获取失败！单号余额不足，请联系快递网点充值\n"
                                                   "已获取单号数量：2/3\n可用数量：0"});
    EXPECT_EQ(Form12->Label6->Caption(), "0");
}

// An order the provider's server refuses, or whose reply cannot be read, is counted and the run
// goes on; a refused authorisation stops it, as no later order would fare better.
TEST_F(BatchRun, OrderFailuresAreCountedAndNamedButARefusedAuthorisationStops) {
    UseProvider(1);
    AddTicked(5, {{5, {{"姓名", "张😀三"}}}});
    Server().Script(kBatchProxy, NumberReply(1, "YT100001"));
    Server().Script(kBatchProxy, {.status = 413, .body = "<html>Request Entity Too Large</html>"});
    Server().Script(kBatchProxy, "<html><body>维护中</body></html>");
    Server().Script(kBatchProxy, NumberReply(1, "YT100004"));
    Program().Dialogs().AnswerMessage();
    Start();
    RunBatch();
    EXPECT_EQ(Numbered(), "B1 B4 ");
    EXPECT_EQ(Server().RequestsTo(kBatchProxy).size(), 4u) << "B5 would have been sent with a \"?\"";
    EXPECT_EQ(Progress(), "已获取单号数量：2/5");
    // The count names its failures' own reasons, not the advice on addresses and numbers.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"3个单号获取失败！\n"
                                        "1个订单没有取得单号：快递公司的回复无法识别，详情已记入日志。\n"
                                        "1个订单没有取得单号：快递公司的服务器拒绝了请求，详情已记入日志。\n"
                                        "1个订单没有取号：" +
                                        qlk::waybill::UncarriableMessage({"收件人姓名", "😀"})}));

    qlktest::Query(Program().Folder().OrderDb(), "delete from shou");
    AddTicked(3);
    Server().Rescript(kBatchProxy, Refusal("Invalid session"));
    const size_t before = Server().RequestsTo(kBatchProxy).size();
    qlktest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage();
    Start();
    RunBatch();
    EXPECT_EQ(Server().RequestsTo(kBatchProxy).size() - before, 1u);
    EXPECT_EQ(dialogs.MessageTexts(),
              std::vector<std::string>{"首次使用或使用期限已到，需在基础设置中获取电子面单授权。"});
    EXPECT_FALSE(Form12->Timer2->Enabled());
}

// Another client of the shared order file holds its write lock once the run has numbers to write:
// the run waits for it, or, when it holds on past the run's patience, stops in the program's words
// with every number it was given safe in its journal; the next run writes them into their orders,
// and asks for none of them again.
TEST_F(BatchRun, AnOrderFileHeldBusyLosesNoNumber) {
    const int busyTimeout = Form1->ADOConnection2->BusyTimeout();
    Form1->ADOConnection2->SetBusyTimeout(100);
    const auto patience = qlk::waybill::NumberStore::SetDefaultPatience(std::chrono::milliseconds(400));
    UseProvider(1);
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "the lock goes before the run's patience" : "the lock outlasts the run's patience");
        qlktest::Query(Program().Folder().OrderDb(), "delete from shou");
        AddTicked(3);
        Server().Rescript(kBatchProxy, NumberReply(1, "YT200001"));
        Server().Script(kBatchProxy, NumberReply(1, "YT200002"));
        Server().Script(kBatchProxy, NumberReply(1, "YT200003"));
        const size_t before = Server().RequestsTo(kBatchProxy).size();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(Program().Folder().OrderDb().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        int locked = -1;
        std::thread release;
        qlktest::LogCapture log(Program().Folder().Path());
        {
            StatementWatch watch([&](sqlite3* db, std::string_view) {
                // Once numbers came and before the run writes them.
                if (locked < 0 && sqlite3_get_autocommit(db) && Server().RequestsTo(kBatchProxy).size() > before) {
                    locked = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                    // The lock goes once the run has met it and waits.
                    if (released)
                        release = std::thread([other, &log] {
                            for (int i = 0; i < 400 && !log.Contains("the order file is busy, trying again"); ++i)
                                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                        });
                }
            });
            qlktest::ScriptedDialogs dialogs;
            if (!released) dialogs.AnswerMessage();
            Start();
            RunBatch();
            if (release.joinable()) release.join();
            EXPECT_EQ(locked, SQLITE_OK);
            if (!released) {
                EXPECT_EQ(dialogs.MessageTexts(),
                          std::vector<std::string>{"单号获取失败！订单数据无法读写，请点击查询刷新列表后重试。"});
            }
        }
        EXPECT_FALSE(Form12->Timer2->Enabled());
        EXPECT_FALSE(Form1->ADOConnection2->InTransaction());
        if (!released) {
            EXPECT_EQ(Numbered(), "") << "nothing could be written";
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            Start();
            RunBatch();
        }
        sqlite3_close(other);
        EXPECT_EQ(Numbered(), "B1 B2 B3 ");
        EXPECT_EQ(Stored("B1", "快递单号") + Stored("B2", "快递单号") + Stored("B3", "快递单号"),
                  "YT200001YT200002YT200003");
        EXPECT_EQ(Server().RequestsTo(kBatchProxy).size() - before, 3u) << "no number was asked for twice";
        EXPECT_EQ(GridNumber("B3"), "YT200003") << "the grid shows what is stored";
    }
    qlk::waybill::NumberStore::SetDefaultPatience(patience);
    Form1->ADOConnection2->SetBusyTimeout(busyTimeout);
}

// The disk fills while a request is out: the run stops and says the disk is full, and the next
// run, with room again, writes every number issued into its order and asks for none twice. On a
// disk that gives no room even where the journal took it before the request (a copy-on-write
// file system), the number that came is held in memory only, and the message says to keep the
// program open.
TEST_F(BatchRun, ADiskThatFillsStopsTheRunSayingSoAndLosesNoNumber) {
    const std::string full = "单号获取失败！磁盘空间不足，订单数据无法写入，请清理磁盘后重试。";
    const struct {
        const char* disk;
        unsigned long room;
        std::string message;
    } cases[] = {
        // Room for the journal's lines, none for the order file's.
        {"filling", 4096, full},
        {"copy-on-write", 0, full + "\n单号YT200001已获取但未能写入，请清理磁盘后勿关闭本软件。"},
    };
    UseProvider(1);
    AddTicked(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        qlktest::Execute(Program().Folder().OrderDb(), "update shou set 快递单号=null");
        Reload();
        // The disk fills while the first request is out, after the journal took the room for its number.
        Server().Rescript(kBatchProxy, qlktest::FakeReply{.body = NumberReply(1, "YT200001"), .held = true});
        Server().Script(kBatchProxy, NumberReply(1, "YT200002"));
        Server().Script(kBatchProxy, NumberReply(1, "YT200003"));
        const size_t before = Server().RequestsTo(kBatchProxy).size();
        std::optional<qlktest::FileSizeLimit> filled;
        std::thread filling([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (Server().Held() == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            filled.emplace(c.room);
            Server().Release();
        });
        {
            qlktest::ScriptedDialogs dialogs;
            dialogs.AnswerMessage();
            Start();
            RunBatch();
            filling.join();
            EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{c.message});
        }
        filled.reset();
        EXPECT_FALSE(Form12->Timer2->Enabled());
        Start();
        RunBatch();
        EXPECT_EQ(Numbered(), "B1 B2 B3 ");
        EXPECT_EQ(Stored("B1", "快递单号") + Stored("B2", "快递单号") + Stored("B3", "快递单号"),
                  "YT200001YT200002YT200003");
        EXPECT_EQ(Server().RequestsTo(kBatchProxy).size() - before, 3u) << "no number was asked for twice";
    }
}

// The run writes its numbers beside its requests, but never holds the shared order file while one is
// out: another program that wants to write gets the file during every request.
TEST_F(BatchRun, AnotherProgramGetsTheOrderFileWhileARequestIsOut) {
    UseProvider(1);
    AddTicked(4, {{2, {{"快递单号", "OLD"}}}});
    for (const char* number : {"YT1", "YT3", "YT4"})
        Server().Script(kBatchProxy,
                        {.body = NumberReply(1, number), .delay = std::chrono::milliseconds(1000), .held = true});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Program().Folder().OrderDb().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::set<std::size_t> freeDuring;  // the requests during which the file was free
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Only a request the server already holds: the one it counts last, as the run asks one at
        // a time. Counting first and releasing after could let go a request that came between.
        if (!qlk::vcl::WorkingWhilePainting() || Server().Held() == 0) return;
        if (sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        freeDuring.insert(Server().RequestsTo(kBatchProxy).size());
        Server().Release();
    });
    watch.start(5);
    Start();
    RunBatch();
    watch.stop();
    sqlite3_close(other);
    EXPECT_EQ(Numbered(), "B1 B2 B3 B4 ");
    for (std::size_t request : {1, 2, 3}) EXPECT_TRUE(freeDuring.count(request)) << "request " << request;
}

// While a provider keeps a request waiting, the windows keep painting and the progress line says
// how long it has waited; when the run then stops, the grid shows the numbers it stored.
TEST_F(BatchRun, AStalledRequestKeepsTheWindowPaintingAndAStopShowsWhatWasStored) {
    UseProvider(1);
    AddTicked(3);
    Server().Script(kBatchProxy, NumberReply(1, "YT300001"));
    Server().Script(kBatchProxy,
                    {.body = NumberReply(1, "YT300002"), .delay = std::chrono::milliseconds(2500), .held = true});
    Server().Script(kBatchProxy, {.drop = true});
    std::vector<std::string> seenWhileWaiting;
    int paintedWhileWaiting = 0;
    struct PaintCount : QObject {
        int* count;
        explicit PaintCount(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && qlk::vcl::WorkingWhilePainting()) ++*count;
            return false;
        }
    } paints(&paintedWhileWaiting);
    Form14->Label1->Widget()->installEventFilter(&paints);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (qlk::vcl::WorkingWhilePainting()) seenWhileWaiting.push_back(Progress());
    });
    watch.start(50);
    const std::string twoSeconds = "已获取单号数量：1/3，等待回复2秒";
    qlktest::ReleaseWhen answer(Server(), [&] {
        return paintedWhileWaiting > 0 && !seenWhileWaiting.empty() && seenWhileWaiting.back() == twoSeconds;
    });
    qlktest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage();
    Start();
    RunBatch();
    Form14->Label1->Widget()->removeEventFilter(&paints);
    EXPECT_NE(std::find(seenWhileWaiting.begin(), seenWhileWaiting.end(), twoSeconds), seenWhileWaiting.end());
    EXPECT_GT(paintedWhileWaiting, 0);
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"数据获取失败！请检查网络是否已连接？"});
    EXPECT_EQ(Numbered(), "B1 B2 ");
    EXPECT_EQ(GridNumber("B1"), "YT300001");
    EXPECT_EQ(GridNumber("B2"), "YT300002") << "the grid shows what the run stored before it stopped";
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
    Server().Script("/api/Eorderservice", qlktest::FakeReply{.drop = true});
    PumpingDialogs boxes;
    Start();
    RunBatch();
    // The transport's own box, then the run's: one order tried, twice by the transport.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"网络连接错误！", "单号获取失败！请检查网络是否已连接？"}));
    EXPECT_EQ(Server().RequestsTo("/api/Eorderservice").size(), 2u);
}

}  // namespace
