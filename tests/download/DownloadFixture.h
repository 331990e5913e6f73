#pragma once
// The program started with Taobao shops in its shop table and the fake maker's server answering
// their order pages; 下载 pressed as a user presses it, waiting for the run and the merge after it.
// The server clock stands at 2023-12-11 16:00:00 and moves only when a test moves it; the list's
// range is 2023-12-05 17:00:00 to 2023-12-11 23:59:59.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contents/OrderRows.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "download/DownloadThread.h"
#include "platform/text/Gbk.h"
#include "support/LookupChoice.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace downloadtest {

using qlktest::Rows;

// One trade of a page: its number, a line, and whatever `more` members add.
inline std::string Trade(const std::string& tid, const std::string& more = "") {
    return R"({"tid":")" + tid + R"(","payment":"10.00","status":"WAIT_SELLER_SEND_GOODS",)" +
           R"("created":"2023-12-10 09:00:00","pay_time":"2023-12-10 09:05:00","receiver_name":"张三",)" +
           R"("orders":{"order":[{"title":"杯","num":1,"price":"10.00","seller_type":"C"}]})" +
           (more.empty() ? "" : "," + more) + "}";
}

// A page of trades as orderth.jsp and orderih.jsp send it.
inline std::string Page(const std::vector<std::string>& trades, bool hasNext = false,
                        const std::string& response = "trades_sold_get_response") {
    std::string list;
    for (const std::string& trade : trades) list += (list.empty() ? "" : ",") + trade;
    return "{\"" + response + "\":{\"has_next\":" + (hasNext ? "true" : "false") +
           ",\"total_results\":" + std::to_string(trades.size()) + ",\"trades\":{\"trade\":[" + list + "]}}}";
}

inline const char* kRangeStart = "2023-12-05 17:00:00";
inline const char* kRangeEnd = "2023-12-11 23:59:59";

class DownloadFixture : public ::testing::Test {
protected:
    DownloadFixture() {
        AddShop("淘宝店", "token-A", "refresh-A");
        qlktest::Execute(folder_.OrderDb(), "update tuser set ver=1 where 用户名='admin'");
    }

    // A Taobao shop authorised just now, not downloaded in this run of the program.
    void AddShop(const std::string& user, const std::string& sess, const std::string& resess,
                 const std::string& type = "TB", const std::string& lb = "淘宝") {
        qlktest::Query(folder_.OrderDb(),
                       "insert into tuser (用户名,密码,type,lb,sort,sess,resess,retime,lasttime,down,ver) "
                       "values (?,'1',?,?,1,?,?,'2023-12-11 15:00:00','',0,1)",
                       {user, type, lb, sess, resess});
    }
    void SetShop(const std::string& user, const std::string& assignments) {
        qlktest::Query(folder_.OrderDb(), "update tuser set " + assignments + " where 用户名=?", {user});
    }
    std::string ShopColumn(const std::string& user, const std::string& column) {
        return qlktest::Query(folder_.OrderDb(), "select " + column + " from tuser where 用户名=?", {user})[0][0];
    }

    void Start(const std::string& shop = "淘宝店") {
        program_.Start();
        qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, shop);
    }

    // 下载, then the run and the merge it starts.
    void Download() {
        Form1->SpeedButton10->Click();
        WaitForRun();
    }
    void WaitForRun() {
        if (TThread* run = Form1->Download.DownloadThread) run->WaitFor();
        // A merge the run asked for while it still held the orders starts from the window's queue.
        TThread::CheckSynchronize();
        while (Form1->MergeThread && !Form1->MergeThread->Finished()) Form1->MergeThread->WaitFor();
    }

    qlktest::FakeHttpServer& Server() { return program_.Server(); }
    void Script(const std::string& endpoint, const std::string& reply) {
        Server().Script("/qlkdata/qk/" + endpoint, qlktest::FakeReply{.body = qlk::gbk::FromUtf8(reply)});
    }
    // The bodies sent to an endpoint, as program text.
    std::vector<std::string> Bodies(const std::string& endpoint) {
        std::vector<std::string> bodies;
        for (const auto& request : Server().RequestsTo("/qlkdata/qk/" + endpoint))
            bodies.push_back(qlk::gbk::ToUtf8(request.body));
        return bodies;
    }
    // An order request's body as 淘宝店 sends it.
    std::string Body(const std::string& status, const std::string& start, const std::string& end,
                     const std::string& page, const std::string& type = "", const std::string& sess = "token-A",
                     const std::string& user = "淘宝店") {
        return "sess=" + sess + "&type=" + type + "&status=" + status + "&start=" + start + "&end=" + end +
               "&page=" + page + "&userid=" + user + "&userati=" + Form1->UserAti;
    }

    // Single-line orders of the shop in the range, one of each standing a list tells apart: U1
    // waiting and unprinted, P1 printed, S1 shipped, F1 finished.
    void StoreOrdersOfEveryStanding(const std::string& shop, const std::string& channel) {
        const char* const orders[][3] = {
            // 订单号, statu, 快单打印
            {"U1", "等待发货", "0"},
            {"P1", "等待发货", "1"},
            {"S1", "已发货", "0"},
            {"F1", "已成功", "1"},
        };
        for (const auto& order : orders)
            qlktest::Query(folder_.OrderDb(),
                           "insert into shou (订单号,tid,店铺,channel,statu,快单打印,gid,orderno,ordercount,pay_time,"
                           "paytime,creatime) values (?,?,?,?,?,?,0,1,1,'2023-12-10 09:05:00',"
                           "'2023-12-10 09:05:00','2023-12-10 09:00:00')",
                           {order[0], order[0], shop, channel, order[1], order[2]});
    }
    // The order numbers the order list's grid shows, in its order.
    static std::vector<std::string> ListedOrders() {
        std::vector<std::string> numbers;
        TMemTableEh& grid = *Form1->MemTableEh1;
        if (!grid.Active()) return numbers;
        for (grid.First(); !grid.Eof(); grid.Next()) numbers.push_back(grid.FieldByName("订单号")->AsString());
        return numbers;
    }

    Rows Orders(const std::string& columns) {
        return qlktest::Query(folder_.OrderDb(), "select " + columns + " from shou order by 订单号,orderno");
    }
    std::string ProgressLine() { return Form14->Label1->Caption(); }

    // The server clock at `unixSeconds` (UTC) from the start-up exchange on.
    void SetServerClock(long long unixSeconds) {
        for (const char* base : {"/qlkdata/", "/qlkdata/qk/"})
            Server().Rescript(std::string(base) + "startup.jsp", std::to_string(unixSeconds) + "123t770,test");
    }

    qlktest::FakeTicks ticks_;
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

}  // namespace downloadtest
