// A batch print of 1,000 ticked orders on the shipped thermal waybill into a PDF file, from the
// engine call to the closed file (orders read, serials given, pages drawn, orders marked),
// against bare QPainter drawing the same items with the same values into a PDF file, in the same
// run. Target: within 2x.
// The same batch beside the window against the same batch drawn in place, labels and delivery
// notes: ratio within 1.2x.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>

#include <filesystem>
#include <exception>
#include <string>
#include <thread>

#include "MeasureRatio.h"
#include "Install.h"
#include "platform/data/ADO.h"
#include "platform/printengine/Code128.h"
#include "platform/printengine/OwnPrintEngine.h"
#include "printing/EngineRows.h"
#include "shops/domain/TemplateRows.h"

namespace fs = std::filesystem;
using namespace qlk::print;

namespace {

constexpr int kOrders = 1000;

class Shop {
public:
    Shop() {
        std::string pattern = (fs::temp_directory_path() / "qlkbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir_ = pattern;
        qlkup::Install(dir_, QLK_SOURCE_DATA_DIR);
        fs::copy_file(fs::path(QLK_SOURCE_DATA_DIR) / "templates" / "zto0.rmf", dir_ / "rept" / "zto0.rmf");
        TADOConnection db;
        db.SetConnectionString((dir_ / "order.dba").string());
        db.Open();
        db.Execute(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kOrders - 1) +
            ") INSERT INTO shou (tid, 订单号, orderno, ordercount, gid, statu, 姓名, 电话, 地址, 快递单号, 目的地, 集包地,"
            " 内件信息, 买家留言, 卖家备注, 品名, 数量, pay_time, outb) SELECT 'T'||i, 'T'||i, 1, 1, 1, '等待发货',"
            " '收件人'||i, '1380000'||printf('%04d', i), '浙江省杭州市西湖区文三路'||i||'号', '7730'||printf('%08d', i),"
            " '杭州', '杭州转运中心', '商品'||(i%50)||'*1', '请尽快发货', '送小礼物', '商品'||(i%50), 1,"
            " '2024-01-01 10:00:00', 0 FROM n");
        row_ = 0;
        TADOQuery list;
        list.SetConnection(&db);
        list.SQL()->SetText(qlk::shops::kExpressTemplateRows);
        list.Open();
        for (list.First(); !list.Eof(); list.Next())
            if (list.FieldByName("id")->AsString() == "zto0") row_ = list.RecNo();
        // The first delivery-note template, which the note batch prints.
        TADOQuery notes;
        notes.SetConnection(&db);
        notes.SQL()->SetText(qlk::shops::kNoteTemplateRows);
        notes.Open();
        const std::string note = notes.FieldByName("id")->AsString() + ".rmf";
        fs::copy_file(fs::path(QLK_SOURCE_DATA_DIR) / "templates" / note, dir_ / "rept" / note,
                      fs::copy_options::overwrite_existing);
        SetPrinterChoice([this](QPrinter& printer, const std::string&, std::string&) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString((dir_ / "engine.pdf").string()));
            return true;
        });
    }
    ~Shop() {
        SetPrinterChoice({});
        fs::remove_all(dir_);
    }

    void EnginePrint(int code = tkPrintWaybill) {
        OwnPrintEngine engine(dir_, std::make_unique<qlk::printing::EngineRows>());
        const int serial = engine.TaskKeys(code, {.row = code == tkPrintWaybill ? row_ : 1,
                                                  .id = "0",
                                                  .shopRow = 1,
                                                  .clockLow = 1704074400,
                                                  .serial = 0,
                                                  .listCondition = "statu=" + SqlFragment::Value("等待发货"),
                                                  .listOrder = " order by pay_time,tid,orderno"});
        if (serial < 0) throw std::runtime_error(engine.LastError());
    }
    // The same call off the UI thread: there the batch draws in place, with no worker beside a
    // window and no event loop between its slices.
    void EnginePrintInPlace(int code) {
        std::exception_ptr failure;
        std::thread([&] {
            try {
                EnginePrint(code);
            } catch (...) {
                failure = std::current_exception();
            }
        }).join();
        if (failure) std::rethrow_exception(failure);
    }

    // The same items with the same values, drawn straight onto a PDF printer.
    void BarePrint() {
        const Template layout = LoadTemplate(dir_ / "rept" / "zto0.rmf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((dir_ / "bare.pdf").string()));
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QSizeF(100, 180), QPageSize::Millimeter));
        QPainter painter(&printer);
        const double k = printer.resolution() / 254.0;
        for (int i = 0; i < kOrders; ++i) {
            if (i) printer.newPage();
            const std::string number = "7730" + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i);
            for (const Item& item : layout.bands[0].items) {
                const QRectF box(item.x * k, item.y * k, item.w * k, item.h * k);
                if (item.type == ItemType::Barcode) {
                    DrawCode128(painter, box.normalized(), number);
                } else if (item.type == ItemType::Line || item.type == ItemType::Box) {
                    painter.setPen(QPen(Qt::black, item.pen * k));
                    if (item.type == ItemType::Box)
                        painter.drawRect(box);
                    else
                        painter.drawLine(box.topLeft(), box.topLeft() + QPointF(item.w * k, item.h * k));
                } else {
                    const std::string text = item.type == ItemType::Text ? item.text : item.field + std::to_string(i);
                    painter.setFont(item.Font());
                    painter.setPen(Qt::black);
                    painter.drawText(box, (item.wrap ? Qt::TextWordWrap : 0) | Qt::AlignVCenter,
                                     QString::fromStdString(text));
                }
            }
        }
        painter.end();
    }

private:
    fs::path dir_;
    int row_ = 0;
};

void BM_BatchPrintToBarePainterRatio(benchmark::State& state) {
    Shop shop;
    benchratio::MeasureRatio(
        state, [&] { shop.BarePrint(); }, [&] { shop.EnginePrint(); });
}
BENCHMARK(BM_BatchPrintToBarePainterRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

// The batch as a press makes it, beside the window (a worker draws while the UI thread goes on),
// against the same batch drawn in place. Target: within 1.2x.
void BM_BatchBesideTheWindowToInPlaceRatio(benchmark::State& state) {
    Shop shop;
    const int code = static_cast<int>(state.range(0));
    benchratio::MeasureRatio(
        state, [&] { shop.EnginePrintInPlace(code); }, [&] { shop.EnginePrint(code); });
}
BENCHMARK(BM_BatchBesideTheWindowToInPlaceRatio)
    ->ArgName("code")
    ->Arg(tkPrintWaybill)
    ->Arg(tkPrintNote)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

#include "QtBenchMain.h"
