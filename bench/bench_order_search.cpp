// "查询" on 100,000 order lines: from the button to the grid's model holding every row, against a
// bare SQLite loop reading the same statement into memory (target: the layer within 1.5x). A
// status tab switch over them the same way.
// And the grid scrolled through every row with the picture column shown and its thumbnails
// cached: the slowest page counts (a pause a user would notice is 100 ms and more).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "BareSqlite.h"
#include "QtBenchMain.h"
#include "Install.h"
#include "app/WindowLinks.h"
#include "core/Unit1.h"
#include "orders/Thumbnails.h"
#include "platform/data/ADO.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 100000;
constexpr int kPictures = 12;

using benchsqlite::Run;

std::string PictureUrl(int i) { return "http://127.0.0.1:9/pic/goods-" + std::to_string(i) + ".jpg"; }

// The main window over a program folder whose order.dba holds kLines waiting local order lines
// with pictures whose thumbnails are already in the "pic" folder; made once per run.
class OrderPage {
public:
    OrderPage() {
        std::string pattern = (fs::temp_directory_path() / "qlkbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir_ = pattern;
        qlkup::Install(dir_, QLK_SOURCE_DATA_DIR);
        Run(dir_ / "order.dba",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kLines) +
                ")"
                " INSERT INTO shou (tid, 订单号, orderno, ordercount, gid, statu, 昵称, 姓名, 电话, 省, 城市, 区, 地址,"
                " 品名, 规格, 数量, 总数量, 付款总额, 内件信息, pic, pay_time, paytime, 快单打印, 货单打印, 已发货, refound)"
                " SELECT 'T'||i, 'O'||i, 1, 1, 0, '等待发货', '买家'||i, '收件人'||i, '1380000'||i, '广东省', '深圳市',"
                " '南山区', '广东省 深圳市 南山区 科技园路'||i||'号', '商品'||(i%50), '规格'||(i%5), 1, 1, 19.8,"
                " '商品'||(i%50)||'*1', 'http://127.0.0.1:9/pic/goods-'||(i%" +
                std::to_string(kPictures) +
                ")||'.jpg',"
                " '2024-01-0'||(1+i%5)||' 10:00:00', '2024-01-0'||(1+i%5)||' 10:00:00', 0, 0, 0, 0 FROM n");
        fs::create_directories(dir_ / "pic");
        for (int i = 0; i < kPictures; ++i) {
            QImage picture(160, 160, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 30, 160, 220));
            picture.save(
                QString::fromStdString((dir_ / "pic" / qlk::orders::ThumbnailFileName(PictureUrl(i))).string()), "PNG");
        }

        qlk::app::ConnectWindows();
        form_ = new TForm1(nullptr);
        form_->AppDir = dir_.string() + "/";
        form_->ADOConnection2->SetConnectionString((dir_ / "order.dba").string());
        form_->ADOQuerya->Open();
        form_->DBLookupComboboxEh1->SetKeyValue("admin");
        form_->DateTimePicker1->SetDate(TextToDateTime("2024-01-01 00:00:00"));
        form_->DateTimePicker2->SetDate(TextToDateTime("2024-01-07 00:00:00"));
        form_->ComboBox1->SetItemIndex(0);
        form_->ComboBox5->SetItemIndex(0);
        form_->List.OrderBy = form_->TimeOrderBy();
        form_->TabControl2->SetTabIndex(0);
        form_->List.TabFilter = {};
        form_->SetBounds(0, 0, 1280, 760);
        form_->Show();
    }
    ~OrderPage() {
        delete form_;
        fs::remove_all(dir_);
    }
    TForm1& Form() { return *form_; }
    fs::path OrderDb() const { return dir_ / "order.dba"; }

private:
    fs::path dir_;
    TForm1* form_ = nullptr;
};

OrderPage& ThePage() {
    static OrderPage* page = [] {
        auto* made = new OrderPage;
        qlkbench::BeforeQuit().push_back([made] { delete made; });
        return made;
    }();
    return *page;
}

size_t Search(TForm1& form) {
    form.ComboBox7->SetText("全部");
    form.SpeedButton22->Click();
    return static_cast<size_t>(form.DBGridEh1->View()->model()->rowCount());
}

size_t BareRead(const fs::path& file, const SqlFragment& statement) {
    std::vector<std::string> texts;
    for (const Variant& value : statement.Values()) texts.push_back(value.ToString());
    return benchsqlite::ReadRows(file, statement.Text(), texts);
}

// Milliseconds SQLite takes to step through every row of `statement`, reading no value.
double StepOnlyMs(const fs::path& file, const SqlFragment& statement) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, statement.Text().c_str(), -1, &stmt, nullptr);
    int mark = 0;
    for (const Variant& value : statement.Values())
        sqlite3_bind_text(stmt, ++mark, value.ToString().c_str(), -1, SQLITE_TRANSIENT);
    QElapsedTimer timer;
    timer.start();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ms;
}

void BM_SearchToBareReadRatio(benchmark::State& state) {
    TForm1& form = ThePage().Form();
    if (Search(form) != static_cast<size_t>(kLines)) {
        state.SkipWithError("the search does not list every line");
        return;
    }
    const SqlFragment statement = form.List.OrderSql + form.List.OrderBy;
    benchratio::MeasureRatio(
        state, [&] { return BareRead(ThePage().OrderDb(), statement); }, [&] { return Search(form); });
}
BENCHMARK(BM_SearchToBareReadRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// A status tab chosen over the listed lines, as a click on it does: the list asked again and
// shown. Both tabs it alternates between list every line. Against bare reads of the two tabs'
// statements in turn; switch_ms is the switch (target: within 0.2 s, and the ratio within 1.5x).
void BM_TabSwitchToBareReadRatio(benchmark::State& state) {
    TForm1& form = ThePage().Form();
    Search(form);
    SqlFragment statementOf[2];
    int tab = 0;
    auto switchTab = [&] {
        tab = 1 - tab;
        form.TabControl2->SetTabIndex(tab);
        form.TabControl2Change(form.TabControl2);
        return static_cast<size_t>(form.DBGridEh1->View()->model()->rowCount());
    };
    for (int i = 0; i < 2; ++i) {
        if (switchTab() != static_cast<size_t>(kLines)) {
            state.SkipWithError("a tab does not list every line");
            return;
        }
        statementOf[tab] = form.List.OrderSql + form.List.OrderBy;
    }
    int bareTab = 0;
    auto bareRead = [&] {
        bareTab = 1 - bareTab;
        return BareRead(ThePage().OrderDb(), statementOf[bareTab]);
    };
    benchratio::MeasureRatio(state, bareRead, switchTab);
    // The absolute time of a switch, and what SQLite alone takes to run the same statements
    // without reading a value: the floor under any full re-read of the list.
    state.counters["switch_ms"] = state.counters["layer_ms"];
    std::vector<double> stepMs;
    for (int round = 0; round < 4; ++round) stepMs.push_back(StepOnlyMs(ThePage().OrderDb(), statementOf[round % 2]));
    state.counters["step_ms"] = benchratio::Median(stepMs);
}
BENCHMARK(BM_TabSwitchToBareReadRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every page of the list painted once, pictures shown from the thumbnail cache.
void BM_ScrollThroughEveryRow(benchmark::State& state) {
    TForm1& form = ThePage().Form();
    Search(form);
    form.PictureBox->SetChecked(true);
    QTableView* view = form.DBGridEh1->View();
    // Loads the thumbnails once, as the first screens do.
    view->viewport()->grab();
    QElapsedTimer waited;
    waited.start();
    while (form.Thumbnails->Busy() && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    QScrollBar* scroll = view->verticalScrollBar();
    double slowest = 0, total = 0;
    int pages = 0;
    for (auto _ : state) {
        for (int value = 0; value <= scroll->maximum(); value += scroll->pageStep()) {
            QElapsedTimer page;
            page.start();
            scroll->setValue(value);
            benchmark::DoNotOptimize(view->viewport()->grab());
            const double ms = page.nsecsElapsed() / 1e6;
            slowest = std::max(slowest, ms);
            total += ms;
            ++pages;
        }
    }
    state.counters["pages"] = pages / static_cast<double>(state.iterations());
    state.counters["page_ms_mean"] = total / pages;
    state.counters["page_ms_max"] = slowest;
    form.PictureBox->SetChecked(false);
}
BENCHMARK(BM_ScrollThroughEveryRow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
