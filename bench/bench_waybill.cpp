// A batch waybill run over 1,000 ticked orders against the stand-in server, from 确定 to the
// last number stored, against 1,000 bare exchanges of the same request with the same server
// (HTTP/1.0 on a fresh connection, as every request of the program goes), in the same run.
// Target: within 1.5x, so neither the run's timer nor its commits put a floor under each order.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <string>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "devserver/Devserver.h"
#include "orders/OrderTable.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"
#include "shops/Unit2.h"
#include "support/EventLoop.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "waybill/Unit12.h"

namespace {

constexpr int kOrders = 1000;
using Clock = std::chrono::steady_clock;

// The program with the sandbox Taobao shop's YTO account on the branch that holds numbers, and
// kOrders ticked orders in the list.
class Shop {
public:
    Shop() {
        program_.Start();
        Form1->Label61->SetCaption(server_.Origin() + "/qlkdata/qk/");
        Form1->ADOConnection2->Execute(
            "insert into tuser (用户名,type,sess,快递,省,城市,区县,街道,详址,姓名,电话,seller_id,ver) values "
            "('沙箱店铺','TB','sandbox-taobao-session','YTO','浙江省','杭州市','滨江区','长河街道','江南大道300号',"
            "'张三','0571-1','2200',1)");
        Form1->ADOTable1->Close();
        Form1->ADOTable1->Open();
        Form1->ADOTable1->Locate("用户名", Variant("沙箱店铺"));
        Form1->ADOConnection2->Execute(
            "insert into report (name,\"group\",id,code,gname,numbo,visible,sort) values ('圆通快递','热敏','yto','YTO','圆通','',1,1)");
        Form2->MemTableEh1->Close();
        Form2->ADOQuery1->Close();
        Form2->MemTableEh1->Open();
        Form2->MemTableEh1->Locate("name", Variant("圆通快递"));
        Form1->TabControl1->Tabs()->Assign(std::vector<std::string>{"圆通快递"});
        Form1->TabControl1->SetTabIndex(0);
        Form1->ProviderMode = 1;
        Form12->Label7->Hide();
        Form1->ADOConnection2->Execute(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kOrders - 1) +
            ") INSERT INTO shou (tid,订单号,orderno,ordercount,gid,statu,姓名,手机,省,城市,区,详细地址,内件信息,总数量,"
            "channel,pay_time,paytime,creatime,refound) SELECT 'B'||i,'B'||i,1,1,1,'等待发货','收件人'||i,'13800000000',"
            "'浙江省','杭州市','西湖区','文三路'||i||'号','毛巾*1',1,'TB','2023-12-11 10:00:00','2023-12-11 10:00:00',"
            "'2023-12-11 10:00:00',0 FROM n");
    }

    Clock::duration Run() {
        Form1->ADOConnection2->Execute("update shou set 快递单号='', gid=1");
        qlk::orders::ReloadOrderList(*Form1);
        http_.Get(server_.Origin() + "/devserver/waybill?quantity=1000000");
        const auto start = Clock::now();
        Form12->SpeedButton5->Click();
        qlktest::RunEventsUntil([] { return !Form12->Timer2->Enabled(); }, 600000);
        const auto taken = Clock::now() - start;
        const auto numbered =
            qlktest::Query(program_.Folder().OrderDb(), "select count(*) from shou where 快递单号<>''");
        if (numbered.at(0).at(0) != std::to_string(kOrders))
            throw std::runtime_error("only " + numbered.at(0).at(0) + " orders were numbered; the run said \"" +
                                     Form14->Label1->Caption() + "\", listed " +
                                     std::to_string(Form1->MemTableEh1->RecordCount()) + "; " + Said());
        Form14->Hide();
        return taken;
    }

    std::string Said() {
        std::string all;
        for (const auto& text : program_.Dialogs().MessageTexts()) all += text + " | ";
        return all + " provider " + std::to_string(Form1->ProviderMode) + " account " +
               Form1->ADOTable1->FieldByName("快递")->AsString() + " template " +
               Form2->MemTableEh1->FieldByName("code")->AsString();
    }

    // The same request, sent bare: the batch's own first request of the run.
    Clock::duration Bare() {
        const std::string body =
            "sess=sandbox-taobao-session&argu={\"need_encrypt\":false,\"cp_code\":\"YTO\",\"brand_code\":\"\","
            "\"sender\":{\"address\":{\"district\":\"滨江区\",\"province\":\"浙江省\",\"town\":\"长河街道\","
            "\"city\":\"杭州市\",\"detail\":\"江南大道300号\"},\"phone\":\"0571-1\",\"name\":\"张三\"},"
            "\"trade_order_info_dtos\":[{\"user_id\":2200,\"object_id\":\"1\",\"recipient\":{\"address\":"
            "{\"district\":\"西湖区\",\"province\":\"浙江省\",\"city\":\"杭州市\",\"detail\":\"文三路1号\"}}}]}";
        // The exchange every request of the program makes: HTTP/1.0 on a fresh connection.
        const auto start = Clock::now();
        for (int i = 0; i < kOrders; ++i)
            qlk::core::PostAsHttp10(http_, server_.Origin() + "/qlkdata/qk/waybgeta.jsp", qlk::gbk::FromUtf8(body));
        return Clock::now() - start;
    }

private:
    devservertest::Devserver server_{{}};
    qlktest::ProgramFolder folder_;
    qlktest::FakeTicks ticks_;
    qlktest::StartedProgram program_{folder_};
    TIdHTTP http_;
};

void BM_BatchRunToBareRoundTripRatio(benchmark::State& state) {
    Shop shop;
    Clock::duration run{}, bare{};
    for (auto _ : state) {
        bare += shop.Bare();
        run += shop.Run();
    }
    auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
    };
    state.counters["bare_round_trips_ms"] = ms(bare);
    state.counters["batch_run_ms"] = ms(run);
    state.counters["ratio"] = ms(run) / ms(bare);
}
BENCHMARK(BM_BatchRunToBareRoundTripRatio)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

#include "QtBenchMain.h"
