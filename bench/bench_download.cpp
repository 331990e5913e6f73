// 下载 of a Taobao shop whose maker's server holds 5,000 trades in pages of 50: from the press to
// the last row written by the run, against the same useful work done bare in the same run: the
// same 100 pages fetched from the same server over one kept connection, parsed with jsoncpp, and
// their rows inserted with one prepared statement in one transaction. Target: within 2x, and at
// least 2,000 orders a second (the counter orders_per_second).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <json/json.h>
#include <sqlite3.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Unit1.h"
#include "MeasureRatio.h"
#include "TaobaoTradePages.h"
#include "core/Unit14.h"
#include "platform/text/Gbk.h"
#include "support/LookupChoice.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace {

// Shared by the page builder and by both sides' row checks: 100 pages of 50 one-line trades must
// leave exactly 5,000 rows, or the run throws.
constexpr int kPages = 100;
constexpr int kPageSize = 50;
using Clock = std::chrono::steady_clock;

// A column the bare side writes and where its value comes from: the trade's member `key`, its
// first line's member, the text `key` itself, or the full address, contents or message flag.
enum class From { Trade, Line, Text, Address, Contents, Message };
struct BareColumn {
    const char* column;
    From from;
    const char* key;
};
// The order of the entries fixes both the column list of the insert and the index each value is
// bound at, so an entry can be added or moved here without touching the SQL. One source member may
// fill several columns, as tid does for 订单号 and tid.
const BareColumn kBareColumns[] = {
    {"订单号", From::Trade, "tid"},
    {"tid", From::Trade, "tid"},
    {"oid", From::Line, "oid"},
    {"昵称", From::Trade, "buyer_nick"},
    {"buyer_nick", From::Trade, "buyer_nick"},
    {"creatime", From::Trade, "created"},
    {"pay_time", From::Trade, "pay_time"},
    {"paytime", From::Trade, "pay_time"},
    {"付款总额", From::Trade, "payment"},
    {"运费", From::Trade, "post_fee"},
    {"详细地址", From::Trade, "receiver_address"},
    {"省", From::Trade, "receiver_state"},
    {"城市", From::Trade, "receiver_city"},
    {"区", From::Trade, "receiver_district"},
    {"地址", From::Address, ""},
    {"手机", From::Trade, "receiver_mobile"},
    {"电话", From::Trade, "receiver_mobile"},
    {"姓名", From::Trade, "receiver_name"},
    {"name", From::Trade, "receiver_name"},
    {"statu", From::Trade, "status"},
    {"type", From::Trade, "type"},
    {"trade_from", From::Trade, "trade_from"},
    {"num_iid", From::Line, "num_iid"},
    {"商家编码", From::Line, "outer_iid"},
    {"pic", From::Line, "pic_path"},
    {"单价", From::Line, "price"},
    {"数量", From::Line, "num"},
    {"总数量", From::Line, "num"},
    {"品名", From::Line, "title"},
    {"规格", From::Line, "sku_properties_name"},
    {"properties", From::Line, "sku_properties_name"},
    {"内件信息", From::Contents, ""},
    {"退款", From::Line, "refund_status"},
    {"channel", From::Text, "TB"},
    {"店铺", From::Text, "淘宝店"},
    {"旗帜", From::Trade, "seller_flag"},
    {"message", From::Message, ""},
    {"orderno", From::Text, "1"},
    {"ordercount", From::Text, "1"},
    {"gid", From::Text, "0"},
};

// Values come back as text whatever their JSON type, because asString also converts numbers: num 1
// becomes "1". Address joins state, city, district and street without separators, and Contents
// gives title*num, for example 夏季纯棉短袖T恤*1.
std::string BareValue(const BareColumn& column, const Json::Value& trade, const Json::Value& line) {
    switch (column.from) {
    case From::Trade: return trade[column.key].asString();
    case From::Line: return line[column.key].asString();
    case From::Text: return column.key;
    case From::Address:
        return trade["receiver_state"].asString() + trade["receiver_city"].asString() +
               trade["receiver_district"].asString() + trade["receiver_address"].asString();
    case From::Contents: return line["title"].asString() + "*" + line["num"].asString();
    case From::Message: return trade["has_buyer_message"].asBool() ? "1" : "0";
    }
    return {};
}

// The libcurl write callback. One reply may arrive in several calls, so the bytes are appended;
// returning any count other than the one received would make libcurl abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Pages fetched from `url` until one says it has no next, over one kept connection; each
// decoded, parsed, and its trades' rows inserted with one prepared statement, all in one
// transaction.
void BareDownload(const std::string& url, const std::filesystem::path& file) {
    // Both strings grow in the same loop, which keeps one mark for each column. The first pass
    // sees an empty string and so adds no comma.
    std::string columns, marks;
    for (const BareColumn& column : kBareColumns) {
        columns += std::string(columns.empty() ? "" : ",") + column.column;
        marks += marks.empty() ? "?" : ",?";
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, ("insert into shou (" + columns + ") values (" + marks + ")").c_str(), -1, &insert, nullptr);
    // Takes the write lock before the first request and holds the inserts of all pages in one
    // transaction, so SQLite does not commit after each row.
    sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
    // One handle serves the whole loop. libcurl keeps its connection open between transfers, and a
    // handle made per page would connect anew each time.
    CURL* curl = curl_easy_init();
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool more = true;
    for (int page = 1; more; ++page) {
        const std::string body = "sess=token&type=fixed&status=WAIT_SELLER_SEND_GOODS&page=" + std::to_string(page);
        // Setting the fields makes the request a POST. libcurl keeps only the pointer, so body has
        // to outlive the perform call below.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        // The callback only appends, so without this the previous page's JSON would stand in front
        // of the new one.
        reply.clear();
        if (curl_easy_perform(curl) != CURLE_OK) throw std::runtime_error("the bare side's request failed");
        // The pages are served in GBK, while the parser and the text bound into SQLite need UTF-8.
        const std::string text = qlk::gbk::ToUtf8(reply);
        Json::Value root;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) throw std::runtime_error(errors);
        // A reference into root, which therefore has to live until the page's trades are inserted.
        const Json::Value& response = root["trades_sold_get_response"];
        // The reply itself ends the loop: page 100 carries has_next false, so no 101st request is
        // sent.
        more = response["has_next"].asBool();
        for (const Json::Value& trade : response["trades"]["trade"]) {
            const Json::Value& line = trade["orders"]["order"][0];
            int index = 0;
            for (const BareColumn& column : kBareColumns) {
                const std::string value = BareValue(column, trade, line);
                // SQLite numbers parameters from 1, hence the increment before use. The text is
                // copied at binding because value is gone by the time the statement is stepped.
                sqlite3_bind_text(insert, ++index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(insert);
            // A stepped statement must be reset before it can be bound again. Old bindings survive
            // a reset, but the next trade overwrites every one of them.
            sqlite3_reset(insert);
        }
    }
    curl_easy_cleanup(curl);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

class Shop {
public:
    // The shop row goes in before the program starts, so that the lookup can then choose it by
    // name. The order file is copied last, giving the bare side the same tables in a file of its
    // own.
    Shop() {
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名,密码,type,lb,sort,sess,resess,retime,lasttime,down,ver) values "
                         "('淘宝店','1','TB','淘宝',1,'token','r','2023-12-11 15:00:00','',0,1)");
        program_.Start();
        qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "淘宝店");
        std::filesystem::copy_file(folder_.OrderDb(), bareDb_);
    }

    // Only the stretch from the click to the end of the download thread is timed; emptying the
    // table, scripting the pages and counting the rows stay outside the clock.
    Clock::duration Run(const std::vector<std::string>& pages) {
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        ScriptPages(pages);
        Form1->Download.FullDownloadStart = 1;
        const auto start = Clock::now();
        Form1->SpeedButton10->Click();
        Form1->Download.DownloadThread->WaitFor();
        // Read before the wait for the merge, which keeps the merge out of the figure. The wait
        // still has to come before the count and before the next run empties the table.
        const auto taken = Clock::now() - start;
        while (Form1->MergeThread && !Form1->MergeThread->Finished()) Form1->MergeThread->WaitFor();
        const std::string rows = qlktest::Query(folder_.OrderDb(), "select count(*) from shou")[0][0];
        if (rows != std::to_string(kPages * kPageSize))
            throw std::runtime_error("the run wrote " + rows + " rows in " +
                                     std::to_string(program_.Server().RequestsTo(kPagePath).size()) +
                                     " requests and said \"" + Form14->Label1->Caption() + "\"");
        return taken;
    }

    // The bare side, into a copy of the order file: see the top of this file.
    Clock::duration Bare(const std::vector<std::string>& pages) {
        qlktest::Execute(bareDb_, "delete from shou");
        ScriptPages(pages);
        const auto start = Clock::now();
        BareDownload(program_.Server().Url(kPagePath), bareDb_);
        const auto taken = Clock::now() - start;
        const std::string rows = qlktest::Query(bareDb_, "select count(*) from shou")[0][0];
        if (rows != std::to_string(kPages * kPageSize))
            throw std::runtime_error("the bare side wrote " + rows + " rows");
        // Returning a duration makes MeasureRatio take this figure instead of timing the whole
        // call, so the delete and the row check are not charged to the bare side.
        return taken;
    }

private:
    static constexpr const char* kPagePath = "/qlkdata/qk/orderth.jsp";

    // Both sides call this before their clock starts, so they are served the same pages in the
    // same order. It needs at least one page, since it takes the front.
    void ScriptPages(const std::vector<std::string>& pages) {
        // The last page of the run before stays scripted: it goes first.
        program_.Server().Rescript(kPagePath, pages.front());
        for (size_t p = 1; p < pages.size(); ++p) program_.Server().Script(kPagePath, pages[p]);
    }

    qlktest::FakeTicks ticks_;
    // Declared ahead of program_ and bareDb_, which are both initialised from it; members are
    // built in declaration order and destroyed in reverse.
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
    std::filesystem::path bareDb_ = folder_.File("bare.dba");
};

void BM_DownloadToParseRatio(benchmark::State& state) {
    // The identity function gives each trade its own recipient number: trade 7 has buyer 买家7 and
    // street number 7, so no two trades share a buyer or an address.
    const std::vector<std::string> pages = benchtrades::Pages(kPages, kPageSize, [](int n) { return n; });
    Shop shop;
    benchratio::MeasureRatio(
        state, [&] { return shop.Bare(pages); }, [&] { return shop.Run(pages); });
    // Has to follow MeasureRatio, which sets layer_ms, the median in milliseconds. A median of
    // 2,000 ms gives 5,000 / 2 = 2,500 orders a second; the target of 2,000 is met up to 2,500 ms.
    state.counters["orders_per_second"] = kPages * kPageSize / (state.counters["layer_ms"] / 1000);
}
BENCHMARK(BM_DownloadToParseRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

#include "QtBenchMain.h"
