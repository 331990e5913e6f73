// Printing a big list on the own engine, driven through the windows over a working file of
// 1,000,000 order lines (the Taobao shop's list, every listed order ticked), printing into a PDF
// file: 发货单打印 and the batch of 快递单打印.
// The print itself, the engine's call as the press makes it, with the window holding the list of
// QLK_BENCH_PRINT_LINES lines (default 450,000, a year's list) it is printed from: the longest time
// the window did not answer a ping sent every 100 ms (stall_ms), the process's peak memory above
// where it stood before (peak_mb) and the process's CPU time per order printed (cpu_ms_per_order)
// with every order of the list ticked, against the same with only the orders of its newest 10,000
// lines ticked (small_stall_ms, small_peak_mb, small_cpu_ms_per_order); ratio and peak_ratio as
// support/ScaleCounters.h says, cpu_ratio the big batch's CPU per order over the small one's.
// The whole press over the big list, which ends by showing the list again: press_stall_ms and
// press_peak_mb; reload_ms and reload_peak_mb are that showing of the list alone (the list's own
// load, whatever printed).
// BM_ThermalLabelPressScale presses 快递单打印 on an own e-waybill template whose orders all hold
// numbers, a tenth of them without routing (one question, answered 否): press_stall_ms.
// BM_StockListPressScale presses 备货单 over the same list: press_stall_ms, and the goods it sums
// (goods).
// Targets: stall_ms and press_stall_ms under 2,000; for the notes of 450,000 lines, peak_mb under
// 300; cpu_ratio within 1.2 for labels and notes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "PeakMemory.h"
#include "QtBenchMain.h"
#include "support/ScaleCounters.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "printing/PrintContext.h"
#include "printing/Unit13.h"
#include "printing/Unit5.h"
#include "platform/data/ADO.h"
#include "platform/os/IniFiles.h"
#include "platform/printengine/Render.h"
#include "shops/Unit2.h"
#include "shops/Unit4.h"
#include "support/BigOrderFile.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "support/WindowStall.h"

namespace fs = std::filesystem;

namespace {

constexpr long kFileLines = 1000000;
constexpr long kSmallList = 10000;

long BigList() {
    const char* lines = std::getenv("QLK_BENCH_PRINT_LINES");
    return lines ? std::atol(lines) : 450000;
}

// The program started on the big order files, with the Taobao shop chosen, the own engine and a
// PDF file as the printer; made once per run.
class PrintingShop {
public:
    PrintingShop() {
        qlkbench::UseBigOrderFiles(folder_.Path(), {.lines = kFileLines});
        TIniFile settings(folder_.File("daviz.dba").string());
        settings.WriteString("secna", "lcomi", qlkbench::kBigTaobaoShop);
        // Keep-days beyond the file's year: the start purges nothing.
        settings.WriteInteger("secm", "days", 400);
        fs::copy_file(fs::path(QLK_SOURCE_DATA_DIR) / "templates" / "zto0.rmf", folder_.Path() / "rept" / "zto0.rmf",
                      fs::copy_options::overwrite_existing);
        // An own waybill template that needs no numbers: the batch prints what the orders hold.
        qlktest::Execute(folder_.OrderDb(), "update report set \"group\"='多打' where id='zto0'");
        // The own template prints no recipient the platform masked: the seller filled them in.
        qlktest::Execute(
            folder_.OrderDb(),
            "update shou set 姓名=replace(姓名,'*','某'), 手机=replace(手机,'*','0'),"
            " 固话=replace(固话,'*','0'), 详细地址=replace(详细地址,'*','号'), town=replace(town,'*','镇')"
            " where instr(ifnull(姓名,'')||ifnull(手机,'')||ifnull(固话,'')||ifnull(详细地址,'')||ifnull(town,''),'*')>0");
        qlk::print::SetPrinterChoice([this](QPrinter& printer, const std::string&, std::string&) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString((folder_.Path() / "printed.pdf").string()));
            return true;
        });
        program_.UseOwnPrintEngine();
        program_.Start();
        Form1->CheckBox48->SetChecked(false);
    }
    ~PrintingShop() { qlk::print::SetPrinterChoice({}); }

    // The newest `lines` lines of the shop listed, the orders among its newest `ticked` lines
    // ticked.
    void List(long lines, long ticked) {
        TForm1& main = *Form1;
        main.List.TimeFilter = SqlFragment("pay_time>=?", {Variant(PaidSince(lines))});
        main.List.StatusFilter = SqlFragment(" and 店铺=?", {Variant(qlkbench::kBigTaobaoShop)});
        main.List.SearchFilter = {};
        main.List.TabFilter = {};
        main.TabControl2->SetTabIndex(0);
        main.ADOConnection2->Execute("update shou set gid=0 where gid=1");
        main.ADOConnection2->Execute("update shou set gid=1 where gid=0 and pay_time>=" +
                                     SqlFragment::Value(PaidSince(ticked)) + " and " + main.List.Condition());
        main.OpenOrderList(main.List.ComposePlain());
    }
    // The orders ticked: the batch prints each once.
    long TickedOrders() {
        return std::stol(
            qlktest::Query(folder_.OrderDb(), "select count(distinct ifnull(tid,'')) from shou where gid=1")
                .at(0)
                .at(0));
    }

    // 发货单打印 of the list.
    void PrintNotes() { Form1->SpeedButton13->Click(); }
    // 备货单 of the list: the goods it sums.
    int StockList() {
        Form1->SpeedButton23->Click();
        const int goods = Form13->MemTableEh1->Active() ? Form13->MemTableEh1->RecordCount() : 0;
        Form13->Hide();
        return goods;
    }
    // The engine's call that 发货单打印 makes for the list's ticked orders.
    void EngineNotes() {
        Form4->OpenAtDefault();
        Engine(tkPrintNote, {.row = Form4->ADOQuery1->RecNo(), .id = "0", .text = ""});
    }
    // The same for the batch of 快递单打印.
    void EngineLabels() {
        if (!Form2->MemTableEh1->Locate("id", Variant("zto0"))) throw std::runtime_error("no template zto0");
        Engine(tkPrintWaybill, {.row = Form2->MemTableEh1->RecNo(), .id = "0", .text = "", .serial = 0});
    }

    // The batch of 快递单打印 on the own template.
    void PrintLabels() {
        TForm1& main = *Form1;
        if (!Form2->MemTableEh1->Locate("id", Variant("zto0"))) throw std::runtime_error("no template zto0");
        main.PrintRun.PrintKind = 0;
        main.TemplateFile = "zto0.rmf";
        main.print();
    }

    // The list shown again, as a press ends: its milliseconds and its peak memory.
    std::pair<double, double> Reload() {
        QElapsedTimer clock;
        double ms = 0;
        const double peakMb = qlkbench::PeakMb([&] {
            clock.start();
            TForm5::RefreshOrderList(true);
            ms = clock.nsecsElapsed() / 1e6;
        });
        return {ms, peakMb};
    }

    // The label template made an own e-waybill template, and every ticked order given a number of
    // its courier, every tenth of them without routing: the press asks one question, answered 否.
    void UseThermalTemplate(bool thermal) {
        Form1->ADOConnection2->Execute("update report set \"group\"=?, zjid=0 where id='zto0'",
                                       {Variant(thermal ? "热敏" : "多打")});
        Form2->MemTableEh1->Close();
        Form2->ADOQuery1->Close();
        Form2->MemTableEh1->Open();
        if (!thermal) return;
        const std::string name =
            qlktest::Query(folder_.OrderDb(), "select name from report where id='zto0'").at(0).at(0);
        // The shop's courier is the template's: the press asks no subscription of the network.
        TDataSet& shop = *Form1->ADOTable1;
        const std::string shopCourier = shop.Active() && !shop.IsEmpty() ? shop.FieldByName("快递")->AsString() : "";
        Form1->ADOConnection2->Execute("update report set code=? where id='zto0'", {Variant(shopCourier)});
        Form1->ADOConnection2->Execute(
            "update shou set 快递=?1, 快递单号='7730'||id, cpcode=null,"
            " 目的地=case when id%10=3 then null else '杭州' end, 目的地编码=null where gid=1",
            {Variant(name)});
    }
    size_t Asked() { return program_.Dialogs().Messages().size(); }
    void AnswerNo() { program_.Dialogs().AnswerMessage(IDNO); }

    std::string Printed(const char* column) {
        return qlktest::Query(folder_.OrderDb(),
                              std::string("select count(*) from shou where gid=1 and ") + column + "=1")
            .at(0)
            .at(0);
    }

private:
    // The payment time of the shop's `lines`-th newest line.
    std::string PaidSince(long lines) {
        return qlktest::Query(folder_.OrderDb(),
                              "select pay_time from shou where 店铺=?1 order by pay_time desc limit 1 offset ?2",
                              {qlkbench::kBigTaobaoShop, std::to_string(lines - 1)})
            .at(0)
            .at(0);
    }

    void Engine(int code, TaskKeyArgs args) {
        args.shopRow = qlk::printing::CurrentShopRow();
        args.listCondition = qlk::printing::ListedCondition();
        args.listOrder = Form1->List.OrderBy;
        if (Form1->TaskKeys(code, qlk::printing::WithServerClock(args)) < 0)
            throw std::runtime_error("the engine failed: " + Form1->PrintEngine->LastError());
    }

    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

PrintingShop& TheShop() {
    static PrintingShop* shop = [] {
        auto* made = new PrintingShop;
        qlkbench::BeforeQuit().push_back([made] { delete made; });
        return made;
    }();
    return *shop;
}

// The CPU time the process has spent so far, in milliseconds.
double CpuMs() {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(used.ru_utime) + ms(used.ru_stime);
}

struct PrintCost {
    qlkbench::ScaleCost scale;
    double cpuMsPerOrder = 0;
};

// `press` with the year's list in the window and the orders of its newest `ticked` lines ticked.
template <typename Press>
PrintCost Measure(long ticked, Press&& press) {
    PrintingShop& shop = TheShop();
    shop.List(BigList(), ticked);
    const long orders = shop.TickedOrders();
    PrintCost cost;
    qlkbench::WindowStall stall;
    double cpuMs = 0;
    cost.scale.peakMb = qlkbench::PeakMb([&] {
        stall.Reset();
        const double before = CpuMs();
        press(shop);
        cpuMs = CpuMs() - before;
        cost.scale.stallMs = stall.LongestMs();
    });
    cost.cpuMsPerOrder = orders > 0 ? cpuMs / static_cast<double>(orders) : 0;
    return cost;
}

template <typename Engine, typename Press>
void ScaleOfPrint(benchmark::State& state, Engine&& engine, Press&& press) {
    PrintCost small, big, pressed;
    std::pair<double, double> reload;
    for (auto _ : state) {
        small = Measure(kSmallList, engine);
        big = Measure(BigList(), engine);
        pressed = Measure(BigList(), press);
        reload = TheShop().Reload();
    }
    qlkbench::ReportScale(state, big.scale, small.scale);
    state.counters["lines"] = BigList();
    state.counters["cpu_ms_per_order"] = big.cpuMsPerOrder;
    state.counters["small_cpu_ms_per_order"] = small.cpuMsPerOrder;
    state.counters["cpu_ratio"] = small.cpuMsPerOrder > 0 ? big.cpuMsPerOrder / small.cpuMsPerOrder : 0;
    state.counters["press_stall_ms"] = pressed.scale.stallMs;
    state.counters["press_peak_mb"] = pressed.scale.peakMb;
    state.counters["reload_ms"] = reload.first;
    state.counters["reload_peak_mb"] = reload.second;
}

void BM_NoteBatchScale(benchmark::State& state) {
    ScaleOfPrint(
        state, [](PrintingShop& shop) { shop.EngineNotes(); }, [](PrintingShop& shop) { shop.PrintNotes(); });
    if (TheShop().Printed("货单打印") == "0") state.SkipWithError("no note was marked printed");
}
BENCHMARK(BM_NoteBatchScale)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LabelBatchScale(benchmark::State& state) {
    ScaleOfPrint(
        state, [](PrintingShop& shop) { shop.EngineLabels(); }, [](PrintingShop& shop) { shop.PrintLabels(); });
    if (TheShop().Printed("快单打印") == "0") state.SkipWithError("no waybill was marked printed");
}
BENCHMARK(BM_LabelBatchScale)->Unit(benchmark::kMillisecond)->Iterations(1);

// The batch of 快递单打印 on an own e-waybill template: the number check of every ticked order
// before the batch, numbers lacking routing among them, asked about in one question.
void BM_ThermalLabelPressScale(benchmark::State& state) {
    PrintingShop& shop = TheShop();
    qlkbench::ScaleCost pressed;
    size_t asked = 0;
    for (auto _ : state) {
        shop.List(BigList(), BigList());
        shop.UseThermalTemplate(true);
        const size_t before = shop.Asked();
        shop.AnswerNo();
        pressed = Measure(BigList(), [](PrintingShop& printing) { printing.PrintLabels(); }).scale;
        asked = shop.Asked() - before;
        shop.UseThermalTemplate(false);
    }
    state.counters["lines"] = BigList();
    state.counters["press_stall_ms"] = pressed.stallMs;
    state.counters["press_peak_mb"] = pressed.peakMb;
    state.counters["questions"] = static_cast<double>(asked);
    if (asked != 1) state.SkipWithError("the press did not ask exactly one question");
    if (TheShop().Printed("快单打印") == "0") state.SkipWithError("no waybill was marked printed");
}
BENCHMARK(BM_ThermalLabelPressScale)->Unit(benchmark::kMillisecond)->Iterations(1);

// 备货单 over the big list: its sum of every listed line by goods.
void BM_StockListPressScale(benchmark::State& state) {
    qlkbench::ScaleCost pressed;
    int goods = 0;
    for (auto _ : state) pressed = Measure(BigList(), [&goods](PrintingShop& shop) { goods = shop.StockList(); }).scale;
    state.counters["lines"] = BigList();
    state.counters["press_stall_ms"] = pressed.stallMs;
    state.counters["press_peak_mb"] = pressed.peakMb;
    state.counters["goods"] = goods;
    if (goods == 0) state.SkipWithError("the stock-up list summed no goods");
}
BENCHMARK(BM_StockListPressScale)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
