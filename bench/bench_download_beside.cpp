// 下载 of a Taobao shop's 200 orders (four pages of 50) beside 200,000 order lines of other shops
// and the local shop, all paid within the list's range as a seller's imported orders are, against
// the same 下载 beside none, in the same run. BM_DownloadBesideABigFile times the run from the
// press to its last row written (target: within 2x); BM_DownloadAndMergeBesideABigFile from the
// press to the list shown after the merge run that follows it, which merges every group of the
// range again, those of the other shops' lines too, and so grows with them. Both report the
// longest time the window did not answer meanwhile (stall_ms, pinged every 100 ms; target: under
// 2,000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "MeasureRatio.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "platform/text/Gbk.h"
#include "support/BigOrderFile.h"
#include "support/LookupChoice.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "support/WindowStall.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 4;
constexpr int kPageSize = 50;
constexpr const char* kPagePath = "/qlkdata/qk/orderth.jsp";

// Trades of a shop's day: one line each, the recipients masked as Taobao masks them; some
// recipients order twice, so the merge run has groups of its own to merge.
std::string TradeJson(int n) {
    const std::string tid = "B" + std::to_string(100000 + n);
    const std::string recipient = std::to_string(n % 150);
    return R"({"buyer_nick":"买家)" + recipient +
           R"(","created":"2023-12-10 09:00:00","has_buyer_message":false,)"
           R"("orders":{"order":[{"num":1,"num_iid":520000000001,"oid":")" +
           tid +
           R"(-1","outer_iid":"TS-001","pic_path":"http://localhost/pic/a.jpg","price":"39.90",)"
           R"("refund_status":"NO_REFUND","seller_type":"C","sku_properties_name":"颜色:白色;尺码:L",)"
           R"("title":"夏季纯棉短袖T恤","total_fee":"39.90"}]},"pay_time":"2023-12-10 09:05:00","payment":"45.90",)"
           R"("post_fee":"6.00","receiver_address":"文三路)" +
           recipient +
           R"(号","receiver_city":"杭州市",)"
           R"("receiver_district":"西湖区","receiver_mobile":"138****1234","receiver_name":"张**",)"
           R"("receiver_state":"浙江省","seller_flag":0,"status":"WAIT_SELLER_SEND_GOODS","tid":")" +
           tid + R"(","trade_from":"WAP,WAP","type":"fixed"})";
}

std::vector<std::string> Pages() {
    std::vector<std::string> pages;
    for (int p = 0; p < kPages; ++p) {
        std::string list;
        for (int i = 0; i < kPageSize; ++i) list += (i ? "," : "") + TradeJson(p * kPageSize + i);
        pages.push_back(qlk::gbk::FromUtf8(std::string(R"({"trades_sold_get_response":{"has_next":)") +
                                           (p + 1 < kPages ? "true" : "false") +
                                           R"(,"total_results":200,"trades":{"trade":[)" + list + "]}}}"));
    }
    return pages;
}

struct Taken {
    Clock::duration run{}, whole{};
    double stallMs = 0;
};

// The program over a fresh folder, or over `besideLines` lines of other shops paid in the list's
// range, with the shop 淘宝店 chosen; 下载 pressed and the window's loop run as the user's is.
class Shop {
public:
    explicit Shop(long besideLines) {
        if (besideLines > 0) {
            qlkbench::BigOrderSpec spec;
            spec.lines = besideLines;
            spec.days = 6;
            spec.recentDays = 6;
            qlkbench::UseBigOrderFiles(folder_.Path(), spec);
        }
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名,密码,type,lb,sort,sess,resess,retime,lasttime,down,ver) values "
                         "('淘宝店','1','TB','淘宝',1,'token','r','2023-12-11 15:00:00','',0,1)");
        program_.Start();
        qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "淘宝店");
    }

    Taken Download(const std::vector<std::string>& pages) {
        qlktest::Execute(folder_.OrderDb(), "delete from shou where 店铺='淘宝店'");
        program_.Server().Rescript(kPagePath, pages.front());
        for (size_t p = 1; p < pages.size(); ++p) program_.Server().Script(kPagePath, pages[p]);
        Form1->Download.FullDownloadStart = 1;
        qlkbench::WindowStall stall;
        Taken taken;
        const auto start = Clock::now();
        Form1->SpeedButton10->Click();
        qlkbench::RunLoopUntil([] { return Form1->Download.DownloadThread->Finished(); });
        taken.run = Clock::now() - start;
        qlkbench::RunLoopUntil([] { return !Form1->MergeThread || Form1->MergeThread->Finished(); });
        Form1->MergeThread->WaitFor();
        taken.whole = Clock::now() - start;
        taken.stallMs = stall.LongestMs();
        const std::string rows =
            qlktest::Query(folder_.OrderDb(), "select count(*) from shou where 店铺='淘宝店'")[0][0];
        if (rows != std::to_string(kPages * kPageSize))
            throw std::runtime_error("the run wrote " + rows + " rows and said \"" + Form14->Label1->Caption() + "\"");
        return taken;
    }

private:
    qlktest::FakeTicks ticks_;
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

// The same 下载 beside none (bare) and beside 200,000 lines (layer), each on a program of its own.
void MeasureBeside(benchmark::State& state, bool whole) {
    const std::vector<std::string> pages = Pages();
    std::optional<Shop> shop;
    double stallMs = 0;
    auto downloadBeside = [&](long lines) {
        shop.reset();
        shop.emplace(lines);
        const Taken taken = shop->Download(pages);
        if (lines > 0) stallMs = std::max(stallMs, taken.stallMs);
        return whole ? taken.whole : taken.run;
    };
    benchratio::MeasureRatio(
        state, [&] { return downloadBeside(0); }, [&] { return downloadBeside(200000); });
    shop.reset();
    state.counters["stall_ms"] = stallMs;
}

void BM_DownloadBesideABigFile(benchmark::State& state) { MeasureBeside(state, false); }
BENCHMARK(BM_DownloadBesideABigFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DownloadAndMergeBesideABigFile(benchmark::State& state) { MeasureBeside(state, true); }
BENCHMARK(BM_DownloadAndMergeBesideABigFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#include "QtBenchMain.h"
