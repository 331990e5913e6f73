// The merge run over 10,000 waiting orders that go to 2,000 recipients, five orders each: from
// the start to the reopened list, against one set-based SQL pass that computes the same merged
// orders and reopens the same list, in the same run. Target: within 3x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "BareSqlite.h"
#include "Install.h"
#include "contents/domain/Merge.h"
#include "platform/data/ADO.h"

namespace fs = std::filesystem;

namespace {

// Must stay a multiple of kPerRecipient: the fill numbers orders 0 to 9999 and divides by 5,
// giving recipients 0 to 1999, and MergeRun checks for exactly 10000 / 5 = 2000 merged groups.
constexpr int kOrders = 10000;
// The fill's SQL divides integers, so orders 0 to 4 get recipient 0, orders 5 to 9 recipient 1,
// and so on.
constexpr int kPerRecipient = 5;

using benchsqlite::Run;

// Takes in every filled order, whose hour is i%24 and so runs from 00:00:00 to 23:00:00 on this
// day. MergeRun binds the same two bounds as parameters, so a change here must be made there too.
const char* const kWindow = "pay_time>='2024-01-01 00:00:00' and pay_time<='2024-01-01 23:59:59'";

// Single-line orders as a download leaves them: each its own order, contents built.
const std::string kFill =
    "DELETE FROM shou; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
    std::to_string(kOrders - 1) +
    ") INSERT INTO shou (tid, 订单号, orderno, ordercount, gid, statu, buyer_nick, 昵称, name, 姓名, 手机, 固话, 详细地址,"
    " 地址, 电话, 品名, 规格, 数量, 总数量, 付款总额, 运费, 运费险, 其它, 代收金额, 买家留言, 卖家备注, 内件信息, refound,"
    " pay_time, paytime, 快单打印) SELECT 'T'||i, 'T'||i, 1, 1, 0, '等待发货', 'nick'||(i/" +
    std::to_string(kPerRecipient) + "), 'nick', '收件人'||(i/" + std::to_string(kPerRecipient) +
    "), '收件人', '138'||(i/" + std::to_string(kPerRecipient) + "), '', '科技园路'||(i/" +
    std::to_string(kPerRecipient) +
    ")||'号', '地址', '电话', '商品'||(i%50), '红色', 1+i%3, 1+i%3, 10.5, 1, 0, 0, 0, '留言', '备注', '商品*1', 0,"
    " '2024-01-01 '||printf('%02d', i%24)||':00:00', '2024-01-01 10:00:00', 0 FROM n";

// The same merged orders computed by SQL in one pass: lines numbered per recipient, sums over
// the unrefunded lines, the head's tid and time on every line, contents joined per order.
const std::string kSetBased =
    std::string(
        "BEGIN IMMEDIATE;"
        "CREATE TEMP TABLE m AS SELECT id, count(*) OVER w AS n, row_number() OVER w AS k,"
        " first_value(tid) OVER w AS htid, first_value(pay_time) OVER w AS hpay,"
        " sum(数量) OVER p AS q, sum(付款总额) OVER p AS paid, sum(运费) OVER p AS freight,"
        " trim(group_concat(买家留言, ' ') OVER p) AS msg, trim(group_concat(卖家备注, ' ') OVER p) AS memo"
        " FROM shou WHERE ") +
    kWindow +
    " AND statu='等待发货' AND 快单打印=false"
    " WINDOW w AS (PARTITION BY buyer_nick,name,手机,固话,详细地址 ORDER BY 退款 DESC, orderno, 品名),"
    " p AS (PARTITION BY buyer_nick,name,手机,固话,详细地址);"
    "DELETE FROM m WHERE n<2;"
    "UPDATE shou SET ordercount=m.n, orderno=m.k, tid=m.htid, pay_time=m.hpay, gid=CASE m.k WHEN 1 THEN 0 ELSE 3 END,"
    " 总数量=CASE m.k WHEN 1 THEN m.q ELSE 0 END, 付款总额=CASE m.k WHEN 1 THEN m.paid ELSE 0 END,"
    " 运费=CASE m.k WHEN 1 THEN m.freight ELSE 0 END, 买家留言=CASE m.k WHEN 1 THEN m.msg ELSE '' END,"
    " 卖家备注=CASE m.k WHEN 1 THEN m.memo ELSE '' END, 姓名=CASE m.k WHEN 1 THEN name ELSE '已合并' END,"
    " 内件信息='-' FROM m WHERE shou.id=m.id;"
    "UPDATE shou SET 内件信息=c.text FROM (SELECT tid, group_concat(品名||' '||规格||' *'||数量, char(13,10)) AS text"
    " FROM (SELECT tid, 品名, 规格, 数量 FROM shou WHERE 内件信息='-' ORDER BY tid, orderno) GROUP BY tid) c"
    " WHERE shou.tid=c.tid AND shou.gid<2 AND shou.内件信息='-';"
    "UPDATE shou SET 内件信息='' WHERE 内件信息='-';"
    "DROP TABLE m; COMMIT;";

// Both sides of the comparison work on the one order.dba in this temporary folder, and both
// rewrite its rows, so Refill has to restore the unmerged orders between runs.
class Store {
public:
    // The constructor leaves the benchmark's orders out; they exist only after Refill.
    Store() {
        std::string pattern = (fs::temp_directory_path() / "qlkbench-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer, so the folder's real name can be
        // taken from pattern only after the call.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir_ = pattern;
        qlkup::Install(dir_, QLK_SOURCE_DATA_DIR);
        connection_.SetConnectionString(OrderDb().string());
        connection_.Open();
    }
    // The body runs before the members are destroyed, so the connection is closed by hand to let
    // go of order.dba before its folder is deleted.
    ~Store() {
        connection_.Close();
        fs::remove_all(dir_);
    }
    fs::path OrderDb() const { return dir_ / "order.dba"; }
    void Refill() { Run(OrderDb(), kFill); }

    // The list as the closing refresh reopens it.
    int ReopenList() {
        TADOQuery list;
        list.SetConnection(&connection_);
        // SetBased gives all lines of a group the head's tid and pay_time and numbers them in
        // orderno, so this order keeps a group together with its head first.
        list.SQL()->SetText(std::string("select * from shou where ") + kWindow +
                            " and statu='等待发货' order by pay_time DESC,tid,orderno");
        list.Open();
        return list.RecordCount();
    }

    // MergePass fills the outcome, which then decides whether ContentsPass runs and is passed on
    // to it, so the two can't change places.
    void MergeRun() {
        qlk::contents::MergeSettings settings;
        settings.orderFile = OrderDb();
        settings.ordersChanged = 1;
        settings.autoMerge = true;
        settings.waitingList = true;
        settings.timeFilter = SqlFragment(std::string("pay_time>=? and pay_time<=?"),
                                          {Variant("2024-01-01 00:00:00"), Variant("2024-01-01 23:59:59")});
        settings.orderBy = " order by pay_time DESC,tid,orderno";
        // The window and the waiting status match every filled row, so the list would hold all
        // kOrders.
        settings.listRows = kOrders;
        qlk::contents::MergeRun run(settings, nullptr);
        qlk::contents::MergeOutcome outcome;
        run.MergePass(outcome);
        if (run.ContentsPassWanted(outcome)) run.ContentsPass(outcome);
        // Stops the benchmark when the merge did not form all 2000 groups, since a run that
        // skipped work would otherwise give a flattering time.
        if (outcome.mergedGroups != kOrders / kPerRecipient) throw std::runtime_error("groups missed");
        ReopenList();
    }

    // Ends with the same ReopenList as MergeRun, so the cost of rereading the list counts on both
    // sides of the ratio.
    void SetBased() {
        Run(OrderDb(), kSetBased);
        ReopenList();
    }

private:
    fs::path dir_;
    // Serves ReopenList only; Refill and SetBased hand the file's path to Run instead.
    TADOConnection connection_;
};

void BM_MergeRunToSetBasedRatio(benchmark::State& state) {
    Store store;
    // The baseline goes first, the measured merge second, and the refill last as the step that
    // resets the table.
    benchratio::MeasureRatio(
        state, [&] { store.SetBased(); }, [&] { store.MergeRun(); }, [&] { store.Refill(); });
}
BENCHMARK(BM_MergeRunToSetBasedRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
