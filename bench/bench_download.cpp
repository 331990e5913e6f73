// 下载 of a Taobao shop whose maker's server holds 5,000 trades in pages of 50: from the press to
// the last row written by the run, against parsing the same 100 replies with jsoncpp alone, in the
// same run. Target: at least 2,000 orders a second (the counter orders_per_second).
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <QApplication>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/Unit1.h"
#include "core/Unit14.h"
#include "platform/text/Gbk.h"
#include "support/LookupChoice.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace {

constexpr int kPages = 100;
constexpr int kPageSize = 50;
using Clock = std::chrono::steady_clock;

std::string TradeJson(int n) {
    const std::string tid = "B" + std::to_string(100000 + n);
    return R"({"buyer_nick":"买家)" + std::to_string(n) +
           R"(","created":"2023-12-10 09:00:00","has_buyer_message":false,)"
           R"("orders":{"order":[{"num":1,"num_iid":520000000001,"oid":")" +
           tid +
           R"(-1","outer_iid":"TS-001","pic_path":"http://localhost/pic/a.jpg","price":"39.90",)"
           R"("refund_status":"NO_REFUND","seller_type":"C","sku_properties_name":"颜色:白色;尺码:L",)"
           R"("title":"夏季纯棉短袖T恤","total_fee":"39.90"}]},"pay_time":"2023-12-10 09:05:00","payment":"45.90",)"
           R"("post_fee":"6.00","receiver_address":"文三路)" +
           std::to_string(n) +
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
                                           R"(,"total_results":5000,)"
                                           R"("trades":{"trade":[)" +
                                           list + "]}}}"));
    }
    return pages;
}

class Shop {
public:
    Shop() {
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名,密码,type,lb,sort,sess,resess,retime,lasttime,down,ver) values "
                         "('淘宝店','1','TB','淘宝',1,'token','r','2023-12-11 15:00:00','',0,1)");
        program_.Start();
        qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "淘宝店");
    }

    Clock::duration Run(const std::vector<std::string>& pages) {
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        // The last page of the run before stays scripted: it goes first.
        program_.Server().Rescript("/qlkdata/qk/orderth.jsp", pages.front());
        for (size_t p = 1; p < pages.size(); ++p) program_.Server().Script("/qlkdata/qk/orderth.jsp", pages[p]);
        Form1->Download.FullDownloadStart = 1;
        const auto start = Clock::now();
        Form1->SpeedButton10->Click();
        Form1->Download.DownloadThread->WaitFor();
        const auto taken = Clock::now() - start;
        while (Form1->MergeThread && !Form1->MergeThread->Finished()) Form1->MergeThread->WaitFor();
        const std::string rows = qlktest::Query(folder_.OrderDb(), "select count(*) from shou")[0][0];
        if (rows != std::to_string(kPages * kPageSize))
            throw std::runtime_error("the run wrote " + rows + " rows in " +
                                     std::to_string(program_.Server().RequestsTo("/qlkdata/qk/orderth.jsp").size()) +
                                     " requests and said \"" + Form14->Label1->Caption() + "\"");
        return taken;
    }

private:
    qlktest::FakeTicks ticks_;
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

Clock::duration ParseOnly(const std::vector<std::string>& pages) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const auto start = Clock::now();
    for (const std::string& page : pages) {
        const std::string text = qlk::gbk::ToUtf8(page);
        Json::Value root;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) throw std::runtime_error(errors);
        benchmark::DoNotOptimize(root);
    }
    return Clock::now() - start;
}

void BM_DownloadToParseRatio(benchmark::State& state) {
    const std::vector<std::string> pages = Pages();
    Shop shop;
    Clock::duration run{}, parse{};
    for (auto _ : state) {
        parse += ParseOnly(pages);
        run += shop.Run(pages);
    }
    auto seconds = [&](Clock::duration d) { return std::chrono::duration<double>(d).count() / state.iterations(); };
    state.counters["parse_ms"] = seconds(parse) * 1000;
    state.counters["download_ms"] = seconds(run) * 1000;
    state.counters["orders_per_second"] = kPages * kPageSize / seconds(run);
    state.counters["ratio"] = seconds(run) / seconds(parse);
}
BENCHMARK(BM_DownloadToParseRatio)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

#include "QtBenchMain.h"
