// A batch waybill run over 1,000 ticked orders against the stand-in server, from 确定 to the
// last number stored, against the same 1,000 requests sent bare through the program's sender to
// the same server (HTTP/1.0 on a fresh connection, as every request of the program goes), in the
// same run.
// Target: within 1.5x, so neither the run's timer nor its commits put a floor under each order.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Unit1.h"
#include "core/Unit14.h"
#include "MeasureRatio.h"
#include "devserver/Devserver.h"
#include "orders/domain/OrderTable.h"
#include "platform/net/IdHTTP.h"
#include "shops/Unit2.h"
#include "support/EventLoop.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "waybill/FreightPanel.h"
#include "waybill/Unit12.h"
#include "waybill/WaybillSend.h"
#include "waybill/WaybillSources.h"
#include "waybill/WaybillSteps.h"
#include "waybill/domain/NumberRequest.h"
#include "waybill/domain/WaybillReply.h"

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
        qlk::orders::ReloadOrderList(Form1->RunSession());
        ForgetNumbers();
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

    // The stand-in forgets the numbers it gave, so each side asks for new ones.
    void ForgetNumbers() { http_.Get(server_.Origin() + "/devserver/waybill?quantity=1000000&forget=1"); }

    std::string Said() {
        std::string all;
        for (const auto& text : program_.Dialogs().MessageTexts()) all += text + " | ";
        return all + " provider " + std::to_string(Form1->ProviderMode) + " account " +
               Form1->ADOTable1->FieldByName("快递")->AsString() + " template " +
               Form2->MemTableEh1->FieldByName("code")->AsString();
    }

    // The run's own requests, sent bare in the orders' order by the program's own sender on this
    // thread: the same bytes, headers and reply handling as the run's exchanges, and nothing of the
    // run (no claim, no journal, no store, no grid).
    Clock::duration Bare() {
        TForm1& main = *Form1;
        // The freight values go into the requests as the dialog's 确定 sets them before a run.
        qlk::waybill::FreightControls print = qlk::waybill::PrintDialogFreight();
        qlk::waybill::CopyFreightValues(*Form12, print);
        qlk::waybill::ComputeFreightValues(*Form12->ComboBox5, *Form12->ComboBox6,
                                           Form2->MemTableEh1->FieldByName("numbo")->AsString());
        qlk::waybill::ApplyInputs in = qlk::waybill::CurrentInputs(main.RunSession());
        std::vector<std::string> requests;
        for (const auto& row : qlktest::Query(program_.Folder().OrderDb(), "select id from shou order by id")) {
            const std::optional<qlk::waybill::OrderRow> order =
                qlk::waybill::ReadOrderRow(*main.ADOConnection2, std::stoll(row.at(0)));
            if (!order) throw std::runtime_error("an order is missing");
            in.order = order->order;
            requests.push_back(qlk::waybill::PrepareRequest(*main.ADOConnection2, in, main.ProviderMode,
                                                            qlk::waybill::kBatchRequest,
                                                            [](const qlk::waybill::ColumnValues&) {})
                                   .text);
        }
        const qlk::waybill::MainWindowPart window = main.WaybillWindowPart();
        qlk::waybill::ProviderSender sender(
            qlk::waybill::TakeProviderLink(main.RunSession(), window.makerDataUrl + "waybgeta.jsp", window.linkDigest));
        ForgetNumbers();
        std::vector<qlk::waybill::Exchanged> replies;
        replies.reserve(requests.size());
        const auto start = Clock::now();
        for (const std::string& request : requests) replies.push_back(sender.Send(request));
        const auto taken = Clock::now() - start;
        // A refused request costs the stand-in less than a numbered one: each must have been numbered.
        for (const qlk::waybill::Exchanged& reply : replies)
            if (reply.kind != qlk::waybill::Exchanged::Kind::Reply ||
                !qlk::waybill::ReadNumberReply(reply.reply, *qlk::waybill::StyleOf(main.ProviderMode)).number)
                throw std::runtime_error("a bare exchange got no number: " + reply.error + reply.reply);
        return taken;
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
    benchratio::MeasureRatio(
        state, [&] { return shop.Bare(); }, [&] { return shop.Run(); });
}
BENCHMARK(BM_BatchRunToBareRoundTripRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

#include "QtBenchMain.h"
